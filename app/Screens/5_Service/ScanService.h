// Scanning a code at a customer's: the technician's "Scansiona QR".
#pragma once

#include "app_export.h"
#include "Screens/productScanScreen.h"

class APP_EXPORT ScanService : public ProductScanScreen {
    Q_OBJECT
public:
    explicit ScanService(const AppContext &context, QWidget *parent = nullptr)
        : ProductScanScreen(context, QStringLiteral("ScanService"), parent) {}
};

// Scanning a parcel's code in the warehouse.
#pragma once

#include "app_export.h"
#include "Screens/productScanScreen.h"

class APP_EXPORT ScanDelivery : public ProductScanScreen {
    Q_OBJECT
public:
    explicit ScanDelivery(const AppContext &context, QWidget *parent = nullptr)
        : ProductScanScreen(context, QStringLiteral("ScanDelivery"), parent) {}
};

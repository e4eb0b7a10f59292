// Scanning a parcel's code: a web address opens in the browser, anything else is looked up as a
// product's barcode and its detail opens.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Platform/codeScanner.h"

#include <QCoro/QCoroTask>

class APP_EXPORT ScanDelivery : public AppScreen {
    Q_OBJECT
public:
    explicit ScanDelivery(const AppContext &context, QWidget *parent = nullptr);
    CodeScannerView *scanner() const { return scanner_; }

    // An absolute http or https address with a host; anything else is a product code.
    static bool isWebAddress(const QString &text);

signals:
    // A code has been handled: the browser was asked, the product closed, or the notice closed.
    void handled();

private:
    QCoro::Task<void> onCode(QString text);

    AppContext context_;
    CodeScannerView *scanner_;
};

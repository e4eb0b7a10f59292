// Scanning a code in the warehouse or at a customer's: a web address opens in the browser,
// anything else is looked up as a product's barcode and its detail opens. The driver's and the
// technician's scan screens are this one under their own names.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Platform/codeScanner.h"

#include <QCoro/QCoroTask>

class APP_EXPORT ProductScanScreen : public AppScreen {
    Q_OBJECT
public:
    ProductScanScreen(const AppContext &context, const QString &name, QWidget *parent = nullptr);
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

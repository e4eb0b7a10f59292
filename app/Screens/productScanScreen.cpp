/*
 * Handles one scanned text at a time: a web address goes to the browser, other text to the product
 * look-up, then to the detail page or a notice. onCode() stops the scanner first and starts it
 * again only once that page or notice has closed; after a web address it stays stopped. The screen
 * can be closed during each wait, so a guarded pointer is tested before its members are used
 * again.
 */
#include "Screens/productScanScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/customDialogs.h"
#include "Models/errors.h"
#include "Models/productModel.h"
#include "Platform/platform.h"
#include "Screens/3_Clients/Artico/ProductDetail.h"
#include "constants.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ProductScanScreen::ProductScanScreen(const AppContext &context, const QString &name, QWidget *parent)
    : AppScreen(parent), context_(context) {
    setObjectName(name);
    setTitle(QStringLiteral("Scansiona codice"));
    scanner_ = new CodeScannerView(this);
    body()->addWidget(scanner_, 1);
    connect(scanner_, &CodeScannerView::codeScanned, this,
            [this](const QString &text, CodeScannerView::Source) { onCode(text); });
    connect(scanner_, &CodeScannerView::nothingFound, this, [this](const QString &) {
        CustomSnackBar::show(this, QStringLiteral("Nessun codice trovato nell'immagine."), 2000);
    });
}

bool ProductScanScreen::isWebAddress(const QString &text) {
    // Strict parsing refuses malformed text rather than repairing it. A plain run of digits has no
    // scheme and so counts as a product code, as does an http text without a host.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && !text.contains(QLatin1Char(' '));
}

QCoro::Task<void> ProductScanScreen::onCode(QString text) {
    QPointer<ProductScanScreen> self(this);
    scanner_->stop();
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Ricerca..."), false);
    QPointer<CustomLoader> loading(loader);
    if (isWebAddress(text)) {
        loading->finish();
        const QUrl url(text, QUrl::StrictMode);
        // A refused launch is only logged; handled() follows either way.
        if (!urlOpener().launch(url))
            qWarning().noquote() << QStringLiteral("Could not launch ") + url.toString(QUrl::FullyEncoded);
        // The scanner stays stopped: the driver is in the browser now.
        emit handled();
        co_return;
    }
    loading->finish();
    Product product;
    // Only an answer can say there is no such article: a look-up that got none says that it
    // failed, and the scanner goes on either way.
    QString failure;
    // The two handlers give different advice: a NetworkError points at the connection, another
    // exception at the server's answer. Both fill failure, which is tested before the product.
    try {
        product = co_await productModel::fetchProductByBarcode(text);
    } catch (const NetworkError &e) {
        logError(e);
        failure = QStringLiteral("Ricerca non riuscita: controlla la connessione.");
    } catch (const std::exception &e) {
        logError(e);
        failure = QStringLiteral("Ricerca non riuscita: risposta del server non valida.");
    }
    // The look-up may end after the screen has closed.
    if (!self) co_return;
    if (!failure.isEmpty()) {
        co_await CustomAlertDialog::show(this, failure, false, QStringLiteral("OK"));
    } else if (!product.codart.isEmpty()) {
        // The push is awaited, so the scanner stays off while the detail is open. Without a
        // navigator nothing opens and scanning simply resumes.
        if (Navigator *nav = Navigator::of(this)) {
            auto *detail = new ProductDetail(context_, std::make_shared<Product>(product));
            co_await nav->push(detail, createRouteBTT());
        }
    } else {
        co_await CustomAlertDialog::show(this, QStringLiteral("Nessun articolo trovato."), false, QStringLiteral("OK"));
    }
    // Tested again, because the screen can also go while the detail or the notice is open.
    if (!self) co_return;
    // However the product or the notice closed, the next parcel can be scanned.
    scanner_->start();
    emit handled();
}

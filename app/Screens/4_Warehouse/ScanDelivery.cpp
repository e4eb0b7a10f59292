/*
 * Handles one scanned code at a time. A web address is handed to the browser and the scanner stays
 * stopped; other text is looked up as a barcode, and the coroutine then waits while the product
 * detail or the notice is open. The scanner starts again only after that wait, and handled() tells
 * listeners that the code has been dealt with.
 */
#include "Screens/4_Warehouse/ScanDelivery.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/wrappedLabel.h"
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

namespace {

// "Attenzione" with the text and "OK"; only "OK" closes it.
QCoro::Task<void> notice(QWidget *context, QString text) {
    auto *dialog = new Overlay(context, false);
    dialog->setObjectName(QStringLiteral("noticeDialog"));
    auto *title = styledLabel(QStringLiteral("Attenzione"), TextStyle{blackText, 17, 700}, dialog->card());
    auto *message = new WrappedLabel(text, TextStyle{blackText, 18, 400}, 520, dialog->card());
    message->setObjectName(QStringLiteral("message"));
    message->setMinimumWidth(320);
    auto *ok = greyButton(QStringLiteral("OK"), dialog->card());
    ok->setDefault(true);
    ok->setFocus();
    dialog->cardLayout()->addWidget(title);
    dialog->cardLayout()->addWidget(message);
    dialog->cardLayout()->addWidget(ok, 0, Qt::AlignRight);
    // finish() ends the exec() awaited below, which lets onCode() go on and restart the scanner.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    co_await dialog->exec();
}

}  // namespace

ScanDelivery::ScanDelivery(const AppContext &context, QWidget *parent) : AppScreen(parent), context_(context) {
    setObjectName(QStringLiteral("ScanDelivery"));
    setTitle(QStringLiteral("Scansiona codice"));
    scanner_ = new CodeScannerView(this);
    body()->addWidget(scanner_, 1);
    connect(scanner_, &CodeScannerView::codeScanned, this,
            [this](const QString &text, CodeScannerView::Source) { onCode(text); });
    connect(scanner_, &CodeScannerView::nothingFound, this, [this](const QString &) {
        CustomSnackBar::show(this, QStringLiteral("Nessun codice trovato nell'immagine."), 2000);
    });
}

// A valid parse is not enough, since plain text can pass as a relative URL: an http or https
// scheme and a host are needed too. A code such as 8001234 has no scheme, so onCode() looks it up
// as an article.
bool ScanDelivery::isWebAddress(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && !text.contains(QLatin1Char(' '));
}

// The text is taken by value: the coroutine outlives the signal that passed it by reference.
QCoro::Task<void> ScanDelivery::onCode(QString text) {
    QPointer<ScanDelivery> self(this);
    scanner_->stop();
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Ricerca..."), false);
    QPointer<CustomLoader> loading(loader);
    if (isWebAddress(text)) {
        loading->finish();
        const QUrl url(text, QUrl::StrictMode);
        if (!urlOpener().launch(url))
            qWarning().noquote() << QStringLiteral("Could not launch ") + url.toString(QUrl::FullyEncoded);
        // The scanner stays stopped: the driver is in the browser now.
        emit handled();
        co_return;
    }
    loading->finish();
    // Starts empty, so a look-up that throws leaves codart empty and ends in the same notice as an
    // unknown barcode.
    Product product;
    try {
        product = co_await productModel::fetchProductByBarcode(text);
    } catch (const std::exception &e) {
        // A failed look-up is a code without an article, not a frozen scanner.
        logError(e);
    }
    if (!self) co_return;
    if (!product.codart.isEmpty()) {
        // Without a navigator nothing is pushed and the scanner restarts at once.
        if (Navigator *nav = Navigator::of(this)) {
            auto *detail = new ProductDetail(context_, std::make_shared<Product>(product));
            co_await nav->push(detail, createRouteBTT());
        }
    } else {
        co_await notice(this, QStringLiteral("Nessun articolo trovato."));
    }
    // The screen can be closed during the wait, and scanner_ goes with it as its child.
    if (!self) co_return;
    // However the product or the notice closed, the next parcel can be scanned.
    scanner_->start();
    emit handled();
}

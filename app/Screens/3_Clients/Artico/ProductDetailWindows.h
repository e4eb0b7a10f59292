// The wide product detail: picture, texts, add to cart, and the product's documents saved into
// the downloads folder and opened at once.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/productModel.h"

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QPointer>

class QLabel;
class QPushButton;
class QToolButton;

// What both detail layouts share.
namespace productDetail {

// "Prezzo - €12.5"
APP_EXPORT QString priceText(double price);
// True when a cart line has the product's code.
APP_EXPORT bool inCart(const Order &cart, const QString &codart);
// The name, description, code, price and availability block; the desktop trims the name.
APP_EXPORT QWidget *infoBlock(const Product &product, bool trimName, QWidget *parent);
// Quantity 1 into the cart, then the confirmation alert.
APP_EXPORT void addToCart(QWidget *screen, const ProductPtr &product, Order &cart);
// Red while the product can still be added, grey once it is in the cart.
APP_EXPORT QColor cartControlColor(bool inCart);
APP_EXPORT QIcon cartIcon(bool withPlus, const QColor &color = Qt::white);
// Makes the title bar's back arrow close the screen with true.
APP_EXPORT void backClosesWithTrue(AppScreen *screen);

}  // namespace productDetail

class APP_EXPORT ProductDetailWindows : public AppScreen {
    Q_OBJECT
public:
    ProductDetailWindows(const AppContext &context, ProductPtr product, QWidget *parent = nullptr);

    const ProductPtr &product() const { return product_; }
    QPushButton *addButton() const { return add_; }
    // The document buttons in their order ("download_sds", "download_tds", "download_moca").
    QList<QToolButton *> downloadButtons() const { return downloads_; }

    // Fetches one document into the downloads folder and opens it; resumes when done.
    QCoro::Task<void> download(QString link, QString fileName);

signals:
    // After each document press has ended, whatever the outcome.
    void downloadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshCart();
    AppContext context_;
    ProductPtr product_;
    QPushButton *add_;
    QList<QToolButton *> downloads_;
};

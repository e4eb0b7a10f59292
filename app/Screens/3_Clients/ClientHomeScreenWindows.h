// The customer's first screen: the promoted article, the way into ordering, the most sold
// articles and the categories, each area loading on its own so one failure leaves the rest usable.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/categoryModel.h"
#include "Models/productModel.h"
#include "Services/applyTo.h"

#include <QCoro/QCoroTask>

class ClientNavDrawer;
class QPushButton;
class QScrollArea;
class VersionGate;

class APP_EXPORT ClientHomeScreenWindows : public AppScreen {
    Q_OBJECT
public:
    explicit ClientHomeScreenWindows(const AppContext &context, QWidget *parent = nullptr);

    VersionGate *gate() const { return gate_; }
    ClientNavDrawer *clientDrawer() const { return drawer_; }

    // The four areas by object name: "promoArea", "mostSoldStrip", "categoriesStrip" hold what
    // arrived ("loading" while waiting, a QLabel "message" on failure).
    QWidget *promoArea() const { return promoArea_; }
    QScrollArea *mostSoldStrip() const { return mostSold_; }
    QScrollArea *categoriesStrip() const { return categories_; }
    QPushButton *catalogueTile() const { return catalogueTile_; }
    QPushButton *newOrderTile() const { return newOrderTile_; }

    // Scroll a strip one step: back shows earlier entries, forward later ones.
    static void scrollStrip(QScrollArea *strip, bool forward);

signals:
    void openDetail(const ProductPtr &product);
    // Each area reports once its request has ended, whatever the outcome.
    void promoSettled();
    void mostSoldSettled();
    void categoriesSettled();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadPromo();
    void loadMostSold();
    void showPromo(Outcome<ProductList> answer);
    void showMostSold(Outcome<ProductList> answer);
    QCoro::Task<void> loadCategories();
    QCoro::Task<void> openCategory(Category category);
    void showDetail(const ProductPtr &product);
    void openOrderFlow();
    bool wide() const;
    void fitTop(int room);

    AppContext context_;
    VersionGate *gate_;
    ClientNavDrawer *drawer_;
    QWidget *promoArea_;
    QWidget *tiles_;
    class QBoxLayout *top_;
    QPushButton *catalogueTile_;
    QPushButton *newOrderTile_;
    QScrollArea *mostSold_;
    QScrollArea *categories_;
};

// Starts a new order: the choice between the full catalogue and the regularly bought products
// opens on top of from.
APP_EXPORT void openNewOrder(QWidget *from, const AppContext &context);

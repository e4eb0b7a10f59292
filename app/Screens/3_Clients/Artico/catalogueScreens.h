// The screens on which a customer fills the shared cart: the full catalogue (list or category
// grid), the regularly bought products, and one category's picture grid.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/categoryModel.h"
#include "Models/productModel.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class Order;
class ProductListModel;
class CategoryGridModel;
class ProductGridModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

// Applies the cart's quantities to a freshly received list: a product with a cart line of the
// same code takes that line's quantity; others keep theirs.
APP_EXPORT void applyCartQuantities(const ProductList &products, const Order &cart);
// "+" and "-": change the product's quantity by one ("-" only above 0) and record it in the cart.
APP_EXPORT void increaseQuantity(const ProductPtr &product, Order &cart);
APP_EXPORT void decreaseQuantity(const ProductPtr &product, Order &cart);

// The list screen; ArticoScreen is the same screen on the regularly bought products.
class APP_EXPORT AllArticoScreen : public AppScreen {
    Q_OBJECT
public:
    explicit AllArticoScreen(const AppContext &context, QWidget *parent = nullptr);

    ProductListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    QLineEdit *searchField() const { return search_; }
    QPushButton *proceedButton() const { return proceed_; }
    QLabel *totalLabel() const { return total_; }
    QLabel *messageLabel() const { return message_; }
    QLabel *categoryMessageLabel() const { return categoryMessage_; }
    QWidget *loaderWidget() const { return loader_; }
    QWidget *categoryLoaderWidget() const { return categoryLoader_; }
    QWidget *currentPage() const;
    bool categoryMode() const { return categoryMode_; }
    CategoryGridModel *categoryModel() const { return categories_; }
    QListView *categoryGrid() const { return categoryGrid_; }

    void setFilter(const QString &text);
    void switchView();
    void reload();
    // The clear-cart dialog; resumes when it has closed.
    QCoro::Task<void> askClearCart();

signals:
    void loaded();
    void openDetail(const ProductPtr &product);
    void proceed();

protected:
    enum class Source { All, Recurring };
    AllArticoScreen(Source source, const AppContext &context, QWidget *parent);
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> loadProducts();
    // The answer's first rows, while the rest of it is still being read.
    void showFirstProducts(int generation, ProductList rows);
    QCoro::Task<void> loadCategories();
    void showState();
    void refreshFooter();
    void openCategory(const Category &category);

    Source source_;
    AppContext context_;
    ProductListModel *model_;
    CategoryGridModel *categories_;
    QListView *list_;
    QListView *categoryGrid_;
    QStackedWidget *pages_;
    QLineEdit *search_ = nullptr;
    // Each mode has its own message and loader: an answer or a failure of one never shows in
    // the other.
    QLabel *message_;
    QLabel *categoryMessage_;
    QLabel *total_;
    QPushButton *proceed_;
    QWidget *header_;
    bool categoryMode_ = false;
    bool productsArrived_ = false;
    bool showingFirstRows_ = false;
    bool started_ = false;
    int generation_ = 0;
    int categoryGeneration_ = 0;
    QPointer<QWidget> loader_;
    QPointer<QWidget> categoryLoader_;
    bool categoriesArrived_ = false;
    // A category screen opened from here is still open.
    bool categoryOpen_ = false;
};

class APP_EXPORT ArticoScreen : public AllArticoScreen {
    Q_OBJECT
public:
    explicit ArticoScreen(const AppContext &context, QWidget *parent = nullptr);
};

class APP_EXPORT ProductBuyList : public AppScreen {
    Q_OBJECT
public:
    ProductBuyList(const AppContext &context, Category category, QWidget *parent = nullptr);
    ProductGridModel *model() const { return model_; }
    QListView *grid() const { return grid_; }
    QLabel *messageLabel() const { return message_; }
    void reload();

signals:
    void loaded();
    void openDetail(const ProductPtr &product);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> load();
    bool started_ = false;
    AppContext context_;
    Category category_;
    ProductGridModel *model_;
    QListView *grid_;
    QLabel *message_;
    int generation_ = 0;
    bool arrived_ = false;
    QPointer<QWidget> loader_;
};

// Models and row painters of the catalogue lists and grids: one model per list, never a widget
// per row, so tens of thousands of articles stay quick to show and to filter.
#pragma once

#include "app_export.h"
#include "Models/categoryModel.h"
#include "Models/productModel.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QVector>

#include <optional>

// "1 Prodotto", "12 Prodotti", "0 Prodotto".
APP_EXPORT QString articleCountText(std::int64_t count);

class APP_EXPORT ProductListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { ProductRole = Qt::UserRole + 1, QuantityRole, PriceTextRole, CategoryRole };
    using QAbstractListModel::QAbstractListModel;

    void setProducts(ProductList products);
    const ProductList &products() const { return all_; }
    // Rows whose name, in lower case, contains the text in lower case; "" shows every row.
    void setFilter(const QString &text);
    QString filter() const { return filter_; }
    ProductPtr productAt(int row) const;
    int rowOf(const ProductPtr &product) const;
    // Quantities changed outside the model (cart operations): repaint every row.
    void refreshQuantities();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    ProductList all_;
    QVector<QString> lowerNames_;
    QVector<int> visible_;
    QString filter_;
};

class APP_EXPORT CategoryGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setCategories(QList<Category> categories);
    const QList<Category> &categories() const { return categories_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Category> categories_;
};

// The products of one category, as picture tiles.
class APP_EXPORT ProductGridModel : public ProductListModel {
    Q_OBJECT
public:
    using ProductListModel::ProductListModel;
};

// One catalogue row: category, name, price, "-", quantity, "+".
class APP_EXPORT ProductRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ProductRowDelegate(double nameShare, QObject *parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Areas of a row, for painting and for clicks (and for tests).
    QRect minusRect(const QRect &row) const;
    QRect plusRect(const QRect &row) const;
    QRect nameRect(const QRect &row) const;

    // How long the name must be held before its release opens the product.
    static constexpr int kLongPressMs = 500;

signals:
    void minusClicked(const QModelIndex &index);
    void plusClicked(const QModelIndex &index);
    void nameLongPressed(const QModelIndex &index);

private:
    double nameShare_;
    std::optional<qint64> pressedAt_;  // on appClock()
    QPersistentModelIndex pressedIndex_;
};

// The space between two tiles of a grid. A grid's cell holds one tile with half of it on each
// side; the screens size the cells, and the tiles take the cell their view was given.
inline constexpr int kGridTileGap = 10;

// A grey category tile: name in capitals (two lines at most) and the article count.
class APP_EXPORT CategoryTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A product tile: picture, name (two lines at most), "-", quantity, "+".
class APP_EXPORT ProductTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ProductTileDelegate(QObject *parent = nullptr);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // Areas of a tile in the grid cell it is given, for painting and for clicks (and for tests).
    QRect pictureRect(const QRect &cell) const;
    QRect nameRect(const QRect &cell) const;
    QRect minusRect(const QRect &cell) const;
    QRect plusRect(const QRect &cell) const;

signals:
    void minusClicked(const QModelIndex &index);
    void plusClicked(const QModelIndex &index);
    void pictureClicked(const QModelIndex &index);
    // Anywhere on the tile but its buttons; on the picture a click has opened it already.
    void tileDoubleClicked(const QModelIndex &index);
    void repaintNeeded();
};

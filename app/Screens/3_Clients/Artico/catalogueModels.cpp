#include "Screens/3_Clients/Artico/catalogueModels.h"

#include "Models/values.h"
#include "Platform/imageCache.h"
#include "GlobalWidgets/filteredRows.h"
#include "constants.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QString articleCountText(std::int64_t count) {
    return QString::number(count) + (count > 1 ? QStringLiteral(" Prodotti") : QStringLiteral(" Prodotto"));
}

// --- models ---------------------------------------------------------------------------------

void ProductListModel::setProducts(ProductList products) {
    // The whole list after its first rows: only the new rows are inserted.
    const qsizetype had = all_.size();
    const bool extends = extendsShown(all_, products);
    const QString needle = filter_.toLower();
    if (extends) {
        all_ = std::move(products);
        QVector<int> added;
        lowerNames_.resize(all_.size());
        for (qsizetype i = had; i < all_.size(); ++i) {
            lowerNames_[i] = all_[i]->name.toLower();
            if (needle.isEmpty() || lowerNames_[i].contains(needle)) added.append(int(i));
        }
        if (added.isEmpty()) return;
        beginInsertRows({}, int(visible_.size()), int(visible_.size() + added.size() - 1));
        visible_.append(added);
        endInsertRows();
        return;
    }
    beginResetModel();
    all_ = std::move(products);
    lowerNames_.resize(all_.size());
    for (qsizetype i = 0; i < all_.size(); ++i) lowerNames_[i] = all_[i]->name.toLower();
    visible_.clear();
    for (int i = 0; i < int(all_.size()); ++i) {
        if (needle.isEmpty() || lowerNames_[i].contains(needle)) visible_.append(i);
    }
    endResetModel();
}

void ProductListModel::setFilter(const QString &text) {
    if (text == filter_) return;
    filter_ = text;
    beginResetModel();
    visible_.clear();
    const QString needle = text.toLower();
    visible_.reserve(all_.size());
    for (int i = 0; i < int(all_.size()); ++i) {
        if (needle.isEmpty() || lowerNames_[i].contains(needle)) visible_.append(i);
    }
    endResetModel();
}

ProductPtr ProductListModel::productAt(int row) const {
    return row >= 0 && row < visible_.size() ? all_[visible_[row]] : nullptr;
}

int ProductListModel::rowOf(const ProductPtr &product) const {
    for (int r = 0; r < visible_.size(); ++r) {
        if (all_[visible_[r]] == product) return r;
    }
    return -1;
}

void ProductListModel::refreshQuantities() {
    if (!visible_.isEmpty()) emit dataChanged(index(0), index(int(visible_.size()) - 1), {QuantityRole});
}

int ProductListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(visible_.size()); }

QVariant ProductListModel::data(const QModelIndex &index, int role) const {
    const ProductPtr p = productAt(index.row());
    if (!p) return {};
    switch (role) {
    case Qt::DisplayRole: return p->name;
    case Qt::ToolTipRole: return p->name;
    case QuantityRole: return qlonglong(p->quantita);
    case PriceTextRole: return values::shortestDecimal(p->price);
    case CategoryRole: return p->category.name;
    case ProductRole: return QVariant::fromValue(static_cast<void *>(p.get()));
    default: return {};
    }
}

void CategoryGridModel::setCategories(QList<Category> categories) {
    beginResetModel();
    categories_ = std::move(categories);
    endResetModel();
}

int CategoryGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(categories_.size());
}

QVariant CategoryGridModel::data(const QModelIndex &index, int role) const {
    if (index.row() < 0 || index.row() >= categories_.size()) return {};
    const Category &c = categories_[index.row()];
    if (role == Qt::DisplayRole) return c.name.toUpper();
    if (role == Qt::UserRole) return qlonglong(c.countProd);
    return {};
}

// --- painting helpers -----------------------------------------------------------------------

namespace {

void drawRoundButton(QPainter *p, const QRect &r, const QString &sign, bool enabled) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(enabled ? greyLogo : QColor(0xDD, 0xDD, 0xDD));
    p->drawRoundedRect(r, 8, 8);
    p->setPen(Qt::white);
    QFont f = txtWhite20Bold.font();
    p->setFont(f);
    p->drawText(r, Qt::AlignCenter, sign);
    p->restore();
}

}  // namespace

// --- product rows ---------------------------------------------------------------------------

ProductRowDelegate::ProductRowDelegate(double nameShare, QObject *parent)
    : QStyledItemDelegate(parent), nameShare_(nameShare) {}

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return {option.rect.width(), 75};
}

QRect ProductRowDelegate::nameRect(const QRect &row) const {
    return {row.left() + 16, row.top() + 4, int(row.width() * nameShare_) - 16, row.height() - 8};
}

QRect ProductRowDelegate::minusRect(const QRect &row) const {
    const int priceRight = row.left() + int(row.width() * (nameShare_ + 0.20));
    const int gap = row.width() > 640 ? 30 : 8;
    return {priceRight + gap, row.top() + (row.height() - 36) / 2, 36, 36};
}

QRect ProductRowDelegate::plusRect(const QRect &row) const {
    const QRect m = minusRect(row);
    return {m.right() + 1 + 70, m.top(), 36, 36};
}

void ProductRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, (option.state & QStyle::State_Selected) ? QColor(0xF0, 0xF0, 0xF0) : Qt::white);
    p->setPen(QColor(0xEE, 0xEE, 0xEE));
    p->drawLine(r.bottomLeft(), r.bottomRight());
    const QRect name = nameRect(r);
    p->setFont(txtGrey14.font());
    p->setPen(greyFormText);
    const QString category = index.data(ProductListModel::CategoryRole).toString();
    p->drawText(QRect(name.left(), name.top() + 4, name.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(category, Qt::ElideRight, name.width()));
    p->setFont(txtBlack17.font());
    p->setPen(blackText);
    const QString title = index.data(Qt::DisplayRole).toString();
    p->drawText(QRect(name.left(), name.top() + 28, name.width(), 30), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(title, Qt::ElideRight, name.width()));
    const QRect price(name.right() + 1, r.top(), int(r.width() * 0.20), r.height());
    p->setFont(txtBlack18.font());
    p->drawText(price, Qt::AlignRight | Qt::AlignVCenter, index.data(ProductListModel::PriceTextRole).toString());
    const qlonglong q = index.data(ProductListModel::QuantityRole).toLongLong();
    drawRoundButton(p, minusRect(r), QStringLiteral("-"), q > 0);
    p->setFont(txtBlack18Bold.font());
    p->setPen(blackText);
    const QRect m = minusRect(r);
    p->drawText(QRect(m.right() + 1, m.top(), 70, m.height()), Qt::AlignCenter, QString::number(q));
    drawRoundButton(p, plusRect(r), QStringLiteral("+"), true);
    p->restore();
}

bool ProductRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) {
    if (event->type() == QEvent::MouseButtonPress) {
        pressed_.start();
        pressedIndex_ = index;
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto *me = static_cast<QMouseEvent *>(event);
        if (nameRect(option.rect).contains(me->position().toPoint())) {
            emit nameLongPressed(index);
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto *me = static_cast<QMouseEvent *>(event);
    const QPoint pos = me->position().toPoint();
    if (minusRect(option.rect).contains(pos)) {
        emit minusClicked(index);
        return true;
    }
    if (plusRect(option.rect).contains(pos)) {
        emit plusClicked(index);
        return true;
    }
    // A long press on the name opens the product; a double click does the same on the desktop.
    if (nameRect(option.rect).contains(pos) && pressedIndex_ == index && pressed_.isValid() &&
        pressed_.elapsed() >= 500) {
        emit nameLongPressed(index);
        return true;
    }
    return false;
}

// --- category tiles -------------------------------------------------------------------------

void CategoryTileDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(5, 5, -5, -5);
    p->setPen(Qt::NoPen);
    p->setBrush((option.state & QStyle::State_MouseOver) ? QColor(0xD6, 0xD6, 0xD6) : QColor(0xE4, 0xE4, 0xE4));
    p->drawRoundedRect(r, 10, 10);
    p->setPen(blackText);
    p->setFont(txtBlack17.font());
    const QRect text = r.adjusted(10, 10, -10, -40);
    p->drawText(text, Qt::AlignCenter | Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
    p->setFont(txtGrey14.font());
    p->setPen(greyLogo);
    p->drawText(QRect(r.left(), r.bottom() - 40, r.width(), 30), Qt::AlignCenter,
                articleCountText(index.data(Qt::UserRole).toLongLong()));
    p->restore();
}

// --- product tiles --------------------------------------------------------------------------

ProductTileDelegate::ProductTileDelegate(QObject *parent) : QStyledItemDelegate(parent) {
    connect(&ImageLoader::instance(), &ImageLoader::finished, this, &ProductTileDelegate::repaintNeeded);
    connect(&ImageLoader::instance(), &ImageLoader::retryDue, this, &ProductTileDelegate::repaintNeeded);
}

QRect ProductTileDelegate::pictureRect(const QRect &tile) const {
    return {tile.left() + (tile.width() - 150) / 2, tile.top() + 16, 150, 100};
}

QRect ProductTileDelegate::minusRect(const QRect &tile) const {
    return {tile.left() + tile.width() / 2 - 80, tile.bottom() - 52, 40, 36};
}

QRect ProductTileDelegate::plusRect(const QRect &tile) const {
    return {tile.left() + tile.width() / 2 + 40, tile.bottom() - 52, 40, 36};
}

void ProductTileDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    auto *product = static_cast<Product *>(index.data(ProductListModel::ProductRole).value<void *>());
    if (!product) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect r = option.rect.adjusted(5, 5, -5, -5);
    p->setPen(QColor(0xE6, 0xE6, 0xE6));
    p->setBrush(Qt::white);
    p->drawRoundedRect(r, 10, 10);
    const QRect pic = pictureRect(r);
    QPixmap pm;
    const auto state = ImageLoader::instance().request(QUrl(product->pictureUrlIpad()), &pm);
    if (state == ImageLoader::State::Loading) {
        p->setPen(QPen(greyLogo, 3));
        const QRect c(pic.center().x() - 14, pic.center().y() - 14, 28, 28);
        const double fraction = ImageLoader::instance().progress(QUrl(product->pictureUrlIpad()));
        p->drawArc(c, 90 * 16, -int((fraction >= 0 ? fraction : 0.75) * 360 * 16));
    } else {
        const QPixmap &shown = state == ImageLoader::State::Ready ? pm : fallbackLogo();
        const QPixmap scaled = shown.scaled(pic.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p->drawPixmap(pic.left() + (pic.width() - scaled.width()) / 2, pic.top() + (pic.height() - scaled.height()) / 2,
                      scaled);
    }
    p->setPen(blackText);
    p->setFont(txtBlack17.font());
    const QRect name(r.left() + 10, pic.bottom() + 8, r.width() - 20, 44);
    p->drawText(name, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, product->name);
    drawRoundButton(p, minusRect(r), QStringLiteral("-"), product->quantita > 0);
    drawRoundButton(p, plusRect(r), QStringLiteral("+"), true);
    p->setFont(txtBlack18Bold.font());
    p->setPen(blackText);
    const QRect m = minusRect(r);
    p->drawText(QRect(m.right() + 1, m.top(), plusRect(r).left() - m.right() - 1, m.height()), Qt::AlignCenter,
                QString::number(product->quantita));
    p->restore();
}

bool ProductTileDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
    const QRect r = option.rect.adjusted(5, 5, -5, -5);
    if (minusRect(r).contains(pos))
        emit minusClicked(index);
    else if (plusRect(r).contains(pos))
        emit plusClicked(index);
    else if (pictureRect(r).contains(pos))
        emit pictureClicked(index);
    else
        return false;
    return true;
}

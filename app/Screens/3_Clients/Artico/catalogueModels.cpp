/*
 * Feeds and paints the catalogue's lists and grids. The product model keeps the full list, a
 * parallel list of lower-case names and the indexes of the products that pass the filter; views
 * see just those indexes, and the delegates read what they paint through the model's roles. The
 * row and product tile delegates work out their buttons and areas from the cell rectangle, with
 * the same functions for painting and for deciding what a click hit. Clicks leave as signals and
 * nothing here changes a quantity, so whoever does must call refreshQuantities() to have the rows
 * painted again.
 */
#include "Screens/3_Clients/Artico/catalogueModels.h"

#include "GlobalWidgets/clampedLabel.h"
#include "Models/values.h"
#include "Platform/clock.h"
#include "Platform/imageCache.h"
#include "GlobalWidgets/filteredRows.h"
#include "constants.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

QString articleCountText(std::int64_t count) {
    return QString::number(count) + (count > 1 ? QStringLiteral(" Prodotti") : QStringLiteral(" Prodotto"));
}

// --- models ---------------------------------------------------------------------------------

namespace {

// The search looks in the name as the list shows it.
QString searchedName(const Product &p) { return values::shownText(p.name).toLower(); }

}  // namespace

void ProductListModel::setProducts(ProductList products) {
    // The whole list after its first rows: only the new rows are inserted.
    const qsizetype had = all_.size();
    // Asked before products is moved from. When it holds, the indexes already in visible_ stay as
    // they are, so they have to mean the same products in the new list.
    const bool extends = extendsShown(all_, products);
    // The filter outlives the list: newly set products are searched with the text that is already
    // in force.
    const QString needle = filter_.toLower();
    if (extends) {
        // Replacing all_ ahead of beginInsertRows() is no early change for the views: rowCount()
        // and the row lookup go through visible_, which still holds the old rows.
        all_ = std::move(products);
        QVector<int> added;
        lowerNames_.resize(all_.size());
        for (qsizetype i = had; i < all_.size(); ++i) {
            lowerNames_[i] = searchedName(*all_[i]);
            if (needle.isEmpty() || lowerNames_[i].contains(needle)) added.append(int(i));
        }
        // The new products may all be filtered out. beginInsertRows() needs at least one row, and
        // the views have nothing to learn.
        if (added.isEmpty()) return;
        // Rows are positions in visible_, not in all_. With 30 products held, 10 of them visible,
        // and 4 matches among 20 new ones, added holds indexes from 30 up while the views are told
        // of rows 10 to 13.
        beginInsertRows({}, int(visible_.size()), int(visible_.size() + added.size() - 1));
        visible_.append(added);
        endInsertRows();
        return;
    }
    // The new list does not continue the old one, so rows cannot be matched. A reset makes the
    // views drop their selection and position, and persistent indexes become invalid.
    beginResetModel();
    all_ = std::move(products);
    lowerNames_.resize(all_.size());
    for (qsizetype i = 0; i < all_.size(); ++i) lowerNames_[i] = searchedName(*all_[i]);
    visible_.clear();
    for (int i = 0; i < int(all_.size()); ++i) {
        if (needle.isEmpty() || lowerNames_[i].contains(needle)) visible_.append(i);
    }
    endResetModel();
}

// Searches the names lowered in setProducts(), so typing does not lower each name again.
// lowerNames_ must therefore stay as long as all_ and in the same order. The text is kept as
// typed: a change of case alone still rebuilds the rows, with the same result.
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

// Turns a view's row into a product by way of visible_. A row outside the filtered ones, such as
// the -1 of an invalid index, gives null, which data() answers with an empty value.
ProductPtr ProductListModel::productAt(int row) const {
    return row >= 0 && row < visible_.size() ? all_[visible_[row]] : nullptr;
}

// Compares pointers, not contents: another object with the same data is not found, and neither is
// a product the filter hides. Both give -1.
int ProductListModel::rowOf(const ProductPtr &product) const {
    for (int r = 0; r < visible_.size(); ++r) {
        if (all_[visible_[r]] == product) return r;
    }
    return -1;
}

void ProductListModel::refreshQuantities() {
    // Without rows there would be no last index to name. The two roles listed are the ones whose
    // value depends on the quantity; a further role that shows it has to be added here.
    if (!visible_.isEmpty())
        emit dataChanged(index(0), index(int(visible_.size()) - 1), {QuantityRole, Qt::AccessibleTextRole});
}

// The list is flat, so a valid parent has no children; the count is that of the filtered rows, not
// of all products.
int ProductListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(visible_.size()); }

QVariant ProductListModel::data(const QModelIndex &index, int role) const {
    const ProductPtr p = productAt(index.row());
    if (!p) return {};
    switch (role) {
    // The record keeps the whole name for the order; a screen gets what it can show.
    case Qt::DisplayRole: return values::shownText(p->name);
    case Qt::ToolTipRole: return values::shownText(p->name);
    // The row's buttons are painted: a screen reader gets what they show as the row's text, and
    // how to reach them from the keyboard as its description.
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1, quantità %2, prezzo %3")
            .arg(values::shownText(p->name), QString::number(p->quantita), values::euroCurrency(p->price));
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("Tasti + e - per cambiare la quantità, Invio per aprire la scheda");
    // Read from the shared product at each call, so a quantity changed elsewhere needs a repaint
    // but no new list.
    case QuantityRole: return qlonglong(p->quantita);
    case PriceTextRole: return values::shortestDecimal(p->price);
    case CategoryRole: return p->category.name;
    // A bare pointer that takes no share in the product. It may be used while all_ still holds the
    // product, as during a paint, but must not be stored past the next setProducts().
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

// The capitals are for display only; the accessible text keeps the name's own spelling.
// Qt::UserRole carries the bare count, which the tile delegate puts into words.
QVariant CategoryGridModel::data(const QModelIndex &index, int role) const {
    if (index.row() < 0 || index.row() >= categories_.size()) return {};
    const Category &c = categories_[index.row()];
    if (role == Qt::DisplayRole) return c.name.toUpper();
    if (role == Qt::AccessibleTextRole) return QStringLiteral("%1, %2 articoli").arg(c.name).arg(c.countProd);
    if (role == Qt::UserRole) return qlonglong(c.countProd);
    return {};
}

// --- painting helpers -----------------------------------------------------------------------

namespace {

// The pale colour only tells the eye that a button is off: the editorEvent() methods do not look
// at the quantity and leave the lower limit to whoever handles minusClicked. The caller's pen,
// brush and font come back with restore().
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

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const {
    // No width of its own: a list lays its rows out as wide as what it shows. The width the
    // options carry is the list's before its vertical scroll bar came, and a row that wide put
    // the quantity column behind a horizontal one.
    return {0, 75};
}

// The left margin of 16 is taken out of the share, not added to it. In a row 1000 wide with a
// share of 0.5 the name starts at 16 and is 484 wide, so it ends at 500, where the price column
// begins.
QRect ProductRowDelegate::nameRect(const QRect &row) const {
    return {row.left() + 16, row.top() + 4, int(row.width() * nameShare_) - 16, row.height() - 8};
}

// The price takes a fifth of the row after the name. In the 1000 wide row with share 0.5 it ends
// at 700, and since the row is wider than 640 the button starts 30 further, at 730. In a row 75
// high its top is at 19.
QRect ProductRowDelegate::minusRect(const QRect &row) const {
    const int priceRight = row.left() + int(row.width() * (nameShare_ + 0.20));
    const int gap = row.width() > 640 ? 30 : 8;
    return {priceRight + gap, row.top() + (row.height() - 36) / 2, 36, 36};
}

// QRect::right() is the last pixel inside, hence the + 1. With the minus button at 730 to 765, the
// quantity has the 70 pixels from 766 and this button starts at 836. paint() relies on the same 70
// for the number.
QRect ProductRowDelegate::plusRect(const QRect &row) const {
    const QRect m = minusRect(row);
    return {m.right() + 1 + 70, m.top(), 36, 36};
}

// The areas come from the functions editorEvent() tests clicks against. A button moved here by
// hand would leave its click area behind.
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
                p->fontMetrics().elidedText(paintablePart(category, name.width()), Qt::ElideRight, name.width()));
    p->setFont(txtBlack17.font());
    p->setPen(blackText);
    const QString title = index.data(Qt::DisplayRole).toString();
    p->drawText(QRect(name.left(), name.top() + 28, name.width(), 30), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(paintablePart(title, name.width()), Qt::ElideRight, name.width()));
    // The 0.20 has to match the one in minusRect(), which puts the button right after this column.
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
    // The press is only noted. Returning false leaves it to the view, so selecting the row goes on
    // working.
    if (event->type() == QEvent::MouseButtonPress) {
        pressedAt_ = appClock().now();
        // Kept as a persistent index: it follows its row when rows are inserted before the
        // release, and becomes invalid when the model is reset, so the hold then no longer counts.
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
    if (nameRect(option.rect).contains(pos) && pressedIndex_ == index && pressedAt_ &&
        appClock().now() - *pressedAt_ >= kLongPressMs) {
        // Reached on release, not while the finger or button is still down: a hold of 500 ms that
        // began on this same row opens the product, one of 499 ms does not.
        emit nameLongPressed(index);
        return true;
    }
    return false;
}

// --- tiles of the grids ---------------------------------------------------------------------

namespace {

// Each side gives up half the gap: a cell of 110 by 110 holds a tile of 100 by 100 starting at 5,
// 5, and two neighbouring tiles lie 10 apart.
QRect tileIn(const QRect &cell) {
    return cell.adjusted(kGridTileGap / 2, kGridTileGap / 2, -kGridTileGap / 2, -kGridTileGap / 2);
}

// In icon mode a view makes an item as large as its delegate asks, so a tile asks for the cell
// its grid was given; without a grid it asks for the fallback.
QSize gridCell(const QStyleOptionViewItem &option, QSize fallback) {
    // The cast gives null for a missing widget as well as for one that is not a list view, so both
    // take the fallback.
    if (const auto *view = qobject_cast<const QListView *>(option.widget); view && view->gridSize().isValid())
        return view->gridSize();
    return fallback;
}


// The font at the largest size, from the style's own down to smallest pixels, at which every
// word of the text fits on a line of width: a name is cut at a word break, not inside a word,
// as long as a readable size allows it.
QFont fittedFont(const QFont &font, const QString &text, int width, int smallest) {
    // Static because this runs for each tile painted: the expression is built once.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    QFont fitted = font;
    // A font of 17 pixels with a smallest of 13 is tried at 17, 16, 15, 14 and 13. A font set in
    // points reports a pixel size of -1, so the loop does not run and the font comes back
    // unchanged.
    for (int size = font.pixelSize(); size >= smallest; --size) {
        fitted.setPixelSize(size);
        const QFontMetrics metrics(fitted);
        // With no words this is true at once, so an empty name keeps the full size.
        if (std::all_of(words.begin(), words.end(),
                        [&](const QString &word) { return metrics.horizontalAdvance(word) <= width; }))
            return fitted;
    }
    // Some word is too wide even at the smallest size; the caller has to cut it.
    return fitted;
}

// Lines centred one under the other from top; returns the y under the last one.
int drawLines(QPainter *p, const QStringList &lines, int left, int top, int width, int lineSpacing) {
    for (const QString &line : lines) {
        p->drawText(QRect(left, top, width, lineSpacing), Qt::AlignCenter, line);
        top += lineSpacing;
    }
    return top;
}

constexpr int kSmallestNamePixels = 13;
constexpr int kTilePadding = 12;
constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 36;
// The span of the minus button, the quantity and the plus button together. Less two buttons of 40,
// it leaves 80 for the number.
constexpr int kButtonRowWidth = 160;

}  // namespace

QSize CategoryTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    return gridCell(option, QSize(100 + kGridTileGap, 100 + kGridTileGap));
}

void CategoryTileDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QRect tile = tileIn(option.rect);
    // A cell of 10 pixels or less in width or height has nothing left once the gap is taken off.
    if (tile.isEmpty()) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    const bool lit = option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
    p->setBrush(lit ? QColor(0xD6, 0xD6, 0xD6) : QColor(0xE4, 0xE4, 0xE4));
    p->drawRoundedRect(tile, 10, 10);
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(greyLogo, 2));
        p->setBrush(Qt::NoBrush);
        // Moved in by one so that the line, 2 wide, stays inside the tile; the radius is one
        // smaller to run along with the outer corner.
        p->drawRoundedRect(QRectF(tile).adjusted(1, 1, -1, -1), 9, 9);
    }

    // The name (two lines at most) and the article count under it, together in the middle.
    const QRect text = tile.adjusted(10, 8, -10, -8);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QFont nameFont = fittedFont(txtBlack17.font(), name, text.width(), kSmallestNamePixels);
    const QFont countFont = txtGrey14.font();
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics countMetrics(countFont);
    const int countHeight = countMetrics.height();
    // Whole lines that fit above the count and its distance of 6. In a text area 84 high, with a
    // count 17 high and lines of 20, 61 / 20 gives 3 and the limit of two applies; in one 50 high,
    // 27 / 20 leaves one line.
    const int nameRoom = (text.height() - countHeight - 6) / nameMetrics.lineSpacing();
    const QStringList lines = clampedLines(name, nameFont, text.width(), std::min(2, nameRoom));
    // The 6 here is the same distance that is added after drawLines() below; the two must change
    // together or the block is no longer centred. Two lines of 20 and a count of 17 make 63, which
    // starts 10 down in a height of 84.
    const int block = int(lines.size()) * nameMetrics.lineSpacing() + 6 + countHeight;
    // A block taller than the tile starts at the top edge instead of above it.
    int y = text.top() + std::max(0, (text.height() - block) / 2);
    p->setFont(nameFont);
    p->setPen(blackText);
    y = drawLines(p, lines, text.left(), y, text.width(), nameMetrics.lineSpacing()) + 6;
    p->setFont(countFont);
    p->setPen(greyLogo);
    p->drawText(
        QRect(text.left(), y, text.width(), countHeight), Qt::AlignCenter,
        countMetrics.elidedText(articleCountText(index.data(Qt::UserRole).toLongLong()), Qt::ElideRight, text.width()));
    p->restore();
}

// Pictures arrive after the paint that asked for them. Both loader signals are passed on as
// repaintNeeded, without saying which picture is meant; whoever owns the view has to connect it to
// a repaint.
ProductTileDelegate::ProductTileDelegate(QObject *parent) : QStyledItemDelegate(parent) {
    connect(&ImageLoader::instance(), &ImageLoader::finished, this, &ProductTileDelegate::repaintNeeded);
    connect(&ImageLoader::instance(), &ImageLoader::retryDue, this, &ProductTileDelegate::repaintNeeded);
}

QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    // The gap is added because tileIn() takes it off again: the fallback cell of 170 by 270 leaves
    // a tile of 160 by 260.
    return gridCell(option, QSize(160 + kGridTileGap, 260 + kGridTileGap));
}

QRect ProductTileDelegate::pictureRect(const QRect &cell) const {
    const QRect tile = tileIn(cell);
    // A tile 160 wide leaves 136 between its paddings, so the picture is 136 wide; from 174 up it
    // stays at 150 and is centred.
    const int width = std::min(150, tile.width() - 2 * kTilePadding);
    return {tile.left() + (tile.width() - width) / 2, tile.top() + kTilePadding, width, 100};
}

// Placed from the tile's lower edge, so the buttons of tiles in a line stay level however long the
// names are. bottom() is the last pixel inside; with the + 1, exactly 12 pixels remain below the
// button.
QRect ProductTileDelegate::minusRect(const QRect &cell) const {
    const QRect tile = tileIn(cell);
    const int row = std::min(kButtonRowWidth, tile.width() - 2 * kTilePadding);
    return {tile.left() + (tile.width() - row) / 2, tile.bottom() - kTilePadding - kButtonHeight + 1, kButtonWidth,
            kButtonHeight};
}

QRect ProductTileDelegate::plusRect(const QRect &cell) const {
    const QRect tile = tileIn(cell);
    // Must be the same width as in minusRect(). In a tile 160 wide it is 136: this button lies 96
    // to the right of the minus button, with 56 between them for the number.
    const int row = std::min(kButtonRowWidth, tile.width() - 2 * kTilePadding);
    return minusRect(cell).translated(row - kButtonWidth, 0);
}

// The name gets what is left between picture and buttons, 8 away from each. In a tile 260 high the
// picture ends at 112 and the buttons start at 212, so the name runs from 120 to 204.
QRect ProductTileDelegate::nameRect(const QRect &cell) const {
    const QRect tile = tileIn(cell);
    const int top = pictureRect(cell).bottom() + 1 + 8;
    return {tile.left() + 10, top, tile.width() - 20, minusRect(cell).top() - 8 - top};
}

void ProductTileDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    // The tile needs the picture's address, which has no role of its own, so it takes the whole
    // product. The pointer is used within this call only, and is null for a row the model does not
    // have.
    auto *product = static_cast<Product *>(index.data(ProductListModel::ProductRole).value<void *>());
    const QRect tile = tileIn(option.rect);
    if (!product || tile.isEmpty()) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    // The frame's line is drawn on the inside of the tile's edge.
    p->setPen(QPen((option.state & QStyle::State_HasFocus) ? greyLogo : QColor(0xE6, 0xE6, 0xE6),
                   (option.state & QStyle::State_HasFocus) ? 2 : 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(QRectF(tile).adjusted(1, 1, -1, -1), 10, 10);

    const QRect pic = pictureRect(option.rect);
    QPixmap pm;
    // Asked for on behalf of the view, which drops what it scrolls away from (PicturesInSight).
    const auto state = ImageLoader::instance().request(QUrl(product->pictureUrlIpad()), &pm, pic.size(),
                                                       Qt::KeepAspectRatio, p->device()->devicePixelRatioF(),
                                                       option.widget);
    if (state == ImageLoader::State::Loading) {
        p->setPen(QPen(greyLogo, 3));
        const QRect c(pic.center().x() - 14, pic.center().y() - 14, 28, 28);
        const double fraction = ImageLoader::instance().progress(QUrl(product->pictureUrlIpad()));
        // Qt counts arcs in sixteenths of a degree, starts at three o'clock and turns
        // anticlockwise: 90 * 16 is the top, and the minus sign makes the ring fill clockwise. A
        // quarter loaded gives -1440, a quarter circle. A negative progress is drawn as three
        // quarters.
        p->drawArc(c, 90 * 16, -int((fraction >= 0 ? fraction : 0.75) * 360 * 16));
    } else {
        // A loaded picture comes decoded at the size it is drawn; only the logo is scaled here.
        const QPixmap scaled = state == ImageLoader::State::Ready
                                   ? pm
                                   : fallbackLogo().scaled(pic.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A pixmap's own size counts device pixels: 300 wide at a ratio of 2 covers 150 on screen.
        // Centring with the raw size would shift the picture on dense screens.
        const QSize shown = scaled.deviceIndependentSize().toSize();
        p->drawPixmap(pic.left() + (pic.width() - shown.width()) / 2, pic.top() + (pic.height() - shown.height()) / 2,
                      scaled);
    }

    const QRect name = nameRect(option.rect);
    const QFont nameFont = fittedFont(txtBlack17.font(), product->name, name.width(), kSmallestNamePixels);
    const int lineSpacing = QFontMetrics(nameFont).lineSpacing();
    p->setPen(blackText);
    p->setFont(nameFont);
    drawLines(p, clampedLines(product->name, nameFont, name.width(), std::min(2, name.height() / lineSpacing)),
              name.left(), name.top(), name.width(), lineSpacing);

    const QRect minus = minusRect(option.rect);
    const QRect plus = plusRect(option.rect);
    drawRoundButton(p, minus, QStringLiteral("-"), product->quantita > 0);
    drawRoundButton(p, plus, QStringLiteral("+"), true);
    p->setFont(txtBlack18Bold.font());
    p->setPen(blackText);
    p->drawText(QRect(minus.right() + 1, minus.top(), plus.left() - minus.right() - 1, minus.height()), Qt::AlignCenter,
                QString::number(product->quantita));
    p->restore();
}

bool ProductTileDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) {
    const QEvent::Type type = event->type();
    // Presses are left to the view, which needs them for selection and focus.
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint pos = mouse->position().toPoint();
    // The view passes no release after a double click: its second press is the second click
    // of a button clicked twice quickly.
    if (minusRect(option.rect).contains(pos)) {
        emit minusClicked(index);
        return true;
    }
    if (plusRect(option.rect).contains(pos)) {
        emit plusClicked(index);
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        // A single click elsewhere on the tile has no meaning here and is left to the view.
        if (!pictureRect(option.rect).contains(pos)) return false;
        emit pictureClicked(index);
        return true;
    }
    // The first click on the picture has already opened the article.
    if (pictureRect(option.rect).contains(pos)) return true;
    // The gap around the tile belongs to the cell, but a double click there is not one on the
    // product.
    if (!tileIn(option.rect).contains(pos)) return false;
    emit tileDoubleClicked(index);
    return true;
}

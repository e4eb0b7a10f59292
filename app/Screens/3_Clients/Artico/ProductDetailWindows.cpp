/*
 * Builds the wide detail page and supplies the pieces that both detail layouts use: the text
 * block, the cart check, the add action, the icons and the back arrow's behaviour. The page puts
 * the picture on the left and a scrolling column of texts, document buttons and cart button on the
 * right. Adding goes through addToCart(), and the button's look is derived again from the cart in
 * refreshCart() whenever Order::changed arrives or the page is shown. A document press starts a
 * coroutine of its own that ends with downloadFinished() if the page still exists.
 */
#include "Screens/3_Clients/Artico/ProductDetailWindows.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/clampedLabel.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "Screens/3_Clients/Widgets/saveAndOpen.h"
#include "Models/errors.h"
#include "Models/orderModel.h"
#include "Models/userModel.h"
#include "Models/values.h"
#include "Platform/fileSaver.h"
#include "Platform/imageCache.h"
#include "Platform/platform.h"
#include "constants.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace productDetail {

namespace {

const QColor kDetailGreen = QColor::fromRgb(0x4C, 0xAF, 0x50);

// As high as `lines` wrapped lines of font are laid out, which is more than lines x the line
// spacing: the last line's descenders would be cut by a pixel.
int linesHeight(const QFont &font, int lines) {
    // The sample has an accented capital and a descender, so a line is measured at its full
    // height. For three lines it is the pair repeated three times with line breaks, laid out in a
    // rectangle too large to wrap it; two more pixels are added as slack.
    QString sample = QStringLiteral("Ág");
    for (int i = 1; i < lines; ++i) sample += QStringLiteral("\nÁg");
    return QFontMetrics(font).boundingRect(QRect(0, 0, 100000, 100000), 0, sample).height() + 2;
}

// A wrapped label that shows at most `lines` lines of its style.
QLabel *limitedLabel(const QString &text, const TextStyle &style, int lines, const QString &objectName,
                     QWidget *parent) {
    auto *l = styledLabel(text, style, parent);
    l->setObjectName(objectName);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The limit is a height, not a count of characters: text beyond it is cut off without an
    // ellipsis.
    l->setMaximumHeight(linesHeight(style.font(), lines));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The product's name in at most maxLines wrapped lines. A name too long for them at the style's
// size is set smaller, down to smallest pixels, until it fits; one that does not fit even then
// ends its last line with an ellipsis, with the whole name as its tooltip. text() is always the
// whole name.
class NameLabel : public QLabel {
public:
    NameLabel(const QString &text, const TextStyle &style, int maxLines, int smallest, QWidget *parent)
        : QLabel(text, parent), style_(style), maxLines_(maxLines), smallest_(smallest) {
        // The style goes on first, because the height limit below is measured with the label's
        // current font.
        style.apply(this);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setMaximumHeight(linesHeight(font(), maxLines_));
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        // The width is known only once the layout has given it. Changing the font in fit() can
        // cause another resize, which ends at once when the width is the same.
        fit(contentsRect().width());
    }

    void paintEvent(QPaintEvent *event) override {
        // QLabel cannot end wrapped text with an ellipsis, so a clamped name is drawn here line by
        // line; a name that fits is left to QLabel.
        if (!clamped_) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        const QFontMetrics fm(font());
        const QRect area = contentsRect();
        int y = area.top();
        for (const QString &line : ::clampedLines(text(), font(), area.width(), maxLines_)) {
            p.drawText(QRect(area.left(), y, area.width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += fm.lineSpacing();
        }
    }

private:
    bool fits(const QFont &f, int width) const {
        // The wrapped height of the whole name at this width is compared with the height of
        // maxLines_ lines in the same font, so both sides shrink together when a smaller size is
        // tried.
        const int needed =
            QFontMetrics(f).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text()).height();
        return needed <= linesHeight(f, maxLines_);
    }

    // Only the width decides: the height follows from the font chosen for it.
    void fit(int width) {
        // A label not yet laid out has no usable width, and a width already fitted would give the
        // same font again.
        if (width <= 0 || width == fittedWidth_) return;
        fittedWidth_ = width;
        // Starts from the style's own font rather than the current one, so a name that was shrunk
        // grows back when the window gets wider.
        QFont f = style_.font();
        // With a style of 26 pixels and a smallest size of 18 this tries 26, 25 and so on. The
        // loop ends on reaching 18 without testing it, which is why fits() is asked once more
        // below.
        for (int size = style_.size; size > smallest_ && !fits(f, width); --size) f.setPixelSize(size - 1);
        clamped_ = !fits(f, width);
        // The label says so itself, and keeps the whole name where a pointer or a reader finds it.
        setProperty("elidesOnPurpose", clamped_);
        setToolTip(clamped_ ? text() : QString());
        // Selection is switched off for a clamped name, since the lines drawn in paintEvent() show
        // no selection.
        setTextInteractionFlags(clamped_ ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
        if (f != font()) {
            setFont(f);
            // The height limit has to follow the font, or a smaller name would keep the room of
            // the larger one.
            setMaximumHeight(linesHeight(f, maxLines_));
        }
        // Needed even when the font stays the same, because clamped_ may have changed and with it
        // the way the label is painted.
        update();
    }

    TextStyle style_;
    int maxLines_;
    int smallest_;
    // No real width is -1, so the first one that is laid out is fitted.
    int fittedWidth_ = -1;
    bool clamped_ = false;
};

// The smallest size a long name is set in before its last line is cut with an ellipsis: the
// size of the texts under it.
constexpr int kSmallestNamePixels = 18;

}  // namespace

QString priceText(double price) { return QStringLiteral("Prezzo - €") + values::shortestDecimal(price); }

// Lines are compared by product code, not by pointer, so another Product object with the same code
// counts as present. A cart without a list is treated as empty, and null lines are skipped.
bool inCart(const Order &cart, const QString &codart) {
    if (!cart.productList) return false;
    for (const ProductPtr &line : *cart.productList) {
        if (line && line->codart == codart) return true;
    }
    return false;
}

// The labels take their values once, when the block is built; later changes to the product do not
// reach them.
QWidget *infoBlock(const Product &product, bool trimName, QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *name = new NameLabel(trimName ? product.name.trimmed() : product.name, txtBlack26, 3, kSmallestNamePixels, w);
    name->setObjectName(QStringLiteral("name"));
    col->addWidget(name);
    col->addWidget(styledLabel(QStringLiteral("Descrizione:"), txtGrey18Bold, w));
    col->addWidget(limitedLabel(product.description, txtBlack17, 10, QStringLiteral("description"), w));
    auto *code = styledLabel(QStringLiteral("Cod. ") + product.codart, txtBlack18, w);
    code->setObjectName(QStringLiteral("code"));
    col->addWidget(code);
    auto *price = styledLabel(priceText(product.price), txtBlack19Bold, w);
    price->setObjectName(QStringLiteral("price"));
    col->addWidget(price);
    // Zero and negative stock both read as not available. This is information only: the add button
    // depends on the cart and on bloccato, not on stock.
    const bool available = product.esistenza > 0;
    auto *stock = styledLabel(available ? QStringLiteral("Disponibile") : QStringLiteral("Non disponibile"),
                              TextStyle{available ? kDetailGreen : redLogo, 18, 700}, w);
    stock->setObjectName(QStringLiteral("availability"));
    col->addWidget(stock);
    return w;
}

void addToCart(QWidget *screen, const ProductPtr &product, Order &cart) {
    // The quantity is written into the shared Product before the call, since addProductQuantity()
    // receives nothing but the product. Everyone holding the same pointer sees the 1. The product
    // must not be null, which both screens ensure in their constructors.
    product->quantita = 1;
    cart.addProductQuantity(product);
    CustomAlertDialog::show(screen, QStringLiteral("Prodotto inserito nel\ncarrello"), true);
}

QColor cartControlColor(bool inCart) { return inCart ? greyLogo : redLogo; }

QIcon cartIcon(bool withPlus, const QColor &color) {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // One open stroke on a canvas of 48 by 48: the handle from the left, down to the base, up the
    // right side and back along the rim. The two filled circles below are the wheels.
    QPainterPath basket;
    basket.moveTo(4, 8);
    basket.lineTo(11, 8);
    basket.lineTo(16, 32);
    basket.lineTo(38, 32);
    basket.lineTo(43, 14);
    basket.lineTo(13, 14);
    p.drawPath(basket);
    p.setBrush(color);
    p.drawEllipse(QPointF(19, 40), 3, 3);
    p.drawEllipse(QPointF(35, 40), 3, 3);
    // The plus is centred on (28, 23), inside the basket, with arms of 6 pixels.
    if (withPlus) {
        p.drawLine(28, 17, 28, 29);
        p.drawLine(22, 23, 34, 23);
    }
    return QIcon(pm);
}

void backClosesWithTrue(AppScreen *screen) {
    // The title bar must already exist when this is called. A screen without a bar, or a bar
    // without a button named "back", is left as it is.
    if (!screen->appbar()) return;
    auto *back = screen->appbar()->findChild<QToolButton *>(QStringLiteral("back"));
    if (!back) return;
    // Removes the connections from the arrow to this screen first; otherwise one click would run
    // both the old handler and the new one.
    QObject::disconnect(back, &QToolButton::clicked, screen, nullptr);
    QObject::connect(back, &QToolButton::clicked, screen, [screen] {
        // The navigator is looked up at the click, not when connecting, because this function is
        // called from the screens' constructors.
        if (Navigator *nav = Navigator::of(screen)) nav->popScreenOf(screen, true);
    });
}

}  // namespace productDetail

namespace {

struct DocumentButton {
    QString link;
    QString fileName;
    QString toolTip;
    QString objectName;
};

QIcon downloadIcon(const QColor &color) {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(24, 6, 24, 32);
    p.drawLine(13, 21, 24, 32);
    p.drawLine(35, 21, 24, 32);
    p.drawLine(9, 41, 39, 41);
    return QIcon(pm);
}

}  // namespace

ProductDetailWindows::ProductDetailWindows(const AppContext &context, ProductPtr product, QWidget *parent)
    : AppScreen(parent), context_(context), product_(product ? std::move(product) : std::make_shared<Product>()) {
    setObjectName(QStringLiteral("ProductDetailWindows"));
    setTitle(QStringLiteral("Dettaglio"));
    productDetail::backClosesWithTrue(this);

    auto *content = new QWidget(this);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *pictureArea = new QWidget(content);
    pictureArea->setObjectName(QStringLiteral("pictureArea"));
    // Lets the style sheet paint the background of a plain widget. The rule names the object, so
    // the picture inside does not inherit it.
    pictureArea->setAttribute(Qt::WA_StyledBackground);
    pictureArea->setStyleSheet(QStringLiteral("#pictureArea { background: white; }"));
    auto *pictureCol = new QVBoxLayout(pictureArea);
    auto *picture = new NetworkImage(QUrl(product_->pictureUrlOrLogo()), QSize(250, 250), pictureArea);
    picture->setObjectName(QStringLiteral("picture"));
    pictureCol->addWidget(picture, 0, Qt::AlignCenter);
    // The stretch factors 45 and 55 share the width: 1000 pixels give about 450 to the picture and
    // 550 to the details.
    row->addWidget(pictureArea, 45);

    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *details = new QWidget(scroll);
    auto *col = new QVBoxLayout(details);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    col->addWidget(productDetail::infoBlock(*product_, true, details));

    col->addWidget(styledLabel(QStringLiteral("Allegati:"), txtGrey18Bold, details));
    // The order here is the order of the buttons and of downloads_. The list is local to the
    // constructor, so the click handlers take copies of link and file name.
    const QList<DocumentButton> documents{
        {product_->sdsUrl, product_->sds, QStringLiteral("Scheda di sicurezza"), QStringLiteral("download_sds")},
        {product_->tdsUrl, product_->tds, QStringLiteral("Scheda tecnica"), QStringLiteral("download_tds")},
        {product_->mocaUrl, product_->moca, QStringLiteral("Scheda MOCA"), QStringLiteral("download_moca")},
    };
    auto *docRow = new QHBoxLayout;
    for (const DocumentButton &d : documents) {
        if (d.link.isEmpty()) continue;
        auto *b = new QToolButton(details);
        b->setObjectName(d.objectName);
        b->setToolTip(d.toolTip);
        // A button of a picture alone: its name is what a screen reader says, the tooltip only
        // describes it.
        b->setAccessibleName(QStringLiteral("Scarica ") + d.toolTip);
        b->setIcon(downloadIcon(redLogo));
        b->setIconSize(QSize(36, 36));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        // Each press is its own save: several can run side by side.
        connect(b, &QToolButton::clicked, this, [this, link = d.link, file = d.fileName] { download(link, file); });
        docRow->addWidget(b);
        downloads_ << b;
    }
    docRow->addStretch();
    // The notice is added before the row of buttons, which in this case holds nothing but its
    // stretch.
    if (downloads_.isEmpty()) {
        auto *none = styledLabel(QStringLiteral("Non ci sono allegati disponibili"), txtBlack17, details);
        none->setObjectName(QStringLiteral("noDocuments"));
        col->addWidget(none);
    }
    col->addLayout(docRow);
    col->addSpacing(12);

    add_ = new QPushButton(details);
    add_->setObjectName(QStringLiteral("addToCart"));
    add_->setMinimumHeight(52);
    add_->setIconSize(QSize(26, 26));
    add_->setCursor(Qt::PointingHandCursor);
    connect(add_, &QPushButton::clicked, this, [this] { productDetail::addToCart(this, product_, *context_.cart); });
    col->addWidget(add_);
    col->addStretch();
    scroll->setWidget(details);
    row->addWidget(scroll, 55);
    body()->addWidget(content, 1);

    // This screen is the receiver, so the connection ends with it even if the cart lives on.
    connect(context_.cart.get(), &Order::changed, this, &ProductDetailWindows::refreshCart);
    refreshCart();
}

void ProductDetailWindows::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    refreshCart();
}

void ProductDetailWindows::refreshCart() {
    const bool present = productDetail::inCart(*context_.cart, product_->codart);
    add_->setText(present ? QStringLiteral("In carrello") : QStringLiteral("Aggiungi"));
    add_->setIcon(productDetail::cartIcon(!present));
    // The same rule as on the compact page: disabled when the code is already in the cart or the
    // product is marked bloccato.
    add_->setEnabled(!present && !product_->bloccato);
    // The three values are put in by one arg() call, so a percent sign inside the inserted css
    // cannot be taken for a placeholder. The focus rule restores a border for keyboard users, as
    // the normal state has none.
    add_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 10px; %2 }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(productDetail::cartControlColor(present).name(), txtWhite18Bold.css(), blackText.name()));
}

// Both strings are taken by value, because the coroutine outlives the call that started it.
QCoro::Task<void> ProductDetailWindows::download(QString link, QString fileName) {
    QPointer<ProductDetailWindows> self(this);
    co_await saveAndOpenDocument(this, link, fileName);
    // The page may be closed while the document is being saved, so the signal is sent only if it
    // still exists.
    if (self) emit downloadFinished();
}

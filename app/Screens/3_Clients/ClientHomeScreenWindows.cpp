/*
 * Builds the client's home: a promotion box, two tiles that start an order, and two sideways
 * strips for best sellers and categories. The constructor lays everything out with loading marks
 * and then starts three independent loads; each replaces its own area with products, categories, a
 * message or an empty box and emits its settled signal. A click on a product leaves through
 * openDetail, which the constructor connects to the detail screen, while a category opens its own
 * product grid. The box and the order tiles are refitted whenever the visible width changes and go
 * one under the other when they do not fit side by side.
 */
#include "Screens/3_Clients/ClientHomeScreenWindows.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/clampedLabel.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "Platform/imageCache.h"
#include "Services/applyTo.h"
#include "Screens/3_Clients/Artico/ProductDetailWindows.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "Screens/3_Clients/ClientNavDrawer.h"
#include "Screens/3_Clients/Order/SelectOrderScreen.h"
#include "Services/versionAppServiceWindows.h"
#include "constants.h"

#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

constexpr int kBoxHeight = 180;
constexpr int kStripHeight = 180;
constexpr int kScrollStep = 300;
constexpr int kScrollMs = 500;
// From this window width on the home uses its larger pictures; see wide().
constexpr int kWideFrom = 640;
// The home's margin left and right.
constexpr int kSide = 32;

const QString kProductsError = QStringLiteral("errore caricamento prodotti..");
const QString kCategoriesError = QStringLiteral("errore");

// Declared ahead because ClickableFrame's constructor installs it, while its body needs
// ClickableFrameAccessible, which in turn calls ClickableFrame.
QAccessibleInterface *clickableFrameAccessible(const QString &className, QObject *object);

// A card that acts as a button: mouse click, Enter or Space, or a screen reader's "press".
class ClickableFrame : public QFrame {
public:
    ClickableFrame(std::function<void()> onClick, QWidget *parent) : QFrame(parent), onClick_(std::move(onClick)) {
        // A local static is initialised once, so the first card made registers the factory for all
        // later ones. installFactory() returns nothing; the comma expression supplies the value to
        // store.
        static const bool factoryInstalled = (QAccessible::installFactory(clickableFrameAccessible), true);
        Q_UNUSED(factoryInstalled);
        // The class has no Q_OBJECT, so to Qt its class name is plain QFrame. This property is
        // what the factory recognises a card by.
        setProperty("fieldoraClickableFrame", true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Has the frame repainted when the pointer enters or leaves, which the :hover rules of its
        // style sheet depend on.
        setAttribute(Qt::WA_Hover);
    }
    void click() { onClick_(); }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) pressed_ = true;
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        const bool inside = rect().contains(event->position().toPoint());
        // Acts on release, as a button does: the press must have begun on this card and the
        // release must fall inside it, so dragging away cancels. The callback must not delete the
        // card on the spot, since pressed_ is written after it; deleteLater() is fine.
        if (pressed_ && inside && event->button() == Qt::LeftButton) onClick_();
        pressed_ = false;
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            onClick_();
            return;
        }
        // Other keys keep their usual way through the base class, so the parents still get them.
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> onClick_;
    bool pressed_ = false;
};

// Without this a reader sees the card as a plain frame: nothing to press.
class ClickableFrameAccessible : public QAccessibleWidget {
public:
    explicit ClickableFrameAccessible(QWidget *frame) : QAccessibleWidget(frame, QAccessible::Button) {}
    // The base's actions stay available; the press is added to them.
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString &action) override {
        // The cast holds because the factory makes this interface only for widgets carrying the
        // property that ClickableFrame sets on itself.
        if (action == pressAction())
            static_cast<ClickableFrame *>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt offers objects of many kinds to an installed factory; null means "not mine" and leaves the
// object to the others. The class name is of no use here, as a card reports that of QFrame.
QAccessibleInterface *clickableFrameAccessible(const QString &, QObject *object) {
    if (object && object->isWidgetType() && object->property("fieldoraClickableFrame").toBool())
        return new ClickableFrameAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

QString tileCss(const QString &name);

// One tile of a home strip: a clickable frame of the given width.
ClickableFrame *stripTile(const QString &objectName, const QString &toolTip, int width, std::function<void()> onClick,
                          QWidget *parent) {
    auto *tile = new ClickableFrame(std::move(onClick), parent);
    tile->setObjectName(objectName);
    // The style is tied to the object name, so both calls must use the same one or the tile loses
    // its border and hover colour.
    tile->setStyleSheet(tileCss(objectName));
    tile->setToolTip(toolTip);
    tile->setAccessibleName(toolTip);
    tile->setFixedWidth(width);
    return tile;
}

// The tile's picture above its name of at most two lines.
void addTileContent(QWidget *tile, QWidget *picture, const QString &text) {
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(6, 8, 6, 6);
    col->setSpacing(6);
    // Set here, so the picture goes by the same name in both strips, whether it is a network image
    // or a plain label.
    picture->setObjectName(QStringLiteral("picture"));
    auto *name = new ClampedLabel(text, TextStyle{blackText, 14, 600}, 2, tile);
    name->setObjectName(QStringLiteral("name"));
    name->setAlignment(Qt::AlignHCenter);
    col->addWidget(picture, 0, Qt::AlignHCenter);
    col->addWidget(name);
}

// The small logo with the busy circle around it, shown while a list is on its way.
QWidget *loadingMark(QWidget *parent) {
    auto *mark = new QWidget(parent);
    mark->setObjectName(QStringLiteral("loading"));
    mark->setFixedSize(64, 64);
    QLabel *logo = assetImage(QStringLiteral("assets/images/logoFD.png"), 40, mark);
    // The label covers the whole mark, so the logo and the circle share one centre; a circle 56
    // wide goes to 4, 4.
    logo->setGeometry(0, 0, 64, 64);
    auto *spinner = new Spinner(mark, 56);
    spinner->move((64 - spinner->width()) / 2, (64 - spinner->height()) / 2);
    spinner->raise();
    return mark;
}

QLabel *messageLabel(const QString &text, QWidget *parent) {
    QLabel *label = styledLabel(text, theme::displayMedium, parent);
    label->setObjectName(QStringLiteral("message"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Content centred in the area: the loading mark or a message.
QWidget *centred(QWidget *child) {
    // Made without a parent: setAreaContent() or Strip::setContent() takes the box in and becomes
    // its owner, and the child goes with the box.
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    child->setParent(box);
    row->addWidget(child, 0, Qt::AlignVCenter);
    row->addStretch();
    return box;
}

void setAreaContent(QWidget *area, QWidget *content) {
    // The area must already have a layout; the constructor gives promoArea_ one before the first
    // call.
    QLayout *layout = area->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Taking an item out of a layout leaves its widget alive and still a child of the area, so
        // it has to be removed as well. It goes later rather than at once, in case one of its own
        // events is still being handled. The item itself belongs to us after takeAt() and is
        // deleted right away.
        if (QWidget *w = item->widget()) w->deleteLater();
        delete item;
    }
    layout->addWidget(content);
}

// A horizontal strip the arrows drive; the mouse wheel scrolls it sideways too.
class Strip : public QScrollArea {
public:
    explicit Strip(const QString &name, QWidget *parent) : QScrollArea(parent) {
        setObjectName(name);
        // Its tiles lie side by side past its edges on purpose; the arrows and the wheel bring them.
        setProperty("scrollsSideways", true);
        setFrameShape(QFrame::NoFrame);
        // The bar is only hidden: it still holds the position, and both the wheel and
        // scrollStrip() move the strip through it.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets the content grow to the strip's full width, which is what centres a loading mark or
        // a message and lets the stretch after a few tiles take the rest.
        setWidgetResizable(true);
        setFixedHeight(kStripHeight);
        viewport()->setAutoFillBackground(false);
        // A long strip fetches the pictures of the tiles it shows and of its neighbours only.
        new PicturesInSight(this);
    }

    // A new list opens at its first tile, whole: a strip scrolled in from the start cut that tile
    // at the left edge, as if something had gone before it. The tile cut at the right edge is
    // what shows that the strip moves.
    void setContent(QWidget *content) {
        content->setAutoFillBackground(false);
        // The scroll area deletes the content it had, so no pointer to an old tile may be used
        // after this. The new content needs its layout before it is handed over, as the callers
        // see to.
        setWidget(content);
        horizontalScrollBar()->setValue(0);
    }

protected:
    void wheelEvent(QWheelEvent *event) override {
        const QPoint d = event->angleDelta();
        // The stronger axis counts, so an ordinary wheel moves the strip sideways as well. A notch
        // towards the user gives -120, which subtracted below moves the strip 120 forward; the bar
        // itself keeps the value in range.
        const int delta = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta);
        // Accepted at the strip's ends too, so the page does not start to scroll under a pointer
        // resting on the strip.
        event->accept();
    }
};

QIcon chevronIcon(bool right, bool doubled, const QColor &color) {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const int dir = right ? 1 : -1;
    const QList<int> centres = doubled ? QList<int>{22, 42} : QList<int>{32};
    for (int c : centres) {
        // The left arrow is the mirror image in a field 64 wide. To the right, a doubled arrow has
        // its tips at 30 and 50; a single left one has its tip at 24 and its ends at 40.
        const int x = right ? c : 64 - c;
        p.drawPolyline(QPolygon({QPoint(x - 8 * dir, 14), QPoint(x + 8 * dir, 32), QPoint(x - 8 * dir, 50)}));
    }
    return QIcon(pm);
}

QToolButton *arrowButton(bool right, const QString &name, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(chevronIcon(right, false, greyLogo));
    b->setIconSize(QSize(28, 28));
    // As tall as the strip beside it, so the whole edge can be clicked.
    b->setFixedSize(40, kStripHeight);
    b->setToolTip(right ? QStringLiteral("Avanti") : QStringLiteral("Indietro"));
    b->setAccessibleName(b->toolTip());
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 12px; }"
                       "QToolButton:hover, QToolButton:focus { background: #EEEEEE; }"));
    return b;
}

QString tileCss(const QString &name) {
    // The #name selector keeps background and border on the tile itself; a rule without it would
    // also reach the picture and the name inside. One arg() call fills in each %1.
    return QStringLiteral(
               "#%1 { background: white; border: 1px solid #E3E1E2; border-radius: 12px; }"
               "#%1:hover, #%1:focus { background: #F4F3F3; border-color: #C9C5C6; }")
        .arg(name);
}

QWidget *heading(const QString &text, QWidget *parent) {
    QLabel *label = styledLabel(text, theme::headlineMedium, parent);
    // The arrow button's 40 and the row's spacing of 4: the title starts level with the strip's
    // left edge.
    label->setContentsMargins(44, 0, 0, 0);
    return label;
}

}  // namespace

ClientHomeScreenWindows::ClientHomeScreenWindows(const AppContext &context, QWidget *parent)
    : AppScreen(parent), context_(context) {
    setObjectName(QStringLiteral("ClientHomeScreenWindows"));
    // Made before the drawer, which is handed the same gate that openOrderFlow() asks.
    gate_ = new VersionGate(this);
    drawer_ = new ClientNavDrawer(this, context_, gate_);
    setTitle(QStringLiteral("Home"));
    // showDetail() merely emits the signal; this connection is what opens the screen. Without a
    // navigator above the home, the click has no effect.
    connect(this, &ClientHomeScreenWindows::openDetail, this, [this](const ProductPtr &p) {
        if (Navigator *nav = Navigator::of(this)) nav->open(new ProductDetailWindows(context_, p), createRouteBTT());
    });

    // A window 600 rows high cannot hold the box, both strips and the logo: the home scrolls there.
    QVBoxLayout *col = scrollingBody();
    col->setContentsMargins(kSide, 16, kSide, 12);
    bodyScrollArea()->viewport()->installEventFilter(this);
    col->setSpacing(0);

    // Promotion box and the two entry tiles.
    auto *top = new QBoxLayout(QBoxLayout::LeftToRight);
    top_ = top;
    top->setSpacing(24);
    promoArea_ = new QWidget(this);
    promoArea_->setObjectName(QStringLiteral("promoArea"));
    // A fixed height, so that loading mark, message and box can replace each other without moving
    // the strips below.
    promoArea_->setFixedHeight(kBoxHeight);
    auto *promoLayout = new QVBoxLayout(promoArea_);
    promoLayout->setContentsMargins(0, 0, 0, 0);
    top->addWidget(promoArea_);
    top->addStretch();

    auto makeTile = [this](const QString &text, const QString &icon, const QString &name) {
        auto *b = new QPushButton(symbolIcon(icon, Qt::white), QStringLiteral("  ") + text, this);
        b->setObjectName(name);
        b->setIconSize(QSize(36, 36));
        b->setFixedHeight(80);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: 14px; %2 }"
                           "QPushButton:hover, QPushButton:focus { background: %3; }"
                           "QPushButton:pressed { background: %4; }")
                .arg(greyLogo.name(), txtWhite20Bold.css(), greyLogo.darker(112).name(), greyLogo.darker(125).name()));
        // Both tiles start the same flow; they differ in text, icon and object name only.
        connect(b, &QPushButton::clicked, this, &ClientHomeScreenWindows::openOrderFlow);
        return b;
    };
    catalogueTile_ =
        makeTile(QStringLiteral("Catalogo Prodotti"), QStringLiteral("shop"), QStringLiteral("catalogueTile"));
    newOrderTile_ = makeTile(QStringLiteral("Nuovo Ordine"), QStringLiteral("bag"), QStringLiteral("newOrderTile"));
    tiles_ = new QWidget(this);
    auto *tileCol = new QVBoxLayout(tiles_);
    tileCol->setContentsMargins(0, 0, 0, 0);
    tileCol->setSpacing(20);
    tileCol->addWidget(catalogueTile_);
    tileCol->addWidget(newOrderTile_);
    top->addWidget(tiles_, 0, Qt::AlignVCenter);
    col->addLayout(top);

    auto addStrip = [this, col](const QString &title, const QString &name) {
        col->addSpacing(18);
        col->addWidget(heading(title, this));
        col->addSpacing(6);
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        auto *strip = new Strip(name, this);
        QToolButton *back = arrowButton(false, name + QStringLiteral("Back"), this);
        QToolButton *forward = arrowButton(true, name + QStringLiteral("Forward"), this);
        // The strip is also the connection's context, so the captured pointer is not used once the
        // strip is gone.
        connect(back, &QToolButton::clicked, strip, [strip] { scrollStrip(strip, false); });
        connect(forward, &QToolButton::clicked, strip, [strip] { scrollStrip(strip, true); });
        row->addWidget(back);
        row->addWidget(strip, 1);
        row->addWidget(forward);
        col->addLayout(row);
        // Stays until the list's answer, or its failure, replaces it.
        strip->setContent(centred(loadingMark(nullptr)));
        return strip;
    };
    mostSold_ = addStrip(QStringLiteral("I più venduti"), QStringLiteral("mostSoldStrip"));
    categories_ = addStrip(QStringLiteral("Categorie prodotti"), QStringLiteral("categoriesStrip"));

    col->addStretch();
    col->addWidget(assetImage(QStringLiteral("assets/images/logo_rectangular.png"), 150, this), 0, Qt::AlignHCenter);

    setAreaContent(promoArea_, centred(loadingMark(nullptr)));
    // Started last, because the answers are written into promoArea_, mostSold_ and categories_.
    // The three loads do not wait for each other, so their areas may fill in any order.
    loadPromo();
    loadMostSold();
    loadCategories();
}

bool ClientHomeScreenWindows::wide() const {
    // The window's width decides, not the home's own, so a drawer pushing the home aside does not
    // change the picture size. A home that has no window around it yet is its own window and uses
    // its own width. The answers ask this once while building their tiles; a later resize leaves
    // those pictures as they are.
    const QWidget *w = window();
    return (w && w != this ? w->width() : width()) >= kWideFrom;
}

void ClientHomeScreenWindows::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    // The margins come off here because fitTop() expects the room between them.
    fitTop(bodyScrollArea()->viewport()->width() - 2 * kSide);
}

bool ClientHomeScreenWindows::eventFilter(QObject *watched, QEvent *event) {
    // The content follows the width the area shows (a scroll bar, the drawer pushing the home
    // aside); the content itself cannot shrink below what it was last fitted to.
    if (event->type() == QEvent::Resize && watched == bodyScrollArea()->viewport())
        fitTop(static_cast<QResizeEvent *>(event)->size().width() - 2 * kSide);
    return AppScreen::eventFilter(watched, event);
}

void ClientHomeScreenWindows::fitTop(int room) {
    // Side by side the box and the tiles take their shares of the whole width, as designed; where
    // the two do not fit (the drawer open on a narrow window) the tiles go under the box, each
    // as wide as the room, instead of lying over it.
    const int whole = room + 2 * kSide;
    // With 1136 between the margins the whole is 1200: the box gets 540, the tiles 480, and with
    // the spacing of 24 the sum of 1044 fits. With 500 the whole is 564, and 253 + 225 + 24 = 502
    // is too much, so both go one under the other, each 500 wide.
    const int promo = int(whole * 0.45);
    const int tiles = int(whole * 0.40);
    const bool sideBySide = promo + tiles + top_->spacing() <= room;
    top_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // A viewport narrower than its two margins makes room negative, which is no width for a
    // widget.
    promoArea_->setFixedWidth(sideBySide ? promo : std::max(0, room));
    tiles_->setFixedWidth(sideBySide ? tiles : std::max(0, room));
}

void ClientHomeScreenWindows::scrollStrip(QScrollArea *strip, bool forward) {
    QScrollBar *bar = strip->horizontalScrollBar();
    // Each strip keeps one animation, found again by name among its children, so two presses
    // cannot leave two animations pulling at the same bar.
    auto *animation = strip->findChild<QPropertyAnimation *>(QStringLiteral("stripAnimation"));
    if (!animation) {
        // The strip is the parent, so the animation is deleted together with the bar it moves.
        animation = new QPropertyAnimation(bar, "value", strip);
        animation->setObjectName(QStringLiteral("stripAnimation"));
        animation->setDuration(kScrollMs);
        // The standard ease-in-out curve (0.42, 0) - (0.58, 1).
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        animation->setEasingCurve(curve);
    }
    // A press during a running animation continues from the target already chosen, so quick
    // presses add up instead of being lost.
    const bool running = animation->state() == QAbstractAnimation::Running;
    const int from = running ? animation->endValue().toInt() : bar->value();
    animation->stop();
    // Two quick presses from 0 aim at 300 and then at 600, even if the bar has only reached 100.
    // Near the end the target stops at the last position: from 300 with a maximum of 500 it is
    // 500.
    const int target = std::clamp(from + (forward ? kScrollStep : -kScrollStep), bar->minimum(), bar->maximum());
    // Starts from where the bar stands now, not from the earlier target, so the strip does not
    // jump.
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->start();
}

void ClientHomeScreenWindows::loadPromo() {
    applyTo(this, productModel::fetchProductsPromo(),
            [this](Outcome<ProductList> answer) { showPromo(std::move(answer)); });
}

void ClientHomeScreenWindows::showPromo(Outcome<ProductList> answer) {
    const bool failed = answer.failed();
    // The value is taken only from an answer that did not fail. Its list is moved out, so answer
    // must not be read for it again.
    const ProductList products = failed ? ProductList{} : std::move(*answer.value);
    if (failed) {
        setAreaContent(promoArea_, messageLabel(kProductsError, nullptr));
        // Each way out of this method emits the signal once, after the content is in place, so a
        // listener can rely on it whatever the answer was.
        emit promoSettled();
        return;
    }
    if (products.size() < 2) {
        // Nothing to promote: an empty box keeps its place so the page does not jump.
        auto *empty = new QFrame;
        empty->setObjectName(QStringLiteral("promoEmpty"));
        empty->setStyleSheet(QStringLiteral("#promoEmpty { background: #F2F1F1; border: none; border-radius: 18px; }"));
        setAreaContent(promoArea_, empty);
        emit promoSettled();
        return;
    }
    // The box shows the second product of the answer, which is why a list of one counts as nothing
    // to promote.
    const ProductPtr product = products.at(1);
    // The callback holds its own ProductPtr: the list is local and gone by the time of a click.
    auto *box = new ClickableFrame([this, product] { showDetail(product); }, nullptr);
    box->setObjectName(QStringLiteral("promoBox"));
    box->setToolTip(product->name);
    box->setAccessibleName(product->name);
    box->setStyleSheet(
        QStringLiteral("#promoBox { background: #F2F1F1; border: none; border-radius: 18px; }"
                       "#promoBox:hover, #promoBox:focus { background: #EAE8E9; }"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(22, 16, 16, 16);
    row->setSpacing(16);
    auto *text = new QVBoxLayout;
    text->setSpacing(6);
    auto *name = new ClampedLabel(product->name.toUpper(), txtBlack20Bold, 2, box);
    name->setObjectName(QStringLiteral("promoName"));
    auto *description = new ClampedLabel(product->description, TextStyle{iconFormText, 15, 500}, 3, box);
    description->setObjectName(QStringLiteral("promoDescription"));
    auto *arrows = new QLabel(box);
    arrows->setObjectName(QStringLiteral("promoArrows"));
    arrows->setPixmap(chevronIcon(true, true, redLogo).pixmap(28, 28));
    text->addWidget(name);
    text->addWidget(description);
    text->addStretch();
    text->addWidget(arrows);
    row->addLayout(text, 1);
    auto *picture = new NetworkImage(QUrl(product->pictureUrl()), QSize(wide() ? 190 : 120, 148), box);
    picture->setObjectName(QStringLiteral("promoPicture"));
    row->addWidget(picture, 0, Qt::AlignVCenter);
    setAreaContent(promoArea_, box);
    emit promoSettled();
}

void ClientHomeScreenWindows::loadMostSold() {
    applyTo(this, productModel::fetchProductsMostSold(),
            [this](Outcome<ProductList> answer) { showMostSold(std::move(answer)); });
}

void ClientHomeScreenWindows::showMostSold(Outcome<ProductList> answer) {
    const bool failed = answer.failed();
    const ProductList products = failed ? ProductList{} : std::move(*answer.value);
    if (failed) {
        // The cast holds because addStrip() made this widget as a Strip; setContent() is not part
        // of QScrollArea.
        static_cast<Strip *>(mostSold_)->setContent(centred(messageLabel(kProductsError, nullptr)));
        emit mostSoldSettled();
        return;
    }
    // The tile adds 12 for its side margins of 6 each. A wide window gives 160 + 12 = 172; a
    // narrow one would give 112, which is raised to 140 to leave the name some room.
    const int pictureWidth = wide() ? 160 : 100;
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(14);
    // An empty list is not a failure: the strip then holds the stretch alone, without a message.
    for (const ProductPtr &product : products) {
        auto *tile = stripTile(
            QStringLiteral("mostSoldTile"), product->name, std::max(140, pictureWidth + 12),
            [this, product] { showDetail(product); }, content);
        addTileContent(tile, new NetworkImage(QUrl(product->pictureUrl()), QSize(pictureWidth, 110), tile),
                       product->name);
        row->addWidget(tile);
    }
    row->addStretch();
    static_cast<Strip *>(mostSold_)->setContent(content);
    emit mostSoldSettled();
}

QCoro::Task<void> ClientHomeScreenWindows::loadCategories() {
    // The screen may be closed while the fetch is under way. The coroutine goes on regardless, so
    // this pointer tells whether the object is still there.
    QPointer<ClientHomeScreenWindows> self(this);
    QList<Category> list;
    bool failed = false;
    try {
        list = co_await categoryModel::fetchCategories();
    } catch (const std::exception &e) {
        logError(e);
        // Only noted here: showing the message touches members, which has to wait for the check of
        // self below.
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        static_cast<Strip *>(categories_)->setContent(centred(messageLabel(kCategoriesError, nullptr)));
        emit categoriesSettled();
        co_return;
    }
    // Narrow windows use 125 here, against 100 for the best sellers; with the margins of 12 the
    // tiles are 137 or 172 wide and need no lower limit.
    const int pictureWidth = wide() ? 160 : 125;
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(14);
    for (const Category &category : list) {
        auto *tile = stripTile(
            QStringLiteral("categoryTile"), category.name, pictureWidth + 12,
            [this, category] { openCategory(category); }, content);
        // Categories carry no picture address, so the area always shows the local logo.
        auto *picture = new QLabel(tile);
        picture->setFixedSize(pictureWidth, 110);
        picture->setAlignment(Qt::AlignCenter);
        // Scaled to 85 % of the area, so the logo keeps clear of its edges: in one 160 wide it is
        // at most 136.
        picture->setPixmap(
            fallbackLogo().scaled(picture->size() * 0.85, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        addTileContent(tile, picture, category.name);
        row->addWidget(tile);
    }
    row->addStretch();
    static_cast<Strip *>(categories_)->setContent(content);
    emit categoriesSettled();
}

// The category is taken by value: the coroutine keeps its own copy, so it does not depend on the
// tile whose click started it.
QCoro::Task<void> ClientHomeScreenWindows::openCategory(Category category) {
    QPointer<ClientHomeScreenWindows> self(this);
    Navigator *nav = Navigator::of(this);
    // Left before the screen is made, as there would be nobody to own it.
    if (!nav) co_return;
    auto *screen = new ProductBuyList(context_, std::move(category));
    co_await nav->push(screen, createRouteBTT());
    if (!self) co_return;
}

void ClientHomeScreenWindows::showDetail(const ProductPtr &product) { emit openDetail(product); }

void ClientHomeScreenWindows::openOrderFlow() {
    // Both order tiles pass through this check; when the gate refuses, no screen is opened from
    // here.
    if (gate_->allows()) openNewOrder(this, context_);
}

// The widget serves only to find the navigator above it. The gate is not asked here, so a caller
// has to do that first, as openOrderFlow() does.
void openNewOrder(QWidget *from, const AppContext &context) {
    if (Navigator *nav = Navigator::of(from)) nav->open(new SelectOrderScreen(context), createRouteBTT());
}

/*
 * Builds the side menu laid over a screen, runs its sign-out and info actions, and draws the line
 * symbols used on its buttons. A drawer is filled once, with addEntry, addBlank and
 * addSignOutAndInfo and then finish, which closes the column and adds the logo. openDrawer shifts
 * the screen's layout to the right before showing the panel, and hideEvent shifts it back, so the
 * saved margins and pushedAside_ tie the two together. While it is visible, an event filter on the
 * screen keeps the drawer at the screen's size. Signing out is a coroutine that outlives the click
 * that started it, so it checks after each wait that the screen still exists.
 */
#include "GlobalWidgets/navDrawer.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QScrollArea>

#include "GlobalWidgets/customDialogs.h"

#include "GlobalWidgets/Overlay.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "Models/userModel.h"
#include "Screens/1_Login/LoginScreenWindows.h"
#include "Screens/GlobalScreen/InfoAppScreen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Both the width of the panel and the left margin added to the screen's layout: the two must stay
// equal, or the panel covers content or leaves a gap.
constexpr int kPanelWidth = 320;
// The logo's full side in pixels; fitLogo also derives its smallest side from it, 150 / 3 = 50.
constexpr int kLogoSide = 150;

// The screen keeps its size while the panel pushes it aside, so it gets no resize of its own:
// the screens that fit their content to the room they have (tiles, counters, columns) do it in
// their resize handling, and are sent one with the same size to look at their room again.
void tellRoomChanged(QWidget *screen) {
    // sendEvent delivers before it returns and takes no ownership, so the event can live on the
    // stack; postEvent would need one from the heap.
    QResizeEvent again(screen->size(), screen->size());
    QCoreApplication::sendEvent(screen, &again);
}
}

// The screen becomes the parent, and parentWidget() is used without a null check all through the
// class, so screen must not be null. The context is copied, since the entries' handlers use it
// long after the constructor's caller is gone.
NavDrawer::NavDrawer(QWidget *screen, const AppContext &context) : QWidget(screen), context_(context) {
    setObjectName(QStringLiteral("drawer"));
    setFocusPolicy(Qt::StrongFocus);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("drawerPanel"));
    panel_->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the white to the panel itself; a rule without a selector would pass on
    // to the widgets inside it.
    panel_->setStyleSheet(QStringLiteral("#drawerPanel { background: white; }"));
    // The entries scroll where the window is too short for all of them (a customer's twelve on a
    // 600 row screen); the logo under them takes what room is left, up to its designed size.
    auto *column = new QVBoxLayout(panel_);
    // fitLogo subtracts this bottom margin of 16 as a plain number, so the two have to change
    // together.
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    entriesScroll_ = new QScrollArea(panel_);
    entriesScroll_->setObjectName(QStringLiteral("drawerEntries"));
    entriesScroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width and fills its height when there is room, which
    // gives the stretch added by finish something to take up.
    entriesScroll_->setWidgetResizable(true);
    entriesScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    entriesScroll_->viewport()->setAutoFillBackground(false);
    auto *entriesContent = new QWidget(entriesScroll_);
    entriesContent->setObjectName(QStringLiteral("drawerEntriesContent"));
    entries_ = new QVBoxLayout(entriesContent);
    entries_->setContentsMargins(0, 0, 0, 0);
    entries_->setSpacing(0);
    // A fixed space, unlike the rows of addBlank: it does not shrink, and it counts in the minimum
    // height that fitLogo reads.
    entries_->addSpacing(80);
    entriesScroll_->setWidget(entriesContent);
    // With stretch 1 against the logo's 0, the list gets all the height the logo leaves.
    column->addWidget(entriesScroll_, 1);
    // The drawer is placed by hand and not by the screen's layout, so it has to watch the screen's
    // resizes itself.
    screen->installEventFilter(this);
    // A child that was never explicitly hidden would appear together with its parent when the
    // screen is first shown.
    hide();
}

// The button starts under panel_, and adding it to entries_ moves it into the scrolled content;
// entry() still finds it there because findChild searches all levels. Its text doubles as the
// object name, so two entries with the same text could not be told apart by entry().
QPushButton *NavDrawer::addEntry(const QString &text, const QIcon &icon, const TextStyle &style) {
    auto *b = new QPushButton(icon, text, panel_);
    b->setObjectName(text);
    b->setIconSize(QSize(28, 28));
    b->setMinimumHeight(48);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding-left: 20px; border: none; background: transparent; %1 }"
                       "QPushButton:hover, QPushButton:focus { background: #EEEEEE; }"
                       "QPushButton:disabled { color: #C8C8C8; }")
            .arg(style.css()));
    entries_->addWidget(b);
    // Slots run in the order they were connected, so the drawer has closed and the screen has its
    // margins back before a handler the caller connects to the returned button runs.
    connect(b, &QPushButton::clicked, this, &NavDrawer::closeDrawer);
    return b;
}

// The Preferred policy makes height a wish with a minimum of 0, so a blank row adds nothing to the
// minimum height that fitLogo measures.
void NavDrawer::addBlank(int height) {
    // A blank row gives way first where the window is short: the logo under the entries keeps
    // its room before the blank rows between them keep theirs.
    entries_->addSpacerItem(new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Preferred));
}

void NavDrawer::addSignOutAndInfo() {
    QPushButton *logout =
        addEntry(QStringLiteral("Logout"), symbolIcon(QStringLiteral("logout")), TEXTSTYLE_NAVBAR_GREY_BOLD);
    QPushButton *info = addEntry(QStringLiteral("Info APP"), symbolIcon(QStringLiteral("info")));
    QWidget *screen = parentWidget();
    // With screen as the receiver, the handler is dropped if the screen is destroyed. The lambda
    // carries its own copy of the context and does not reach into the drawer.
    connect(logout, &QPushButton::clicked, screen, [screen, context = context_] { signOutFrom(screen, context); });
    connect(info, &QPushButton::clicked, screen, [screen] { openInfoApp(screen); });
}

// Call it once, after the last entry: the stretch holds the entries at the top, and one added
// later would land below it. Until it has run logo_ is null and fitLogo does nothing.
void NavDrawer::finish() {
    entries_->addStretch();
    logo_ = assetImage(QStringLiteral("assets/images/logo_squared.png"), kLogoSide, panel_);
    static_cast<QVBoxLayout *>(panel_->layout())->addWidget(logo_, 0, Qt::AlignHCenter);
}

// Reads the drawer's current height, so the geometry must be set first.
void NavDrawer::fitLogo() {
    if (!logo_) return;
    // What the entries need, without scrolling and with the blank rows given up; the logo gets the rest, never more than designed.
    // A logo squeezed below a third of its size is left out rather than shown cut.
    const int entries = entries_->minimumSize().height();
    // The 16 is the column's bottom margin. With eight entries in a height of 600, the entries
    // need 80 + 8 * 48 = 464 and the logo gets 600 - 16 - 464 = 120. With six it would get 216 and
    // is held to 150; with ten only 24 is left, below 50, and it is hidden.
    const int side = std::min(kLogoSide, height() - 16 - entries);
    const QPixmap pm(QStringLiteral(":/assets/images/logo_squared.png"));
    if (side < kLogoSide / 3 || pm.isNull()) {
        logo_->hide();
        return;
    }
    // Scaled from the full picture each time and not from the one on show, so a logo that shrank
    // and grows again stays sharp.
    logo_->setPixmap(pm.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo_->show();
}

// Gives nullptr when no entry has this text, so a caller has to check before using the result.
QPushButton *NavDrawer::entry(const QString &text) const { return panel_->findChild<QPushButton *>(text); }

void NavDrawer::openDrawer() {
    // The screen makes room for the panel: what it shows (the cards' lines start at their left
    // edge) stays in sight beside the panel, dimmed, instead of lying under it.
    if (QLayout *screenLayout = parentWidget()->layout(); screenLayout && !pushedAside_) {
        // pushedAside_ keeps a second call from saving margins that are already widened: a left
        // margin of 10 becomes 330, and without the flag the next call would save 330 as the
        // screen's own and push it to 650.
        screenMargins_ = screenLayout->contentsMargins();
        screenLayout->setContentsMargins(screenMargins_ + QMargins(kPanelWidth, 0, 0, 0));
        // Applies the new margins at once. Otherwise the layout would wait for the event loop, and
        // the resize sent below would make the screen measure its old room.
        screenLayout->activate();
        pushedAside_ = true;
        tellRoomChanged(parentWidget());
    }
    setGeometry(parentWidget()->rect());
    // height() is already the new one here, because the line above has resized the drawer; fitLogo
    // relies on the same order.
    panel_->setGeometry(0, 0, kPanelWidth, height());
    fitLogo();
    show();
    raise();
    // The screen's widgets repaint at their new places; the dimming is painted again over them
    // once they have (a repaint of theirs alone would leave them undimmed on some displays).
    QMetaObject::invokeMethod(parentWidget(), qOverload<>(&QWidget::update), Qt::QueuedConnection);
    // The first button found is the first entry added. The focus moves after show(), when
    // showEvent has already entered the modal layer.
    if (auto *first = panel_->findChild<QPushButton *>()) first->setFocus(Qt::TabFocusReason);
}

// Only hides: the undoing is in hideEvent, so an entry's click, Escape and a press beside the
// panel all take the same path.
void NavDrawer::closeDrawer() { hide(); }

// A drawer destroyed while open does not get its own hideEvent, as virtual calls no longer reach
// this class once the base destructor runs. After a normal close this is a second leave for the
// same drawer, so leave has to accept that.
NavDrawer::~NavDrawer() { modalLayer::leave(this); }

// While open, the drawer holds the keyboard like a dialog: the screen it covers takes no keys.
void NavDrawer::showEvent(QShowEvent *event) {
    modalLayer::enter(this);
    QWidget::showEvent(event);
}

// Undoes openDrawer in the same order: margins, layout, then the notice to the screen. Margins the
// screen set for itself while the drawer was open are overwritten by the saved ones.
void NavDrawer::hideEvent(QHideEvent *event) {
    modalLayer::leave(this);
    if (QLayout *screenLayout = parentWidget()->layout(); screenLayout && pushedAside_) {
        screenLayout->setContentsMargins(screenMargins_);
        screenLayout->activate();
        tellRoomChanged(parentWidget());
    }
    pushedAside_ = false;
    QWidget::hideEvent(event);
}

// Tab on an entry climbs through its parents to this override, so cycleFocus picks the next stop
// in place of the window's own focus chain. The result goes back down to the scroll area, which on
// true scrolls the focused entry into view.
bool NavDrawer::focusNextPrevChild(bool next) { return modalLayer::cycleFocus(this, next); }

// Presses on the panel's empty parts also arrive here, passed up by the widgets under them, hence
// the test against the panel. The base class is not called, so the event stays accepted and does
// not go on to the screen.
void NavDrawer::mousePressEvent(QMouseEvent *event) {
    if (!panel_->geometry().contains(event->position().toPoint())) closeDrawer();
}

void NavDrawer::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        closeDrawer();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NavDrawer::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Black at 138 of 255, a little over half opaque. It covers the whole drawer, but the panel is
    // a child and is painted on top, so it stays undimmed.
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

bool NavDrawer::eventFilter(QObject *watched, QEvent *event) {
    // A closed drawer can skip this, since openDrawer sets the geometry afresh. The event is only
    // observed: the screen still handles its own resize afterwards.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(parentWidget()->rect());
        panel_->setGeometry(0, 0, kPanelWidth, height());
        fitLogo();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// Both parameters are held by value in the coroutine, because signOutFrom returns at the first
// wait and a reference to its context could dangle. The QPointer turns null if the screen is
// destroyed meanwhile.
QCoro::Task<void> runSignOut(QPointer<QWidget> screen, AppContext context) {
    // Field work still on this computer stays there for this account, but it only goes once the
    // account signs in again: the person decides knowing that.
    if (const int waiting = context.outbox->waitingCount(); waiting > 0 && screen) {
        // The verb has to agree with the count: 1 gives "1 invio è ancora ... partirà", 3 gives "3
        // invii sono ancora ... partiranno", and the rest of the sentence is shared.
        const QString what =
            waiting == 1 ? QStringLiteral("1 invio è ancora su questo computer: partirà")
                         : QStringLiteral("%1 invii sono ancora su questo computer: partiranno").arg(waiting);
        const bool leave = co_await askBeforeLosing(
            screen, QStringLiteral("SignOutWithWorkDialog"), QStringLiteral("Uscire?"),
            what + QStringLiteral(" solo quando accederai di nuovo."),
            QStringLiteral("Annulla"), QStringLiteral("Esci"));
        // The screen may have gone while the question was open, so it is checked again even when
        // the answer was to leave.
        if (!leave || !screen) co_return;
    }
    // Stays false when signOut throws: the error is logged and the person remains on the current
    // screen, not sent to the login with the session still open.
    bool signedOut = false;
    try {
        signedOut = co_await userModel::signOut();
    } catch (const std::exception &e) {
        logError(e);
    }
    if (!signedOut || !screen) co_return;
    // The login screen is created only once a navigator is found; without one nothing is built and
    // nothing changes on screen.
    if (Navigator *nav = Navigator::of(screen))
        nav->pushAndRemoveAll(new LoginScreenWindows(context), createRouteBTT());
}

}  // namespace

// The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
// without its handle.
void signOutFrom(QWidget *screen, const AppContext &context) { runSignOut(QPointer<QWidget>(screen), context); }

void openInfoApp(QWidget *screen) {
    if (Navigator *nav = Navigator::of(screen)) nav->open(new InfoAppScreen);
}

// Coordinates are on a 64 by 64 canvas with y growing downwards. Shapes are outlines until a
// branch sets the brush, which then fills only what is drawn after it. A name that matches no
// branch gets the sheet with lines, so a misspelt one shows a wrong picture and no error.
QIcon symbolIcon(const QString &name, const QColor &color) {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // At the drawer's icon size of 28 this 5 pixel stroke comes out at about 2.
    QPen pen(color, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (name == QLatin1String("home")) {
        p.drawPolyline(QPolygon({QPoint(8, 30), QPoint(32, 8), QPoint(56, 30)}));
        p.drawPolyline(QPolygon({QPoint(16, 26), QPoint(16, 56), QPoint(48, 56), QPoint(48, 26)}));
        p.drawRect(27, 40, 10, 16);
    } else if (name == QLatin1String("logout")) {
        p.drawPolyline(QPolygon({QPoint(30, 10), QPoint(10, 10), QPoint(10, 54), QPoint(30, 54)}));
        p.drawLine(24, 32, 56, 32);
        p.drawPolyline(QPolygon({QPoint(44, 20), QPoint(56, 32), QPoint(44, 44)}));
    } else if (name == QLatin1String("info")) {
        p.drawEllipse(QRectF(6, 6, 52, 52));
        p.drawLine(32, 28, 32, 46);
        // Set after the circle: a filled circle would swallow the letter drawn in the same colour.
        p.setBrush(color);
        p.drawEllipse(QPointF(32, 18), 2.5, 2.5);
    } else if (name == QLatin1String("account")) {
        p.drawEllipse(QRectF(20, 6, 24, 24));
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock, so this is
        // the upper half of an ellipse centred at y 56: shoulders that rise to y 34.
        p.drawArc(QRectF(8, 34, 48, 44), 0, 180 * 16);
    } else if (name == QLatin1String("cart") || name == QLatin1String("bag") || name == QLatin1String("shop")) {
        p.drawPolyline(
            QPolygon({QPoint(4, 10), QPoint(14, 10), QPoint(20, 42), QPoint(52, 42), QPoint(58, 18), QPoint(16, 18)}));
        p.drawEllipse(QPointF(24, 52), 4, 4);
        p.drawEllipse(QPointF(48, 52), 4, 4);
    } else if (name == QLatin1String("truck")) {
        p.drawRect(4, 16, 34, 28);
        p.drawPolyline(QPolygon({QPoint(38, 24), QPoint(50, 24), QPoint(60, 36), QPoint(60, 44), QPoint(38, 44)}));
        p.drawEllipse(QPointF(16, 50), 5, 5);
        p.drawEllipse(QPointF(48, 50), 5, 5);
    } else if (name == QLatin1String("invoice")) {
        p.drawRoundedRect(QRectF(14, 6, 36, 52), 4, 4);
        // Runs from 50 to 310 degrees and so stays open on the right; with the two bars below it
        // reads as a euro sign.
        p.drawArc(QRectF(22, 20, 22, 24), 50 * 16, 260 * 16);
        p.drawLine(20, 29, 34, 29);
        p.drawLine(20, 36, 34, 36);
    } else if (name == QLatin1String("loan")) {
        // A machine on its counter: the installed base.
        p.drawRoundedRect(QRectF(12, 8, 40, 36), 4, 4);
        p.drawEllipse(QPointF(32, 26), 8, 8);
        p.drawLine(6, 52, 58, 52);
        p.drawLine(20, 44, 20, 52);
        p.drawLine(44, 44, 44, 52);
    } else if (name == QLatin1String("sell")) {
        p.drawPolygon(QPolygon({QPoint(8, 8), QPoint(30, 8), QPoint(58, 36), QPoint(36, 58), QPoint(8, 30)}));
        p.drawEllipse(QPointF(20, 20), 4, 4);
    } else if (name == QLatin1String("admin")) {
        p.drawPolygon(
            QPolygon({QPoint(32, 4), QPoint(56, 14), QPoint(52, 40), QPoint(32, 60), QPoint(12, 40), QPoint(8, 14)}));
        p.drawEllipse(QRectF(25, 18, 14, 14));
        p.drawArc(QRectF(20, 34, 24, 20), 0, 180 * 16);
    } else if (name == QLatin1String("service")) {
        // A wrench.
        p.drawLine(14, 50, 38, 26);
        p.drawArc(QRectF(32, 8, 24, 24), -135 * 16, 270 * 16);
        p.drawEllipse(QPointF(14, 50), 4, 4);
    } else if (name == QLatin1String("orders") || name == QLatin1String("history")) {
        p.drawRoundedRect(QRectF(14, 6, 36, 52), 4, 4);
        for (int y : {20, 30, 40}) {
            // A single point drawn with the wide round pen is a dot, which makes each row a
            // bulleted line.
            p.drawPoint(22, y);
            p.drawLine(28, y, 42, y);
        }
    } else if (name == QLatin1String("print")) {
        p.drawPolyline(QPolygon({QPoint(18, 22), QPoint(18, 6), QPoint(46, 6), QPoint(46, 22)}));
        p.drawRoundedRect(QRectF(6, 22, 52, 24), 4, 4);
        p.drawRect(18, 38, 28, 20);
    } else if (name == QLatin1String("upload")) {
        p.drawLine(32, 44, 32, 8);
        p.drawPolyline(QPolygon({QPoint(18, 22), QPoint(32, 8), QPoint(46, 22)}));
        p.drawPolyline(QPolygon({QPoint(8, 44), QPoint(8, 56), QPoint(56, 56), QPoint(56, 44)}));
    } else if (name == QLatin1String("download")) {
        p.drawLine(32, 6, 32, 40);
        p.drawPolyline(QPolygon({QPoint(18, 28), QPoint(32, 42), QPoint(46, 28)}));
        p.drawPolyline(QPolygon({QPoint(8, 44), QPoint(8, 56), QPoint(56, 56), QPoint(56, 44)}));
    } else if (name == QLatin1String("place")) {
        // A map pin.
        QPainterPath pin;
        pin.moveTo(32, 60);
        pin.cubicTo(14, 38, 10, 30, 10, 24);
        // The curve before it ends at (10, 24), just where the arc begins, so no joining line
        // appears. The negative sweep goes clockwise over the top to (54, 24), where the last
        // curve starts down to the tip.
        pin.arcTo(QRectF(10, 2, 44, 44), 180, -180);
        pin.cubicTo(54, 30, 50, 38, 32, 60);
        p.drawPath(pin);
        p.drawEllipse(QPointF(32, 24), 7, 7);
    } else if (name == QLatin1String("qr")) {
        // A scanner's frame around a code.
        for (const QPoint &c : {QPoint(6, 6), QPoint(58, 6), QPoint(6, 58), QPoint(58, 58)}) {
            // Both arms point towards the middle: the corner (58, 6) gets dx -12 and dy 12, hence
            // the line (58, 18), (58, 6), (46, 6).
            const int dx = c.x() < 32 ? 12 : -12;
            const int dy = c.y() < 32 ? 12 : -12;
            p.drawPolyline(QPolygon({QPoint(c.x(), c.y() + dy), c, QPoint(c.x() + dx, c.y())}));
        }
        p.setBrush(color);
        p.drawRect(18, 18, 10, 10);
        p.drawRect(36, 18, 10, 10);
        p.drawRect(18, 36, 10, 10);
        p.drawRect(40, 40, 4, 4);
    } else if (name == QLatin1String("filter")) {
        p.drawPolygon(QPolygon({QPoint(8, 10), QPoint(56, 10), QPoint(38, 32), QPoint(38, 54), QPoint(26, 46),
                                QPoint(26, 32)}));
    } else if (name == QLatin1String("navigation")) {
        p.setBrush(color);
        p.drawPolygon(QPolygon({QPoint(32, 4), QPoint(54, 58), QPoint(32, 46), QPoint(10, 58)}));
    } else if (name == QLatin1String("phone")) {
        QPainterPath handset;
        handset.moveTo(14, 8);
        handset.lineTo(24, 8);
        handset.lineTo(28, 20);
        handset.lineTo(21, 26);
        handset.cubicTo(25, 35, 29, 39, 38, 43);
        handset.lineTo(44, 36);
        handset.lineTo(56, 40);
        handset.lineTo(56, 50);
        handset.cubicTo(56, 54, 52, 57, 48, 56);
        handset.cubicTo(28, 52, 12, 36, 8, 16);
        handset.cubicTo(8, 12, 10, 8, 14, 8);
        p.setBrush(color);
        p.drawPath(handset);
    } else if (name == QLatin1String("check")) {
        p.setPen(QPen(color, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygon({QPoint(10, 34), QPoint(26, 50), QPoint(56, 16)}));
    } else if (name == QLatin1String("clear")) {
        // An eraser over a line.
        p.drawPolygon(QPolygon({QPoint(10, 40), QPoint(34, 16), QPoint(52, 34), QPoint(34, 52), QPoint(22, 52)}));
        p.drawLine(22, 28, 40, 46);
        p.drawLine(30, 56, 58, 56);
    } else if (name == QLatin1String("camera")) {
        p.drawRoundedRect(QRectF(6, 18, 52, 36), 6, 6);
        p.drawPolyline(QPolygon({QPoint(20, 18), QPoint(25, 10), QPoint(39, 10), QPoint(44, 18)}));
        p.drawEllipse(QPointF(32, 36), 10, 10);
    } else if (name == QLatin1String("delete")) {
        p.drawLine(10, 16, 54, 16);
        p.drawPolyline(QPolygon({QPoint(24, 16), QPoint(26, 8), QPoint(38, 8), QPoint(40, 16)}));
        p.drawPolyline(QPolygon({QPoint(16, 16), QPoint(19, 56), QPoint(45, 56), QPoint(48, 16)}));
        p.drawLine(28, 26, 28, 46);
        p.drawLine(36, 26, 36, 46);
    } else if (name == QLatin1String("refresh")) {
        // Leaves the first 60 degrees open at the upper right, and the filled arrowhead sits at
        // the arc's end there.
        p.drawArc(QRectF(10, 10, 44, 44), 60 * 16, 300 * 16);
        p.setBrush(color);
        p.drawPolygon(QPolygon({QPoint(44, 4), QPoint(50, 18), QPoint(36, 18)}));
    } else if (name == QLatin1String("update")) {
        // A clock with the arrow of a turn: work under way.
        p.drawArc(QRectF(8, 8, 48, 48), 90 * 16, 290 * 16);
        p.drawPolyline(QPolygon({QPoint(32, 18), QPoint(32, 33), QPoint(42, 40)}));
        p.setBrush(color);
        p.drawPolygon(QPolygon({QPoint(18, 4), QPoint(30, 10), QPoint(18, 16)}));
    } else if (name == QLatin1String("drop") || name == QLatin1String("water_damage")) {
        QPainterPath drop;
        drop.moveTo(32, 6);
        drop.cubicTo(44, 24, 50, 32, 50, 40);
        drop.cubicTo(50, 51, 42, 58, 32, 58);
        drop.cubicTo(22, 58, 14, 51, 14, 40);
        drop.cubicTo(14, 32, 20, 24, 32, 6);
        p.drawPath(drop);
        if (name == QLatin1String("water_damage")) p.drawLine(8, 56, 56, 56);
    } else if (name == QLatin1String("cancel")) {
        p.drawEllipse(QPointF(32, 32), 24, 24);
        p.drawLine(22, 22, 42, 42);
        p.drawLine(42, 22, 22, 42);
    } else if (name == QLatin1String("edit")) {
        // A pencil.
        p.drawPolygon(QPolygon({QPoint(14, 50), QPoint(16, 40), QPoint(44, 12), QPoint(52, 20), QPoint(24, 48)}));
        p.drawLine(38, 18, 46, 26);
        p.drawLine(10, 56, 54, 56);
    } else if (name == QLatin1String("code")) {
        p.drawPolyline(QPolygon({QPoint(22, 16), QPoint(8, 32), QPoint(22, 48)}));
        p.drawPolyline(QPolygon({QPoint(42, 16), QPoint(56, 32), QPoint(42, 48)}));
        p.drawLine(36, 12, 28, 52);
    } else if (name == QLatin1String("gauge")) {
        // The ellipse is centred at (32, 38), which is also where the needle starts and the height
        // of the base line; moving one means moving all three.
        p.drawArc(QRectF(8, 14, 48, 48), 0, 180 * 16);
        p.drawLine(32, 38, 46, 24);
        p.drawLine(8, 38, 56, 38);
    } else if (name == QLatin1String("my_location")) {
        p.drawEllipse(QPointF(32, 32), 17, 17);
        p.setBrush(color);
        p.drawEllipse(QPointF(32, 32), 7, 7);
        for (const QLine &tick : {QLine(32, 4, 32, 14), QLine(32, 50, 32, 60), QLine(4, 32, 14, 32), QLine(50, 32, 60, 32)})
            p.drawLine(tick);
    } else {
        // Documents and lists: a sheet with lines.
        p.drawRoundedRect(QRectF(14, 6, 36, 52), 4, 4);
        for (int y : {20, 30, 40}) p.drawLine(22, y, 42, y);
    }
    // The icon holds this one pixmap: QIcon scales it down for smaller sizes but does not enlarge
    // it past 64.
    return QIcon(pm);
}

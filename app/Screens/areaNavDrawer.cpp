/*
 * Puts the shared side menu on an area's screen: Home and the outbox entry are made in the
 * constructor, the area then adds its own, and finishEntries() closes the list. The outbox entry
 * and the red badge on the title bar's button both take their number from Outbox::pendingCount()
 * and redraw on Outbox::changed. The profile is read in the background, so Home looks at user_ at
 * the moment of the click.
 */
#include "Screens/areaNavDrawer.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appScreen.h"
#include "GlobalWidgets/appbars.h"
#include "Models/errors.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/GlobalScreen/OutboxScreen.h"

#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

void attachOutboxBadge(QToolButton *menu, Outbox *box) {
    auto *badge = new QLabel(menu);
    badge->setObjectName(QStringLiteral("outboxBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setStyleSheet(QStringLiteral("#outboxBadge { background: %1; color: white; border-radius: 9px; %2 }")
                             .arg(redLogo.name(), TextStyle{Qt::white, 11, 700}.css()));
    // Read once, before show() first changes it: taken inside the lambda, the name would gain
    // another count at each change.
    const QString name = menu->accessibleName();
    auto show = [menu, badge, box, name] {
        const int n = box->pendingCount();
        badge->setText(n > 99 ? QStringLiteral("99+") : QString::number(n));
        badge->adjustSize();
        // Six pixels of side room, but at least 18 in all: a text 8 wide gives 18, one 20 wide
        // gives 26.
        const int w = std::max(18, badge->width() + 6);
        badge->setGeometry(menu->width() - w - 2, 2, w, 18);
        badge->setVisible(n > 0);
        menu->setAccessibleName(n > 0 ? name + QStringLiteral(", %1 da inviare").arg(n) : name);
    };
    show();
    // The badge is the connection's context and a child of the menu button, so the lambda stops
    // being called once they are gone.
    QObject::connect(box, &Outbox::changed, badge, show);
}

AreaNavDrawer::AreaNavDrawer(AppScreen *screen, const AppContext &context, HomeFactory areaHome)
    : NavDrawer(screen, context), areaHome_(std::move(areaHome)) {
    screen->setDrawer(this);
    // The drawer itself starts its entries 80 below its top.
    QPushButton *home = addEntry(QStringLiteral("Home"), symbolIcon(QStringLiteral("home")));
    connect(home, &QPushButton::clicked, this, [this] {
        Navigator *nav = Navigator::of(parentWidget());
        if (!nav) return;
        // An administrator who came in through an area goes back to the administrator home.
        QWidget *next = user_.is_superuser ? static_cast<QWidget *>(new AdminHomeScreen(this->context()))
                                           : areaHome_(this->context());
        nav->pushAndRemoveAll(next, createRouteBTT());
    });
    // The field work still on this computer, counted while the drawer lives.
    QPushButton *outbox = addEntry(outboxEntryText(0), symbolIcon(QStringLiteral("upload")));
    outbox->setObjectName(QStringLiteral("daInviare"));
    Outbox *box = context.outbox.get();
    auto count = [outbox, box] {
        const int n = box->pendingCount();
        outbox->setText(outboxEntryText(n));
        outbox->setAccessibleName(n > 0 ? QStringLiteral("Da inviare, %1 in attesa").arg(n) : QStringLiteral("Da inviare"));
    };
    // Run once by hand, since changed reports only what happens later and work may be waiting
    // already.
    count();
    connect(box, &Outbox::changed, outbox, count);
    // The menu button of the screen's title bar carries the count too, so waiting work is seen
    // without opening the drawer. The title bar is made after the drawer, by the screen.
    QTimer::singleShot(0, this, [this, box] {
        // Looked up when the timer fires, after the screen's constructor has had its turn to make
        // the title bar.
        auto *owner = qobject_cast<AppScreen *>(parentWidget());
        if (!owner || !owner->appbar()) return;
        if (auto *menu = owner->appbar()->findChild<QToolButton *>(QStringLiteral("menu"))) attachOutboxBadge(menu, box);
    });
    connect(outbox, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(parentWidget())) nav->open(new OutboxScreen(this->context()));
    });
    loadUser();
}

void AreaNavDrawer::finishEntries(int blanks) {
    for (int i = 0; i < blanks; ++i) addBlank();
    addSignOutAndInfo();
    finish();
}

// The constructor starts this without waiting. A failed read is logged, leaves user_ as it was and
// emits nothing, so a listener cannot count on userLoaded.
QCoro::Task<void> AreaNavDrawer::loadUser() {
    QPointer<AreaNavDrawer> self(this);
    User user;
    try {
        user = co_await userModel::fetchUserdata();
    } catch (const std::exception &e) {
        logError(e);
        co_return;
    }
    // The drawer may be gone after the wait, which is why the answer sits in a local until this
    // check.
    if (!self) co_return;
    user_ = user;
    emit userLoaded();
}

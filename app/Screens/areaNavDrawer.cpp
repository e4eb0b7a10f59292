#include "Screens/areaNavDrawer.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/errors.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/GlobalScreen/OutboxScreen.h"

#include <QPointer>
#include <QPushButton>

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
    count();
    connect(box, &Outbox::changed, outbox, count);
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

QCoro::Task<void> AreaNavDrawer::loadUser() {
    QPointer<AreaNavDrawer> self(this);
    User user;
    try {
        user = co_await userModel::fetchUserdata();
    } catch (const std::exception &e) {
        logError(e);
        co_return;
    }
    if (!self) co_return;
    user_ = user;
    emit userLoaded();
}

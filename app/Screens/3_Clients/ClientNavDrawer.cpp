/*
 * Builds the customer's side menu and turns its button presses into navigation. Entries go through
 * addScreenEntry, whose click handler asks the version gate where required and then runs the
 * entry's own function. That function usually hands a new screen to openScreen, while "Home"
 * replaces the route through goHome. The cart entry is a button with a label laid over it,
 * rewritten from the shared cart whenever the drawer is shown. A coroutine reads the stored
 * profile at construction and again before the documentation opens, and the result decides which
 * home screen is built.
 */
#include "Screens/3_Clients/ClientNavDrawer.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/errors.h"
#include "Models/orderModel.h"
#include "Screens/3_Clients/Account/AccountScreenWindows.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/3_Clients/Documents/DDTListScreen.h"
#include "Screens/3_Clients/Documents/ProductsDocsListWindows.h"
#include "Screens/3_Clients/Invoice/InvoiceListScreen.h"
#include "Screens/3_Clients/LoanToUse/LoanListScreen.h"
#include "Screens/3_Clients/Order/OrderListScreen.h"
#include "Screens/3_Clients/Order/ProcessBillWindows.h"
#include "Screens/homeScreens.h"
#include "Services/versionAppServiceWindows.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// Where a QPushButton with a left-aligned 28 px icon and 20 px padding starts its text, so the
// cart's two-coloured text lines up with the other entries.
constexpr int kEntryTextIndent = 20 + 28 + 4;

}  // namespace

ClientNavDrawer::ClientNavDrawer(AppScreen *screen, const AppContext &context, VersionGate *gate)
    : NavDrawer(screen, context), gate_(gate ? gate : new VersionGate(screen)) {
    screen->setDrawer(this);

    addScreenEntry(QStringLiteral("Home"), QStringLiteral("home"), false, [this] { goHome(); });
    // The context is captured by value because the click comes after the constructor's reference
    // parameter may have ended.
    addScreenEntry(QStringLiteral("Ordini"), QStringLiteral("orders"), false,
                   [this, context] { openScreen(new OrderListScreen(context)); });
    addScreenEntry(QStringLiteral("DDT"), QStringLiteral("truck"), true, [this] { openScreen(new DDTListScreen); });
    addScreenEntry(QStringLiteral("Fatture"), QStringLiteral("invoice"), true,
                   [this] { openScreen(new InvoiceListScreen); });
    addScreenEntry(QStringLiteral("Documentazione"), QStringLiteral("documents"), true,
                   [this] { openDocumentation(); });
    addScreenEntry(QStringLiteral("Parco installato"), QStringLiteral("loan"), false,
                   [this] { openScreen(new LoanListScreen); });

    QPushButton *cart = addScreenEntry(QStringLiteral("Carrello"), QStringLiteral("cart"), false,
                                       [this, context] { openScreen(new ProcessBillWindows(context, context.cart)); });
    // A button cannot colour part of its text, so a rich-text label stands in for it.
    cart->setText(QString());
    auto *cartRow = new QHBoxLayout(cart);
    cartRow->setContentsMargins(kEntryTextIndent, 0, 0, 0);
    cartLabel_ = new QLabel(cart);
    cartLabel_->setObjectName(QStringLiteral("cartText"));
    cartLabel_->setTextFormat(Qt::RichText);
    // Lets presses pass through the label to the button beneath, which owns the click handler.
    cartLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    cartLabel_->setStyleSheet(
        QStringLiteral("QLabel { %1 background: transparent; } QLabel:disabled { color: #C8C8C8; }")
            .arg(TEXTSTYLE_NAVBAR_GREY.css()));
    cartRow->addWidget(cartLabel_);
    cartText_ = QStringLiteral("Carrello");
    cartLabel_->setText(cartText_);

    addScreenEntry(QStringLiteral("Account"), QStringLiteral("account"), false,
                   [this] { openScreen(new AccountScreenWindows); });
    addBlank();
    addSignOutAndInfo();
    finish();

    // Comes last because the coroutine starts running at once and may reach userArrived before the
    // constructor returns; the dropped task still runs to its end.
    readUser();
}

QPushButton *ClientNavDrawer::addScreenEntry(const QString &text, const QString &icon, bool versionGated,
                                             std::function<void()> open) {
    QPushButton *b = addEntry(text, symbolIcon(icon));
    // The gate is asked at the moment of the click, not when the menu is built, so a gated entry
    // follows the gate's latest answer.
    connect(b, &QPushButton::clicked, this, [this, versionGated, open = std::move(open)] {
        if (versionGated && !gate_->allows()) return;
        open();
    });
    return b;
}

// Keeps two forms of one text: with a line count of 2, cartText_ is "Carrello +2" while the label
// holds the same words with the " +2" in a coloured span.
void ClientNavDrawer::refreshCartEntry() {
    const int lines = context().cart->lineCount();
    if (lines == 0) {
        cartText_ = QStringLiteral("Carrello");
        cartLabel_->setText(cartText_);
    } else {
        cartText_ = QStringLiteral("Carrello +%1").arg(lines);
        cartLabel_->setText(
            QStringLiteral("Carrello<span style=\"color: %1;\"> +%2</span>").arg(redLogo.name()).arg(lines));
    }
    // The button's own text is empty, so screen readers need the name set here.
    if (QWidget *entryButton = cartLabel_->parentWidget()) entryButton->setAccessibleName(cartText_);
}

void ClientNavDrawer::showEvent(QShowEvent *event) {
    refreshCartEntry();
    NavDrawer::showEvent(event);
}

// A failed read still ends in userRead_ and userArrived, with a default User, so waiting code is
// always released unless the drawer is gone.
QCoro::Task<void> ClientNavDrawer::readUser() {
    QPointer<ClientNavDrawer> self(this);
    User user;
    try {
        user = co_await userModel::fetchUserFromPref();
    } catch (const std::exception &e) {
        // Without a readable profile "Home" leads to the customer home, the safe default.
        logError(e);
    }
    // The drawer may have been destroyed during the wait; members are touched only after this
    // check.
    if (!self) co_return;
    user_ = user;
    userRead_ = true;
    emit userArrived();
}

// Takes over screen: it goes to the navigator, or is deleted here when there is none.
void ClientNavDrawer::openScreen(QWidget *screen) {
    Navigator *nav = Navigator::of(parentWidget());
    if (!nav) {
        delete screen;
        return;
    }
    nav->open(screen);
}

// The documentation screen is opened only after the stored profile has been read once more, so
// it always works for the user signed in now.
void ClientNavDrawer::openDocumentation() {
    // readUser settles every error itself, so QCoro's own binding to the drawer is enough here.
    QCoro::connect(readUser(), this, [this] { openScreen(new ProductsDocsListWindows); });
}

void ClientNavDrawer::goHome() {
    Navigator *nav = Navigator::of(parentWidget());
    if (!nav) return;
    // Until readUser has finished, user_ is still a default User and the choice rests on that. The
    // cast gives both branches a common pointer type.
    QWidget *home = user_.is_superuser ? static_cast<QWidget *>(new AdminHomeScreen(context()))
                                       : new ClientHomeScreenWindows(context());
    nav->pushAndRemoveAll(home, createRouteBTT());
}

/*
 * Puts two large tiles on the screen and turns a click on either into a prepared order. Both
 * clicks run choose, which waits for the stored customer, copies three of its fields into the cart
 * shared through context_, and only then builds and opens the next screen. The tiles differ solely
 * in which screen that is.
 */
#include "Screens/3_Clients/Order/SelectOrderScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/anagraModel.h"
#include "Models/errors.h"
#include "Models/orderModel.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *tile(const QString &text, const QString &name, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // With auto default on, Enter presses the focused tile, as Space does.
    b->setAutoDefault(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumSize(240, 220);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The multi-argument arg fills %1 to %4 in one pass, so a percent sign inside the inserted CSS
    // is not substituted again. The pressed rule stands last to win over hover, which also matches
    // during a press.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 18px; %2 }"
                                    "QPushButton:hover, QPushButton:focus { background: %3; }"
                                    "QPushButton:pressed { background: %4; }")
                         .arg(greyLogo.name(), TextStyle{whiteText, 26, 700}.css(), greyLogo.darker(112).name(),
                              greyLogo.darker(125).name()));
    return b;
}

}  // namespace

SelectOrderScreen::SelectOrderScreen(const AppContext &context, QWidget *parent)
    : AppScreen(parent), context_(context) {
    setObjectName(QStringLiteral("SelectOrderScreen"));
    setTitle(QStringLiteral("Nuovo Ordine"));
    QVBoxLayout *col = body();
    col->setContentsMargins(48, 32, 48, 24);
    auto *row = new QHBoxLayout;
    row->setSpacing(32);
    catalogue_ = tile(QStringLiteral("Catalogo\ncompleto"), QStringLiteral("fullCatalogue"), this);
    recurring_ = tile(QStringLiteral("Storico\nprodotti\nacquistati"), QStringLiteral("recurringProducts"), this);
    row->addWidget(catalogue_);
    row->addWidget(recurring_);
    col->addLayout(row, 1);
    col->addSpacing(24);
    col->addWidget(assetImage(QStringLiteral("assets/images/logo_rectangular.png"), 220, this), 0, Qt::AlignHCenter);
    // The task choose returns is dropped here; the coroutine still runs on by itself.
    connect(catalogue_, &QPushButton::clicked, this, [this] { choose(Choice::All); });
    connect(recurring_, &QPushButton::clicked, this, [this] { choose(Choice::Recurring); });
    setFocusProxy(catalogue_);
}

QCoro::Task<void> SelectOrderScreen::choose(Choice choice) {
    // The screen can be destroyed while the read is pending, so self must be tested before any
    // member is touched.
    QPointer<SelectOrderScreen> self(this);
    const std::optional<Anagra> stored = co_await anagraModel::readStoredAnagra();
    // An unreadable stored customer would put the order on the wrong account.
    if (!self || !stored) co_return;
    const Anagra &customer = *stored;
    // The reference writes through to the shared cart, which must exist. Its other fields, lines
    // included, are left as they are.
    Order &cart = *context_.cart;
    cart.conto = customer.conto;
    cart.tipobf = customer.tipoBF;
    cart.codpaga = customer.codPaga;
    Navigator *nav = Navigator::of(this);
    if (!nav) co_return;
    // The navigator is checked first, so no screen is created that nobody would open. The cast
    // gives both branches one pointer type.
    QWidget *next =
        choice == Choice::All ? new AllArticoScreen(context_) : static_cast<QWidget *>(new ArticoScreen(context_));
    nav->open(next, createRouteBTT());
}

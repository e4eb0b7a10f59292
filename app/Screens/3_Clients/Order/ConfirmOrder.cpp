/*
 * Shows the number of a sent order and leads back to the customer home. The number is fixed at
 * construction; the button calls backHome(), which resets the cart shared through the context
 * before opening a new home screen.
 */
#include "Screens/3_Clients/Order/ConfirmOrder.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/Overlay.h"
#include "Models/orderModel.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "constants.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ConfirmOrder::ConfirmOrder(const AppContext &context, QString orderNumber, QWidget *parent)
    : AppScreen(parent), context_(context), number_(std::move(orderNumber)) {
    setObjectName(QStringLiteral("ConfirmOrder"));
    auto *refresh = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    // Nothing is asked of the server here: the button merely repaints the screen.
    connect(refresh, &QToolButton::clicked, this, [this] { update(); });
    // The order is sent: there is no step to go back to, so the leading place stays empty.
    auto *leading = new QLabel(QString());
    leading->setFixedWidth(40);
    setAppbar(new MainAppbar(leading, appbarTitle(QStringLiteral("Conferma ordine")), {refresh}, this));

    QVBoxLayout *col = body();
    col->setSpacing(16);
    col->addStretch();
    auto *sent = styledLabel(QStringLiteral("Ordine inviato correttamente n."), txtBlack18, this);
    sent->setObjectName(QStringLiteral("sent"));
    col->addWidget(sent, 0, Qt::AlignHCenter);
    numberLabel_ = styledLabel(number_, txtBlack22Bold, this);
    numberLabel_->setObjectName(QStringLiteral("orderNumber"));
    numberLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(numberLabel_, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    home_ = greyButton(QStringLiteral("Torna alla home"), this);
    home_->setObjectName(QStringLiteral("backHome"));
    // Lets Enter press the button when it has the focus, which outside a dialog a push button does
    // not do by default. The focus proxy below sends the screen's focus to it.
    home_->setAutoDefault(true);
    home_->setMinimumSize(260, 48);
    col->addWidget(home_, 0, Qt::AlignHCenter);
    col->addStretch();
    connect(home_, &QPushButton::clicked, this, &ConfirmOrder::backHome);
    setFocusProxy(home_);
}

// The cart is reset first, so the new home screen is built on an empty order. Without a navigator
// the cart is still reset and the screen stays.
void ConfirmOrder::backHome() {
    context_.cart->resetOrder();
    if (Navigator *nav = Navigator::of(this))
        nav->pushAndRemoveAll(new ClientHomeScreenWindows(context_), createRouteBTT());
}

/*
 * Sets up the shared account form in two columns and adds a button that opens the customer
 * registry. The button starts hidden, and profileDrawn() shows or hides it according to the drawn
 * user. After the registry closes the form is redrawn, so that it reflects the customer now in
 * force.
 */
#include "Screens/2_Admin/AdminAccountScreenWindows.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/Overlay.h"
#include "Screens/2_Admin/AnagraListScreen.h"
#include "constants.h"

#include <QPointer>
#include <QPushButton>

AdminAccountScreenWindows::AdminAccountScreenWindows(QWidget *parent)
    : AccountForm(
          [] {
              Layout l;
              l.title = QStringLiteral("Gestione Account Admin");
              l.vatLabel = QStringLiteral("P. Iva/Cod. fiscale/COE");
              l.columns = {{QStringLiteral("Username"), QStringLiteral("Nome"), QStringLiteral("Cognome"),
                            QStringLiteral("Ragione sociale"), QStringLiteral("P. Iva/Cod. fiscale/COE"),
                            QStringLiteral("Email"), QStringLiteral("Telefono")},
                           {QStringLiteral("Indirizzo"), QStringLiteral("Città"), QStringLiteral("CAP"),
                            QStringLiteral("Agente")}};
              l.saveSize = {250, 50};
              l.saveColumn = 1;
              return l;
          }(),
          parent) {
    setObjectName(QStringLiteral("AdminAccountScreenWindows"));
    changeCustomer_ = redButton(QStringLiteral("Cambia ragione sociale"));
    changeCustomer_->setObjectName(QStringLiteral("changeCustomer"));
    changeCustomer_->setFixedSize(250, 50);
    changeCustomer_->setAutoDefault(true);
    addToColumn(1, changeCustomer_);
    // Only a superuser may act for another customer; the button shows once the profile says so.
    changeCustomer_->hide();
    connect(changeCustomer_, &QPushButton::clicked, this, [this] { changeCustomer(); });
    // Called from this constructor, once the button exists: profileDrawn() uses changeCustomer_,
    // and a virtual call made from the base constructor would not reach the override.
    start();
}

void AdminAccountScreenWindows::profileDrawn(const User &user) { changeCustomer_->setVisible(user.is_superuser); }

QCoro::Task<void> AdminAccountScreenWindows::changeCustomer() {
    QPointer<AdminAccountScreenWindows> self(this);
    Navigator *nav = Navigator::of(this);
    // Without a navigator there is nowhere to push, and no registry is created.
    if (!nav) co_return;
    co_await nav->push(new AnagraListScreen, createRouteBTT());
    // The wait lasts as long as the registry is open, and this screen may be gone by its end.
    if (self) redraw();
}

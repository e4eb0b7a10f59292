/*
 * Adds account deletion to the shared account form. A link under the fields opens a confirmation
 * dialog, whose confirm button starts confirmDelete(): it deletes the account, signs out only if
 * that worked, then reports through a message and the deletionAnswered signal. The dialog and the
 * screen can each disappear during the waits, so both are held through QPointer, and deleting_
 * lets one deletion run at a time.
 */
#include "Screens/2_Admin/AccountScreen.h"

#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/customDialogs.h"
#include "Models/errors.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The base class needs the layout before this body runs, so a lambda called on the spot fills it
// in. All the labels go into a single column, number 0, where the delete link is added as well.
AccountScreen::AccountScreen(QWidget *parent)
    : AccountForm(
          [] {
              Layout l;
              l.title = QStringLiteral("Gestione Account");
              l.columns = {{QStringLiteral("Username"), QStringLiteral("Nome"), QStringLiteral("Cognome"),
                            QStringLiteral("Ragione sociale"), QStringLiteral("P. Iva/Cod. fiscale"),
                            QStringLiteral("Email"), QStringLiteral("Telefono"), QStringLiteral("Indirizzo"),
                            QStringLiteral("Città"), QStringLiteral("CAP"), QStringLiteral("Agente")}};
              l.saveSize = {170, 50};
              return l;
          }(),
          parent) {
    setObjectName(QStringLiteral("AccountScreen"));
    delete_ = textButton(QStringLiteral("Elimina account"), TextStyle{greyLogo, 17, 600});
    delete_->setObjectName(QStringLiteral("deleteAccount"));
    QFont f = delete_->font();
    f.setUnderline(true);
    delete_->setFont(f);
    delete_->setAutoDefault(true);
    addToColumn(0, delete_, Qt::AlignLeft);
    connect(delete_, &QPushButton::clicked, this, [this] { askDelete(); });
    start();
}

namespace {

// Rounded card: title, question, a reason field (kept on the device only) and two actions. It
// stays open while a deletion is refused, so the user can try again or close it.
class DeleteAccountDialog : public Overlay {
public:
    explicit DeleteAccountDialog(QWidget *context) : Overlay(context, true) {
        setObjectName(QStringLiteral("DeleteAccountDialog"));
        card()->setFixedHeight(250);
        card()->setMinimumWidth(420);
        card()->setStyleSheet(QStringLiteral("#overlayCard { background: white; border-radius: 20px; }"));
        cardLayout()->addWidget(styledLabel(QStringLiteral("Cancella account"), txtBlack20Bold, card()));
        cardLayout()->addWidget(styledLabel(QStringLiteral("Vuoi veramente eliminare l'account?"), txtBlack17, card()));
        reason = new QLineEdit(card());
        reason->setObjectName(QStringLiteral("reason"));
        reason->setPlaceholderText(QStringLiteral("motivazione.."));
        reason->setAccessibleName(QStringLiteral("Motivazione"));
        cardLayout()->addWidget(reason);
        auto *row = new QHBoxLayout;
        close = textButton(QStringLiteral("chiudi"), BTN_TEXT_BLUE_STYLE, card());
        close->setObjectName(QStringLiteral("close"));
        confirm = textButton(QStringLiteral("Elimina"), BTN_TEXT_RED_STYLE, card());
        confirm->setObjectName(QStringLiteral("confirm"));
        for (QPushButton *b : {close, confirm}) b->setAutoDefault(true);
        row->addStretch();
        row->addWidget(close);
        row->addWidget(confirm);
        actionsLayout()->addLayout(row);
    }
    // Public so that askDelete() can connect the buttons. All three belong to the card and go with
    // it.
    QLineEdit *reason;
    QPushButton *close;
    QPushButton *confirm;
};

}  // namespace

// Both lambdas hold the plain pointer: a click comes from a button inside the dialog, so the
// dialog still exists at that moment. confirmDelete() takes a QPointer instead, because it runs on
// long after the click.
QCoro::Task<void> AccountScreen::askDelete() {
    auto *dialog = new DeleteAccountDialog(this);
    connect(dialog->close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(); });
    connect(dialog->confirm, &QPushButton::clicked, this, [this, dialog] { confirmDelete(dialog); });
    co_await dialog->exec();
}

QCoro::Task<void> AccountScreen::confirmDelete(QPointer<Overlay> dialog) {
    // A press while a deletion is under way is ignored rather than sent twice.
    if (deleting_) co_return;
    QPointer<AccountScreen> self(this);
    deleting_ = true;
    bool deleted = false;
    try {
        // An exception leaves deleted at false and is handled like a refusal.
        deleted = co_await userModel::deleteUserData();
    } catch (const std::exception &e) {
        logError(e);
    }
    bool signedOut = false;
    // The sign-out comes before the check on the screen, so it still follows a successful deletion
    // when the page has been closed during the wait.
    if (deleted) {
        try {
            signedOut = co_await userModel::logout();
        } catch (const std::exception &e) {
            logError(e);
        }
    }
    // Members may be touched only after this check, the flag included.
    if (!self) co_return;
    deleting_ = false;
    // A refused deletion leaves the dialog open and says nothing.
    if (!deleted) co_return;
    if (signedOut) {
        // Null when the user has closed the dialog while the request was running.
        if (dialog) dialog->finish();
        CustomSnackBar::show(this, QStringLiteral("Uscita effettuata"), 2000);
    } else {
        CustomSnackBar::show(this, QStringLiteral("Qualcosa non va.."), 2000);
    }
    // Comes last because a receiver may close this screen. It is not reached after a refused
    // deletion.
    emit deletionAnswered(signedOut);
}

/*
 * Sets up the shared account form as two columns with its own sizes, then starts the requests that
 * fill it.
 */
#include "Screens/3_Clients/Account/AccountScreenWindows.h"

AccountScreenWindows::AccountScreenWindows(QWidget *parent)
    : AccountForm(
          [] {
              Layout l;
              l.title = QStringLiteral("Gestione Account");
              l.pictureSize = 130;
              l.underlineBusiness = false;
              l.pencilBadge = true;
              // The labels are also the keys for filling and saving: a changed spelling leaves
              // that field empty.
              l.columns = {{QStringLiteral("Username"), QStringLiteral("Nome"), QStringLiteral("Cognome"),
                            QStringLiteral("Ragione sociale")},
                           {QStringLiteral("P. Iva/Cod. fiscale"), QStringLiteral("Email"), QStringLiteral("Telefono"),
                            QStringLiteral("Indirizzo"), QStringLiteral("Città"), QStringLiteral("CAP"),
                            QStringLiteral("Agente")}};
              // Half the width on the left, 40 % on the right.
              l.columnStretch = {5, 4};
              l.trailingStretch = 1;
              l.saveSize = {220, 50};
              // Counted from 0, so the right column; an index without a column would leave the
              // base's save button null.
              l.saveColumn = 1;
              return l;
          }(),
          parent) {
    setObjectName(QStringLiteral("AccountScreenWindows"));
    start();
}

/*
 * Writes failures to Qt's warning output as one unquoted line and picks the sentence for a request
 * without an answer: a refused certificate has its own, every other kind shares the unreachable
 * text.
 */
#include "Models/errors.h"

#include <QDebug>

void logError(const QString &what) { qWarning().noquote().nospace() << "ERRORE " << what; }

void logError(const std::exception &e) { logError(QString::fromUtf8(e.what())); }

const QString kServerUnreachableText =
    QStringLiteral("Impossibile contattare il server. Controlla la connessione e riprova.");
const QString kServerIdentityRefusedText =
    QStringLiteral("Impossibile verificare l'identità del server: nessun dato è stato inviato.");

QString noAnswerText(const NetworkError &error) {
    return error.kind() == NetworkError::Kind::Tls ? kServerIdentityRefusedText : kServerUnreachableText;
}

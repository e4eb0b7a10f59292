/*
 * Both overloads write one warning line; exception text is decoded as UTF-8.
 */
#include "Models/errors.h"

#include <QDebug>

void logError(const QString &what) { qWarning().noquote().nospace() << "ERRORE " << what; }

void logError(const std::exception &e) { logError(QString::fromUtf8(e.what())); }

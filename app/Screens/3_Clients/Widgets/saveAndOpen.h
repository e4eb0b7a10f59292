// Saving a product document into the downloads folder and opening it with the application the
// system has for it, with the notices the customer screens show for it.
#pragma once

#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

// Does nothing without a session. Otherwise shows "Download in corso.." once the file is stored,
// or "Errore durante il download" (and logs why) when fetching or storing fails; a stored file
// that no program opens is reported as stored, with where it is. When
// context goes away meanwhile the file is still stored and opened; only the notices are skipped.
// A file that is not a document or picture is stored but not opened; the notice says where it is.
APP_EXPORT QCoro::Task<void> saveAndOpenDocument(QWidget *context, QString link, QString fileName);

// The notice for a stored file that is not opened because of its type.
APP_EXPORT QString savedNotOpenedNotice(const QString &path);
// The notice for a stored file that no program on the computer would open.
APP_EXPORT QString savedNoProgramNotice(const QString &path);

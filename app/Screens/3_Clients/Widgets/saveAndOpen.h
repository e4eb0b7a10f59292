// Saving a product document into the downloads folder and opening it with the application the
// system has for it, with the notices the customer screens show for it.
#pragma once

#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

// Does nothing without a session. Otherwise shows "Download in corso.." once the file is stored,
// or "Errore durante il download" (and logs why) when fetching, storing or opening fails. When
// context goes away meanwhile the file is still stored and opened; only the notices are skipped.
APP_EXPORT QCoro::Task<void> saveAndOpenDocument(QWidget *context, QString link, QString fileName);

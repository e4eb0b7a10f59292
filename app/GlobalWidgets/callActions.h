// The "Azioni" dialog of a stop or a service call: call the sales agent or the customer. A
// button without a number is shown disabled, so the driver or technician sees who cannot be
// called instead of missing the button.
#pragma once

#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

class QWidget;

// A "tel" address with the number as its path: blanks, "#" and "?" are encoded, so a number as
// the office typed it cannot turn into another address.
APP_EXPORT QUrl telephoneUrl(const QString &number);

// Closes with a click outside it.
APP_EXPORT QCoro::Task<void> openCallActions(QWidget *context, QString agentNumber, QString customerNumber);

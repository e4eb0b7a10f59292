// The desktop version check: the server's current version, the gate that keeps the customer
// area closed to an outdated client, and the dialog that offers the installer.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/Overlay.h"
#include "Platform/platform.h"
#include "Services/versionAppRequests.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class APP_EXPORT UpdateDialog : public Overlay {
    Q_OBJECT
public:
    UpdateDialog(QWidget *context, const QString &serverVersion);
    // The last failure of "Aggiorna ora" ("Could not launch ..."), empty when none.
    QString lastError() const { return lastError_; }

private:
    QString lastError_;
};

// Kept by a screen that guards entries: fetches the server version when the screen opens and
// decides, per entry, whether it opens or the update dialog shows instead.
class APP_EXPORT VersionGate : public QObject {
    Q_OBJECT
public:
    explicit VersionGate(QWidget *screen);
    const QString &serverVersion() const { return serverVersion_; }
    const PackageInfo &packageInfo() const { return info_; }
    bool answered() const { return answered_; }
    // True when the versions match exactly; otherwise opens the update dialog and returns false.
    bool allows();

signals:
    void versionArrived(const QString &serverVersion);

private:
    void load();
    QPointer<QWidget> screen_;
    QString serverVersion_;
    PackageInfo info_;
    bool answered_ = false;
};

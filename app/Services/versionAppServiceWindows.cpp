/*
 * Fetches the server's version once, when a gate is built, and compares it with the installed one
 * at each call of allows(). The fetch is asynchronous, so until its outcome arrives allows()
 * refuses and shows the update dialog, whose button passes the installer's address to the URL
 * opener.
 */
#include "Services/versionAppServiceWindows.h"

#include "GlobalWidgets/wrappedLabel.h"
#include "Models/errors.h"
#include "Services/applyTo.h"

#include "constants.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UpdateDialog::UpdateDialog(QWidget *context, const QString &serverVersion) : Overlay(context, true) {
    setObjectName(QStringLiteral("UpdateDialog"));
    auto *title = styledLabel(QStringLiteral("Nuova versione disponibile ") + serverVersion, txtBlack20Bold, card());
    title->setObjectName(QStringLiteral("title"));
    auto *text =
        new WrappedLabel(QStringLiteral("Scarica ora la nuova versione per continuare ad utilizzare l'applicazione"),
                         txtBlack18, 520, card());
    auto *update = textButton(QStringLiteral("Aggiorna ora"), TextStyle{redLogo, 18, 700}, card());
    update->setObjectName(QStringLiteral("update"));
    cardLayout()->addWidget(title);
    cardLayout()->addWidget(text);
    actionsLayout()->addWidget(update, 0, Qt::AlignHCenter);
    connect(update, &QPushButton::clicked, this, [this] {
        const QUrl link = versionAppServiceWindows::installerUrl();
        UrlOpener &opener = urlOpener();
        // The browser downloads the installer; the application neither downloads nor runs it.
        if (!opener.canLaunch(link) || !opener.launch(link)) {
            // Reached when the opener cannot take the link, in which case launch() is not tried,
            // or when launch() fails.
            lastError_ = QStringLiteral("Could not launch ") + link.toString();
            logError(lastError_);
        }
    });
}

VersionGate::VersionGate(QWidget *screen) : QObject(screen), screen_(screen), info_(PackageInfo::unknown()) { load(); }

void VersionGate::load() {
    info_ = readPackageInfo();
    // On a failure the gate stays closed until the screen is opened again with the server reachable.
    applyTo(this, versionAppServiceWindows::fetchUpdateVersionApp(), [this](Outcome<QString> version) {
        // An outcome without a value becomes an empty string; answered_ is set all the same, so it
        // means the fetch has ended, not that a version came.
        serverVersion_ = version.value.value_or(QString());
        answered_ = true;
        emit versionArrived(serverVersion_);
    });
}

bool VersionGate::allows() {
    // Plain equality with no ordering: an installed 1.2.0 is refused for a server's 1.1.9 as well
    // as for 1.3.0.
    if (serverVersion_ == info_.version && answered_) return true;
    if (screen_) (new UpdateDialog(screen_, serverVersion_))->open();
    return false;
}

#include "Screens/3_Clients/Widgets/saveAndOpen.h"

#include "GlobalWidgets/customDialogs.h"
#include "Models/errors.h"
#include "Models/userModel.h"
#include "Platform/fileSaver.h"
#include "Platform/platform.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

QCoro::Task<void> saveAndOpenDocument(QWidget *context, QString link, QString fileName) {
    QPointer<QWidget> self(context);
    Token token;
    try {
        token = co_await userModel::refreshToken();
    } catch (const std::exception &e) {
        logError(e);
    }
    if (token.access.isEmpty()) co_return;
    const HeaderList headers{{QByteArrayLiteral("authorization"), "Bearer " + token.access.toUtf8()}};
    QString path;
    QString failure;
    try {
        path = co_await saveDocument(link, fileName, headers);
    } catch (const std::exception &e) {
        failure = QString::fromStdString(e.what());
    }
    // The file is the user's even when the screen has gone meanwhile: it is still opened, and a
    // failure still logged; only the notices need the screen.
    if (failure.isEmpty()) {
        if (self) CustomSnackBar::show(self, QStringLiteral("Download in corso.."), 2000);
        if (!path.isEmpty()) {
            const QUrl url = QUrl::fromLocalFile(path);
            if (!QFileInfo::exists(path)) {
                failure = url.toString() + QStringLiteral(" does not exist!");
            } else if (!isSafeToOpen(path)) {
                qInfo().noquote() << QStringLiteral("Saved without opening (not a document type): ") + path;
                if (self) CustomSnackBar::show(self, savedNotOpenedNotice(path), 4000);
            } else if (!urlOpener().launch(url)) {
                // Saved is saved: the customer learns where, and apart from that that no program
                // took it, not that the download failed.
                logError(QStringLiteral("Could not launch ") + url.toString());
                if (self) CustomSnackBar::show(self, savedNoProgramNotice(path), 4000);
            }
        }
    }
    if (!failure.isEmpty()) {
        logError(failure);
        if (self) CustomSnackBar::show(self, QStringLiteral("Errore durante il download"), 2000);
    }
}

QString savedNoProgramNotice(const QString &path) {
    return QStringLiteral("File salvato in %1\nNessun programma disponibile per aprirlo.")
        .arg(QDir::toNativeSeparators(path));
}

QString savedNotOpenedNotice(const QString &path) {
    return QStringLiteral("File salvato in %1 (non aperto: non è un documento)").arg(QDir::toNativeSeparators(path));
}

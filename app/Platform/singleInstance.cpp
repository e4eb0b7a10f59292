#include "Platform/singleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {

// The running client's address, one per data folder.
QString serverName(const QString &folder) {
    const QByteArray path = QFileInfo(folder).absoluteFilePath().toUtf8();
    return QStringLiteral("fieldora.client-") +
           QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(24));
}

const QByteArray kRaise = QByteArrayLiteral("mostra\n");
const QByteArray kShown = QByteArrayLiteral("ok\n");

}  // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::alreadyOpenText() {
    return QStringLiteral("Fieldora è già aperto su questo computer: continua nella finestra già aperta.");
}

bool SingleInstance::claim(const QString &folder) {
    QDir().mkpath(folder);
    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("fieldora.lock")));
    // Never stale while its holder runs, however long; taken over at once when the holder is gone.
    lock_->setStaleLockTime(0);
    const QString name = serverName(folder);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        QLocalSocket other;
        other.connectToServer(name);
        // A short wait on a running process of our own that answers at once; without an answer
        // the caller still says the client is open.
        if (other.waitForConnected(2000) && other.write(kRaise) == kRaise.size() && other.waitForBytesWritten(2000)) {
            while (!other.canReadLine() && other.waitForReadyRead(2000)) {}
            othersAnswered_ = other.canReadLine() && other.readLine() == kShown;
        }
        return false;
    }
    // An address a killed client left behind is ours now.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) return true;  // still the only client; only the bringing forward is lost
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *asking = server_->nextPendingConnection()) {
            connect(asking, &QLocalSocket::disconnected, asking, &QObject::deleteLater);
            connect(asking, &QLocalSocket::readyRead, this, [this, asking] {
                if (!asking->canReadLine()) return;
                if (asking->readLine() == kRaise) {
                    emit raiseRequested();
                    asking->write(kShown);
                    asking->flush();
                }
                asking->disconnectFromServer();
            });
        }
    });
    return true;
}

// One client per data folder (one user account on this computer): two clients on the same outbox
// would each take the other's entry in flight for one a crash cut short, and send it again.
#pragma once

#include "core_export.h"

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;
class QLocalServer;

class CORE_EXPORT SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder's lock for as long as this object lives. False when another client that is
    // still running holds it: that one is then asked to bring its window forward, and
    // othersAnswered() says whether it did. A lock left by a client that no longer runs (a crash,
    // a kill) is taken over.
    bool claim(const QString &folder);
    bool othersAnswered() const { return othersAnswered_; }

    // The text a second start shows.
    static QString alreadyOpenText();

signals:
    // A second start asked for this client's window.
    void raiseRequested();

private:
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
    bool othersAnswered_ = false;
};

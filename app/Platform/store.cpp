/*
 * Keeps three named values behind one asynchronous interface, with a memory version and a desktop
 * version. DesktopStore sends the token to the system keychain and the other two keys to
 * QSettings; once a keychain job fails, the token moves to its inner memory store. The process
 * shares one installed store, reached through store() and replaced through setStore().
 */
#include "Platform/store.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QSettings>

#include <qt6keychain/keychain.h>

namespace {

const QString kKeychainService = QStringLiteral("it.fieldora.client");

// A static inside a function is built at first use, so callers do not depend on the start-up order
// of globals.
std::unique_ptr<KeyValueStore> &installed() {
    static std::unique_ptr<KeyValueStore> s;
    return s;
}

}  // namespace

QString storeKeyName(StoreKey key) {
    switch (key) {
    case StoreKey::Token: return QStringLiteral("token");
    case StoreKey::User: return QStringLiteral("user");
    case StoreKey::Anagra: return QStringLiteral("anagra");
    }
    return {};
}

KeyValueStore::~KeyValueStore() = default;

QCoro::Task<std::optional<QString>> InMemoryStore::read(StoreKey key) { co_return peek(key); }

QCoro::Task<void> InMemoryStore::write(StoreKey key, QString value) {
    values_[key] = std::move(value);
    co_return;
}

std::optional<QString> InMemoryStore::peek(StoreKey key) const {
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
}

DesktopStore::DesktopStore() = default;

// The switch is one way: no later read or write of this object tries the keychain again.
void DesktopStore::fallBackToMemory(const QString &reason) {
    if (!keychainUsable_) return;
    keychainUsable_ = false;
    // Said once: the user keeps working, but will sign in again at the next start.
    qWarning().noquote() << "Archivio credenziali non disponibile (" + reason +
                                "): la sessione resta solo in memoria fino alla chiusura dell'app";
}

QCoro::Task<std::optional<QString>> DesktopStore::read(StoreKey key) {
    if (key != StoreKey::Token) {
        QSettings settings;
        const QString name = storeKeyName(key);
        // Tells a key that was not stored from one stored with an empty string.
        if (!settings.contains(name)) co_return std::nullopt;
        co_return settings.value(name).toString();
    }
    if (keychainUsable_) {
        QKeychain::ReadPasswordJob job(kKeychainService);
        // The job lives in the coroutine's frame, so it must not delete itself when finished.
        job.setAutoDelete(false);
        job.setKey(storeKeyName(key));
        job.start();
        co_await qCoro(&job, &QKeychain::Job::finished);
        if (job.error() == QKeychain::NoError) co_return job.textData();
        // A missing entry is a normal answer, not a failure, so the keychain stays in use.
        if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
        fallBackToMemory(job.errorString());
    }
    co_return memory_.peek(key);
}

QCoro::Task<void> DesktopStore::write(StoreKey key, QString value) {
    if (key != StoreKey::Token) {
        QSettings settings;
        settings.setValue(storeKeyName(key), value);
        settings.sync();
        co_return;
    }
    if (keychainUsable_) {
        if (value.isEmpty()) {
            // An ended session leaves no secret behind.
            QKeychain::DeletePasswordJob job(kKeychainService);
            job.setAutoDelete(false);
            job.setKey(storeKeyName(key));
            job.start();
            co_await qCoro(&job, &QKeychain::Job::finished);
            // Deleting an entry that does not exist reaches the same end state and counts as
            // success.
            if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) co_return;
            fallBackToMemory(job.errorString());
        } else {
            QKeychain::WritePasswordJob job(kKeychainService);
            job.setAutoDelete(false);
            job.setKey(storeKeyName(key));
            job.setTextData(value);
            job.start();
            co_await qCoro(&job, &QKeychain::Job::finished);
            if (job.error() == QKeychain::NoError) co_return;
            fallBackToMemory(job.errorString());
        }
    }
    // Reached only when the keychain is out of use, including when it failed just above, so the
    // value of the failing write is still readable in this process.
    memory_.put(key, value);
}

// Creates a memory store when none was installed. The reference must not be held across
// setStore(), which destroys the object behind it.
KeyValueStore &store() {
    auto &s = installed();
    if (!s) s = std::make_unique<InMemoryStore>();
    return *s;
}

void setStore(std::unique_ptr<KeyValueStore> s) { installed() = std::move(s); }

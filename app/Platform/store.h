// The local key-value store. It holds exactly three entries; the key type makes a fourth
// impossible.
#pragma once

#include "core_export.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

enum class StoreKey { Token, User, Anagra };

CORE_EXPORT QString storeKeyName(StoreKey key);  // "token", "user", "anagra"

class CORE_EXPORT KeyValueStore {
public:
    virtual ~KeyValueStore();
    // nullopt when nothing is stored under the key.
    virtual QCoro::Task<std::optional<QString>> read(StoreKey key) = 0;
    virtual QCoro::Task<void> write(StoreKey key, QString value) = 0;
};

// Keeps everything in memory: the tests' store.
class CORE_EXPORT InMemoryStore : public KeyValueStore {
public:
    QCoro::Task<std::optional<QString>> read(StoreKey key) override;
    QCoro::Task<void> write(StoreKey key, QString value) override;
    // Direct access for tests and for the fallback of the desktop store.
    std::optional<QString> peek(StoreKey key) const;
    void put(StoreKey key, const QString &value) { values_[key] = value; }
    void erase(StoreKey key) { values_.remove(key); }

private:
    QHash<StoreKey, QString> values_;
};

// The desktop store: the session secret ("token") lives in the operating system's credential
// store; "user" and "anagra" live in the application's settings file, readable by this user only.
// Without a usable credential store the session is kept for this process only, never written in
// plain text. The customer record goes when a profile of another account replaces the stored one.
class CORE_EXPORT DesktopStore : public KeyValueStore {
public:
    DesktopStore();
    QCoro::Task<std::optional<QString>> read(StoreKey key) override;
    QCoro::Task<void> write(StoreKey key, QString value) override;

private:
    void fallBackToMemory(const QString &reason);
    static void forgetAnotherAccount(class QSettings &settings, const QString &profile);
    bool keychainUsable_ = true;
    InMemoryStore memory_;
};

CORE_EXPORT KeyValueStore &store();
// Installs the store the application uses (the host installs DesktopStore, tests an
// InMemoryStore); the previous one is destroyed.
CORE_EXPORT void setStore(std::unique_ptr<KeyValueStore> s);

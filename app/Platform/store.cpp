#include "Platform/store.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <qt6keychain/keychain.h>

namespace {

constexpr QFileDevice::Permissions kSettingsOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The settings file holds the profile and the chosen customer's record in plain text: readable by
// this user only. Made owner-only before the first write, since a rewrite keeps the permissions
// of the file it replaces, and set again after each one for a file an earlier version made.
void keepOwnerOnly(const QString &file) {
    if (file.isEmpty()) return;
    const QFileInfo info(file);
    QDir().mkpath(info.absolutePath());
    if (!info.exists()) {
        QFile made(file);
        if (made.open(QIODevice::WriteOnly, kSettingsOwnerOnly)) made.close();
    }
    QFile::setPermissions(file, kSettingsOwnerOnly);
}

// The account a stored profile names ("" for none or an unreadable one).
QString accountOf(const QString &profile) {
    const QJsonDocument doc = QJsonDocument::fromJson(profile.toUtf8());
    return doc.isObject() ? doc.object().value(QStringLiteral("username")).toString() : QString();
}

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

void DesktopStore::forgetAnotherAccount(QSettings &settings, const QString &profile) {
    const QString before = accountOf(settings.value(storeKeyName(StoreKey::User)).toString());
    const QString after = accountOf(profile);
    // A profile of another account replaces one whose session ended without a sign-out (it ran
    // out, or the client was closed): the customer record chosen by that account is its own.
    if (!before.isEmpty() && !after.isEmpty() && before.compare(after, Qt::CaseInsensitive) != 0)
        settings.remove(storeKeyName(StoreKey::Anagra));
}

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
        keepOwnerOnly(settings.fileName());
        if (key == StoreKey::User) forgetAnotherAccount(settings, value);
        settings.setValue(storeKeyName(key), value);
        settings.sync();
        keepOwnerOnly(settings.fileName());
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

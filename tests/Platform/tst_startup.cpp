// The program as it starts and ends: the real client (the host and its app library) in a process
// of its own on a home of the case's own, killed with SIGKILL or ended with SIGTERM, started a
// second time beside itself; and the files it keeps for the account (settings, pictures) as only
// this user may read them.
#include "Platform/fileSaver.h"
#include "Platform/singleInstance.h"
#include "Platform/store.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// What the client logs once its first screen is on show.
const QByteArray kStarted = QByteArrayLiteral("Prima schermata:");

// Only the permission bits of the file itself: rw for its owner and nothing for anyone else.
bool ownerOnly(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 0777) == 0600;
}

QString modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("(missing)");
    return QString::number(st.st_mode & 0777, 8);
}

// Sets a folder's change time an hour before another file's, both the file system's own times.
bool makeOlderThan(const QString &path, const QString &reference) {
    struct stat ref {};
    if (::stat(QFile::encodeName(reference).constData(), &ref) != 0) return false;
    const QByteArray name = QFile::encodeName(path);
    // The times stat() reports may be shifted from those utimes() writes (faketime shifts what
    // stat reports by its offset): the shift is measured on the path itself first.
    constexpr time_t kProbe = 1000000000;
    struct timeval times[2] = {{kProbe, 0}, {kProbe, 0}};
    struct stat probed {};
    if (::utimes(name.constData(), times) != 0 || ::stat(name.constData(), &probed) != 0) return false;
    const time_t shift = probed.st_mtime - kProbe;
    times[0].tv_sec = times[1].tv_sec = ref.st_mtime - 3600 - shift;
    return ::utimes(name.constData(), times) == 0;
}

struct Client {
    std::unique_ptr<QProcess> process;
    QByteArray out;
};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> home;
    std::vector<std::unique_ptr<Client>> clients;

    QString tempFolder() const { return home->filePath(QStringLiteral("tmp")); }
    QStringList tempEntries() const {
        return QDir(tempFolder())
            .entryList({QStringLiteral("fieldora-*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    Client *start() {
        auto c = std::make_unique<Client>();
        c->process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home->path());
        env.insert(QStringLiteral("TMPDIR"), tempFolder());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home->filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home->filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Nothing answers there: the client stays on its sign-in screen.
        env.insert(QStringLiteral("FIELDORA_API_HOST"), QStringLiteral("127.0.0.1:9"));
        c->process->setProcessEnvironment(env);
        c->process->setProcessChannelMode(QProcess::MergedChannels);
        Client *raw = c.get();
        connect(raw->process.get(), &QProcess::readyRead, this, [raw] { raw->out += raw->process->readAll(); });
        raw->process->start(QStringLiteral(FIELDORA_HOST), {});
        clients.push_back(std::move(c));
        return raw;
    }
    static bool waitForStart(Client *c) {
        return QTest::qWaitFor([c] { return c->out.contains(kStarted) || c->process->state() == QProcess::NotRunning; },
                               30000) &&
               c->out.contains(kStarted);
    }
    static void kill9(Client *c) {
        ::kill(static_cast<pid_t>(c->process->processId()), SIGKILL);
        c->process->waitForFinished(30000);
    }

private slots:
    void init() {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        QVERIFY(QDir().mkpath(tempFolder()));
        QVERIFY(QDir().mkpath(home->filePath(QStringLiteral("run"))));
        QFile::setPermissions(home->filePath(QStringLiteral("run")), kOwnerOnly | QFileDevice::ExeOwner);
    }
    void cleanup() {
        for (auto &c : clients) {
            if (c->process->state() != QProcess::NotRunning) kill9(c.get());
        }
        clients.clear();
        home.reset();
    }

    // A client killed or ended by a signal leaves its private folder (with the signature picture)
    // behind it; the next start removes it, and what an earlier version left, but never the folder
    // of a client still running or one being made. Ended by SIGTERM, a client removes its own.
    void leftTemporaryFilesGoAtTheNextStart() {
        // An earlier version's folder, unmarked, from an hour before; one made a moment ago, unmarked
        // yet; one held by a process that runs (this one).
        const QString legacy = QDir(tempFolder()).filePath(QStringLiteral("fieldora-Old111"));
        const QString fresh = QDir(tempFolder()).filePath(QStringLiteral("fieldora-New222"));
        const QString held = QDir(tempFolder()).filePath(QStringLiteral("fieldora-Run333"));
        for (const QString &f : {legacy, fresh, held}) {
            QVERIFY(QDir().mkpath(f));
            QVERIFY(writeFileAtomically(QDir(f).filePath(QStringLiteral("firma.png")), "png"));
        }
        QLockFile running(QDir(held).filePath(QStringLiteral(".in-use")));
        QVERIFY(running.tryLock(0));

        Client *first = start();
        QVERIFY2(waitForStart(first), first->out.constData());
        QStringList now = tempEntries();
        QCOMPARE(now.size(), 4);
        QString killed;
        for (const QString &e : now)
            if (!e.endsWith(QLatin1String("111")) && !e.endsWith(QLatin1String("222")) &&
                !e.endsWith(QLatin1String("333")))
                killed = QDir(tempFolder()).filePath(e);
        QVERIFY(!killed.isEmpty());
        QVERIFY(writeFileAtomically(QDir(killed).filePath(QStringLiteral("firma.png")), "png"));
        kill9(first);
        QVERIFY(QFileInfo::exists(QDir(killed).filePath(QStringLiteral("firma.png"))));
        // Older than the next client's own folder by an hour, by the file system's times.
        QVERIFY(makeOlderThan(legacy, home->path()));
        QVERIFY(makeOlderThan(QDir(legacy).filePath(QStringLiteral("firma.png")), home->path()));

        Client *second = start();
        QVERIFY2(waitForStart(second), second->out.constData());
        QVERIFY2(!QFileInfo::exists(killed), qPrintable(tempEntries().join(QLatin1Char(' '))));
        QVERIFY(!QFileInfo::exists(legacy));
        QVERIFY(QFileInfo::exists(QDir(fresh).filePath(QStringLiteral("firma.png"))));
        QVERIFY(QFileInfo::exists(QDir(held).filePath(QStringLiteral("firma.png"))));
        now = tempEntries();
        QCOMPARE(now.size(), 3);

        ::kill(static_cast<pid_t>(second->process->processId()), SIGTERM);
        QVERIFY(second->process->waitForFinished(30000));
        QCOMPARE(second->process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->process->exitCode(), 0);
        QCOMPARE(tempEntries(), (QStringList{QStringLiteral("fieldora-New222"), QStringLiteral("fieldora-Run333")}));
    }

    // One client per account's data: a second start says the client is open, brings the running
    // one's window forward and ends; once the first is killed, the next start takes over its lock.
    void aSecondStartSaysTheClientIsOpen() {
        Client *first = start();
        QVERIFY2(waitForStart(first), first->out.constData());
        Client *second = start();
        QVERIFY(second->process->waitForFinished(30000));
        QCoreApplication::processEvents();
        second->out += second->process->readAll();
        QCOMPARE(second->process->exitCode(), 0);
        QVERIFY2(second->out.contains(SingleInstance::alreadyOpenText().toUtf8()), second->out.constData());
        QVERIFY(!second->out.contains(kStarted));
        QTRY_VERIFY2_WITH_TIMEOUT(first->out.contains("finestra portata in primo piano"), first->out.constData(),
                                  30000);
        QCOMPARE(first->process->state(), QProcess::Running);

        kill9(first);
        Client *third = start();
        QVERIFY2(waitForStart(third), third->out.constData());
        QCOMPARE(third->process->state(), QProcess::Running);
    }

    // The lock in one process: held while its object lives, free again once it goes.
    void theLockIsHeldWhileItsHolderLives() {
        const QString folder = home->filePath(QStringLiteral("data"));
        auto holder = std::make_unique<SingleInstance>();
        QVERIFY(holder->claim(folder));
        QSignalSpy raised(holder.get(), &SingleInstance::raiseRequested);
        SingleInstance other;
        // The holder answers from its event loop, which the claim's wait does not run: it hears the
        // request afterwards.
        QVERIFY(!other.claim(folder));
        QTRY_COMPARE(raised.count(), 1);
        holder.reset();
        SingleInstance next;
        QVERIFY(next.claim(folder));
    }

    // The pictures written for an upload are this user's only, a file replaced as well as a new one.
    void picturesAreReadableByTheUserOnly() {
        const QString made = home->filePath(QStringLiteral("firma.png"));
        QVERIFY(writeFileAtomically(made, "png"));
        QVERIFY2(ownerOnly(made), qPrintable(modeOf(made)));
        QVERIFY(QFile::setPermissions(made, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(writeFileAtomically(made, "png2"));
        QVERIFY2(ownerOnly(made), qPrintable(modeOf(made)));
    }

    // The settings file holds the profile and the customer record: this user's only, from its first
    // write and after a file an earlier version made readable to all; a profile of another account
    // takes the previous account's customer record with it, the same account's does not.
    void settingsAreTheAccountsOnly() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->filePath(QStringLiteral("config"))));
        QCoreApplication::setOrganizationName(QStringLiteral("Fieldora"));
        QCoreApplication::setApplicationName(QStringLiteral("Fieldora"));
        const QString file = QSettings().fileName();
        QVERIFY2(file.startsWith(home->path()), qPrintable(file));
        DesktopStore store;
        const QString alice = QStringLiteral(R"({"username":"alice@fieldora.demo","conto":"C1"})");
        const QString bob = QStringLiteral(R"({"username":"bob@fieldora.demo","conto":"C2"})");
        const QString record = QStringLiteral(R"({"conto":"C1"})");
        testsupport::await(store.write(StoreKey::User, alice));
        QVERIFY2(ownerOnly(file), qPrintable(modeOf(file)));
        testsupport::await(store.write(StoreKey::Anagra, record));
        QVERIFY(QFile::setPermissions(file, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        testsupport::await(store.write(StoreKey::User, alice));
        QVERIFY2(ownerOnly(file), qPrintable(modeOf(file)));
        QCOMPARE(testsupport::await(store.read(StoreKey::Anagra)), std::optional<QString>(record));

        testsupport::await(store.write(StoreKey::User, bob));
        QCOMPARE(testsupport::await(store.read(StoreKey::User)), std::optional<QString>(bob));
        QCOMPARE(testsupport::await(store.read(StoreKey::Anagra)), std::optional<QString>());
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY2(!written.readAll().contains("C1"), qPrintable(file));
        QVERIFY2(ownerOnly(file), qPrintable(modeOf(file)));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"

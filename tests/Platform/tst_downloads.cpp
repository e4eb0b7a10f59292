// The desktop download facilities against the demo API: the rule that keeps a server-chosen file
// name inside the downloads folder, the save service, the background download manager with its
// queue, pause, resume, retry, removal and kept tasks, and the progress relay to a message port.
#include "Models/productModel.h"
#include "Platform/downloads.h"
#include "Platform/fileSaver.h"
#include "Platform/platform.h"
#include "screentesting.h"

#include <QDirIterator>
#include <QMutex>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

using namespace screentesting;
using testsupport::await;

namespace {

// Scripted answers carry this body, so a stored file can be compared with it byte for byte through
// contentOf().
const std::string kPdf = "%PDF-1.4\n% Fieldora test document\n%%EOF\n";

// One call of the progress callback. The status stays a plain int, as the callback delivers it,
// and reported() casts the enum to int to compare.
struct Report {
    QString id;
    int status;
    int progress;
};

// The manager reports from its worker thread while the test polls from its own, so access to
// reports goes through this lock.
QMutex reportsMutex;
std::vector<Report> reports;

// registerCallback() takes the address of this function and the call brings no context pointer, so
// the reports have to go to file-level state rather than into the fixture.
void recordReport(const QString &id, int status, int progress) {
    QMutexLocker lock(&reportsMutex);
    reports.push_back({id, status, progress});
}

// Searches the whole history, not the latest report. A status that lasted a moment is still found
// by a later poll, and a negative answer means the task has not had that status so far in this
// test. For the current state the tests ask manager->task().
bool reported(const QString &id, DownloadTaskStatus status) {
    QMutexLocker lock(&reportsMutex);
    for (const Report &r : reports)
        if (r.id == id && r.status == int(status)) return true;
    return false;
}

// Every file under root, relative to it.
QStringList filesUnder(const QString &root) {
    // Hidden and system entries are listed too, so a temporary or dot file left behind by a
    // download makes the comparisons fail instead of going unnoticed.
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
    // The iterator gives no guaranteed order, and the tests compare this list with literal ones.
    out.sort();
    return out;
}

// A file that cannot be opened gives the same empty array as an empty file. A test that checks for
// the absence of something must therefore first check that the content is not empty.
QByteArray contentOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Fixture for the cases below. One demo server lives for the whole run, while the temporary
// folder, the access token and the list of reports are renewed by init() before each test row.
class TestDownloads : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;
    // root holds the downloads folder and nothing else, so a write that escapes it shows up here.
    std::unique_ptr<QTemporaryDir> root;
    // Set by init() to the "downloads" directory under root. The save service gets it through
    // setDownloadsFolder(), the manager as an argument of each enqueue().
    QString folder;
    QString access;

    demoapi::DemoApi &api() { return server->api(); }

    // Built from the current token at each call, so it has to be called after init() has issued
    // one.
    HeaderList bearer() const { return {{QByteArrayLiteral("authorization"), "Bearer " + access.toUtf8()}}; }

    // held: the server keeps the answer until the test releases it (releaseStalls()).
    void scriptDocument(const std::string &disposition, bool held = false) {
        demoapi::Scripted s;
        s.status = 200;
        s.headers = {{"Content-Type", "application/pdf"}};
        // With an empty disposition the header is left out altogether, and the stored name then
        // has to come from the link.
        if (!disposition.empty())
            s.headers.push_back({"Content-Disposition", "attachment; filename=\"" + disposition + "\""});
        s.body = kPdf;
        s.hold = held;
        // A test may script the same path again: the requests that follow get the new answer.
        // Tests that begin with a held answer rely on this before they resume a task or release
        // the queue.
        api().script("GET", "/app/download/", s);
    }

    std::unique_ptr<DownloadManager> newManager() {
        // The table has the same path at each call within a test, so a second manager finds the
        // tasks the first one kept. Destroy the first before creating the second, as the restart
        // test does.
        auto m = std::make_unique<DownloadManager>(root->filePath(QStringLiteral("tasks.ini")));
        // Registered before the manager is handed out, so no report of a later enqueue() can be
        // missed.
        m->registerCallback(&recordReport);
        return m;
    }

    // Nothing but the downloads folder's own files (and the task table) below root.
    void verifyOnlyInsideFolder() {
        for (const QString &f : filesUnder(root->path())) {
            if (f == QLatin1String("tasks.ini")) continue;
            // The slash count also rejects sub-folders: "downloads/x.pdf" has one slash and
            // passes, "downloads/dir/x.pdf" has two and fails, and "evil.sh" fails on the prefix.
            QVERIFY2(f.startsWith(QLatin1String("downloads/")) && f.count(QLatin1Char('/')) == 1, qPrintable(f));
        }
    }

private slots:
    void initTestCase() {
        // Points the standard locations at test directories, so the run does not touch the user's
        // own settings and data. It comes before the server and any code that may ask for those
        // paths.
        QStandardPaths::setTestModeEnabled(true);
        server = std::make_unique<testsupport::DemoServer>();
    }
    void init() {
        // The tests compare exact request counts, which would be wrong if scripts or recorded
        // requests of the previous test remained.
        server->reset();
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        folder = root->filePath(QStringLiteral("downloads"));
        QVERIFY(QDir().mkpath(folder));
        setDownloadsFolder(folder);
        // The token is good for 600 seconds from now, well beyond the longest wait in a single
        // test.
        access = QString::fromStdString(
            api().issueAccessToken("cliente@fieldora.demo", QDateTime::currentSecsSinceEpoch() + 600));
        QMutexLocker lock(&reportsMutex);
        reports.clear();
    }
    void cleanup() {
        // A failed check leaves a test at once, possibly with answers still held, so they are
        // released here and not just at the end of the test.
        api().releaseStalls();
        setDownloadsFolder(QString());
    }
    void cleanupTestCase() { server.reset(); }

    // --- the file-name rule ------------------------------------------------------------------

    void safeDownloadName_data() {
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("expected");  // empty: refused
        QTest::newRow("plain") << "SDS_DET0012.pdf"
                               << "SDS_DET0012.pdf";
        QTest::newRow("blanks kept") << "SDS DET0013 rev2.pdf"
                                     << "SDS DET0013 rev2.pdf";
        QTest::newRow("no extension") << "sds"
                                      << "sds";
        // Everything up to the last separator is dropped and the rest is judged as a name:
        // "../../evil.sh" becomes "evil.sh" and is accepted, since it can no longer climb.
        QTest::newRow("climbing folders") << "../../evil.sh"
                                          << "evil.sh";
        QTest::newRow("sub-folder") << "dir/x.pdf"
                                    << "x.pdf";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        // The backslash counts as a separator on every platform, although on Unix it is an
        // ordinary character in a file name.
        QTest::newRow("backslash folder") << "a\\b.pdf"
                                          << "b.pdf";
        QTest::newRow("windows drive") << "C:\\Windows\\x.dll"
                                       << "x.dll";
        QTest::newRow("parent only") << ".."
                                     << "";
        QTest::newRow("current only") << "."
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
        // Nothing is left after the last slash, so this is refused like an empty name; the folder
        // part is not used in its place.
        QTest::newRow("ends in folder") << "dir/"
                                        << "";
        QTest::newRow("ends in parent") << "dir/.."
                                        << "";
        // Windows reserves these device names in any letter case and with any extension, hence
        // "lpt1.pdf" and "nul.txt" below. The part before the dot must match as a whole, so
        // "CONTRATTO.pdf" passes, and COM needs its digit, so "COMX.pdf" passes too.
        QTest::newRow("device") << "CON"
                                << "";
        QTest::newRow("device lower case with extension") << "lpt1.pdf"
                                                          << "";
        QTest::newRow("device nul") << "nul.txt"
                                    << "";
        QTest::newRow("not a device") << "CONTRATTO.pdf"
                                      << "CONTRATTO.pdf";
        QTest::newRow("com without digit") << "COMX.pdf"
                                           << "COMX.pdf";
        // Windows drops dots and blanks at the end of a name, so the file created would not have
        // the name that was checked.
        QTest::newRow("trailing dot") << "x.pdf."
                                      << "";
        QTest::newRow("trailing blank") << "x.pdf "
                                        << "";
        // On NTFS a colon would address an alternate stream of "x.pdf" instead of naming a file.
        QTest::newRow("stream colon") << "x.pdf:evil"
                                      << "";
        QTest::newRow("wildcard") << "x*.pdf"
                                  << "";
        QTest::newRow("control character") << QStringLiteral("x\n.pdf") << "";
        // This row and the next fix the limit from both sides: 256 characters are refused, 255 are
        // accepted unchanged.
        QTest::newRow("too long") << QString(256, QLatin1Char('a')) << "";
        QTest::newRow("longest allowed") << QString(255, QLatin1Char('a')) << QString(255, QLatin1Char('a'));
    }
    void safeDownloadName() {
        QFETCH(QString, serverName);
        QFETCH(QString, expected);
        // The leading :: is required: this slot has the same name as the function under test, and
        // an unqualified call would find the slot.
        const std::optional<QString> got = ::safeDownloadName(serverName);
        if (expected.isEmpty()) {
            QVERIFY2(!got, qPrintable(got.value_or(QString())));
        } else {
            QVERIFY(got);
            QCOMPARE(*got, expected);
            // pathInsideFolder() gets the raw server name, not the cleaned one, so this shows that
            // it applies the rule itself. The parent of its result must be the folder exactly, not
            // merely something below it.
            const std::optional<QString> path = pathInsideFolder(folder, serverName);
            QVERIFY(path);
            QCOMPARE(QFileInfo(*path).absolutePath(), QDir(folder).absolutePath());
        }
    }

    // --- the save service --------------------------------------------------------------------

    void hostileNameNeverLeavesFolder_data() {
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("stored");  // empty: nothing stored
        QTest::newRow("climbing") << "../../evil.sh"
                                  << "evil.sh";
        QTest::newRow("sub-folder") << "dir/x.pdf"
                                    << "x.pdf";
        QTest::newRow("backslash") << "a\\b.pdf"
                                   << "b.pdf";
        QTest::newRow("parent") << ".."
                                << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("device") << "CON"
                                << "";
    }
    void hostileNameNeverLeavesFolder() {
        QFETCH(QString, serverName);
        QFETCH(QString, stored);
        // The hostile name goes into the answer's header as well as into the saveDocument()
        // argument, so neither source may lead outside the folder.
        scriptDocument(serverName.toStdString());
        const QString link = productModel::documentLink("SDS", serverName);
        QString path;
        bool refused = false;
        // await() rethrows the failure of the task. Turning it into a flag lets the folder checks
        // below run for both outcomes.
        try {
            path = await(saveDocument(link, serverName, bearer()));
        } catch (const DownloadError &) {
            refused = true;
        }
        verifyOnlyInsideFolder();
        // The folder is root/downloads, so two steps up lands beside root, where
        // verifyOnlyInsideFolder() does not look. The next line checks one step up, which is root
        // itself.
        QVERIFY(!QFileInfo::exists(QDir::cleanPath(folder + QStringLiteral("/../../evil.sh"))));
        QVERIFY(!QFileInfo::exists(QDir::cleanPath(folder + QStringLiteral("/../evil.sh"))));
        if (stored.isEmpty()) {
            QVERIFY(refused);
            QCOMPARE(filesUnder(folder), QStringList());
            // A refused name is refused before anything is asked of the server.
            QCOMPARE(api().requestsTo("GET", "/app/download/").size(), size_t(0));
        } else {
            QVERIFY(!refused);
            QCOMPARE(path, QDir(folder).absoluteFilePath(stored));
            QCOMPARE(filesUnder(folder), QStringList{stored});
            QCOMPARE(contentOf(path), QByteArray::fromStdString(kPdf));
        }
    }

    void savesWithBearerAndReplacesEarlierFile() {
        const QString name = QStringLiteral("SDS DET0013 rev2.pdf");
        const QString earlier = QDir(folder).absoluteFilePath(name);
        {
            QFile f(earlier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("an older copy that is longer than the new document, so a partial overwrite would show " +
                    QByteArray(200, 'x'));
        }
        const QString path = await(saveDocument(productModel::documentLink("SDS", name), name, bearer()));
        QCOMPARE(path, earlier);
        QVERIFY(contentOf(path).startsWith("%PDF"));
        QVERIFY(!contentOf(path).contains("older copy"));
        // Exactly one entry means that neither a temporary file nor a second, renamed copy stayed
        // next to the document.
        QCOMPARE(filesUnder(folder), QStringList{name});
        const auto requests = api().requestsTo("GET", "/app/download/");
        QCOMPARE(requests.size(), size_t(1));
        // A missing header becomes an empty string, so it fails the comparison instead of reading
        // an empty optional.
        QCOMPARE(requests[0].header("authorization").value_or(""), "Bearer " + access.toStdString());
        // The blanks of the name travel percent-encoded, which the server decodes.
        QVERIFY2(requests[0].rawQuery().find("SDS%20DET0013%20rev2.pdf") != std::string::npos,
                 requests[0].rawQuery().c_str());
    }

    void errorStatusStoresNothing_data() {
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<QString>("fileName");
        // Each row breaks one thing: the first asks for an unknown document with a valid token,
        // the second for a known document without one.
        QTest::newRow("404 unknown document") << true << "NON_ESISTE.pdf";
        QTest::newRow("401 without token") << false << "SDS_DET0012.pdf";
    }
    void errorStatusStoresNothing() {
        QFETCH(bool, withToken);
        QFETCH(QString, fileName);
        // An earlier good copy must survive a failed fetch untouched.
        const QString earlier = QDir(folder).absoluteFilePath(fileName);
        {
            QFile f(earlier);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier copy");
        }
        const HeaderList headers = withToken ? bearer() : HeaderList{};
        QVERIFY_THROWS_EXCEPTION(DownloadError,
                                 await(saveDocument(productModel::documentLink("SDS", fileName), fileName, headers)));
        // The earlier copy must be the sole entry: a partial or temporary file from the failed
        // fetch would show up here.
        QCOMPARE(filesUnder(folder), QStringList{fileName});
        QCOMPARE(contentOf(earlier), QByteArray("earlier copy"));
    }

    // --- the download manager ----------------------------------------------------------------

    void walksThroughRunningPausedComplete() {
        scriptDocument(std::string(), true);
        auto manager = newManager();
        const QString link = productModel::documentLink("SDS", QStringLiteral("SDS_DET0012.pdf"));
        const QString first = manager->enqueue(link, bearer(), folder);
        QVERIFY(!first.isEmpty());
        // Running may be reported before the request has reached the server, so both are awaited,
        // one after the other, before pausing.
        QTRY_VERIFY(reported(first, DownloadTaskStatus::Running));
        // The server holds its answer: the pause comes while the transfer is under way.
        QTRY_COMPARE(api().requestsTo("GET", "/app/download/").size(), size_t(1));
        manager->pause(first);
        QTRY_VERIFY(reported(first, DownloadTaskStatus::Paused));
        QCOMPARE(manager->task(first)->status, DownloadTaskStatus::Paused);
        QVERIFY(!reported(first, DownloadTaskStatus::Complete));
        // Only a paused download can be resumed, and it comes back under a new identifier.
        QCOMPARE(manager->retry(first), QString());
        // Replaces the held answer before resuming; otherwise the second request would be held as
        // well and never complete.
        scriptDocument(std::string());
        const QString second = manager->resume(first);
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
        // The resumed task takes the place of the paused one, so a caller that keeps the old
        // identifier no longer finds anything under it.
        QVERIFY(!manager->task(first));
        QTRY_VERIFY_WITH_TIMEOUT(reported(second, DownloadTaskStatus::Complete), 10000);
        const std::optional<DownloadTask> done = manager->task(second);
        QCOMPARE(done->progress, 100);
        QCOMPARE(done->filename, QStringLiteral("SDS_DET0012.pdf"));
        QCOMPARE(filesUnder(folder), QStringList{QStringLiteral("SDS_DET0012.pdf")});
        QCOMPARE(contentOf(QDir(folder).filePath(done->filename)), QByteArray::fromStdString(kPdf));
        // The resumed request still carries the bearer it was queued with.
        const auto requests = api().requestsTo("GET", "/app/download/");
        QVERIFY(!requests.empty());
        for (const auto &r : requests)
            QCOMPARE(r.header("authorization").value_or(""), "Bearer " + access.toStdString());

        // This opener records the addresses it is given, so the test can check that open() passes
        // the stored file as a local file URL.
        auto &opener = installUrlOpener(true);
        QVERIFY(manager->open(second));
        QCOMPARE(opener.launched, QList<QUrl>{QUrl::fromLocalFile(QDir(folder).absoluteFilePath(done->filename))});
        QVERIFY(!manager->open(QStringLiteral("unknown")));

        // Removal takes both the task and its file, after which open() has nothing to act on and
        // returns false.
        manager->remove(second);
        QVERIFY(!manager->task(second));
        QCOMPARE(filesUnder(folder), QStringList());
        QVERIFY(!manager->open(second));
    }

    void hostileDispositionStaysInside_data() {
        QTest::addColumn<QString>("disposition");
        QTest::addColumn<QString>("stored");
        QTest::newRow("climbing") << "../../evil.sh"
                                  << "evil.sh";
        QTest::newRow("backslash") << "a\\b.pdf"
                                   << "b.pdf";
        // Here the manager differs from the save service: an unusable name in the header does not
        // fail the download, and the name from the link is used instead.
        QTest::newRow("parent keeps the link's name") << ".."
                                                      << "SDS_DET0012.pdf";
        QTest::newRow("device keeps the link's name") << "CON"
                                                      << "SDS_DET0012.pdf";
    }
    void hostileDispositionStaysInside() {
        QFETCH(QString, disposition);
        QFETCH(QString, stored);
        scriptDocument(disposition.toStdString());
        auto manager = newManager();
        const QString id =
            manager->enqueue(productModel::documentLink("SDS", QStringLiteral("SDS_DET0012.pdf")), bearer(), folder);
        QTRY_VERIFY_WITH_TIMEOUT(reported(id, DownloadTaskStatus::Complete), 10000);
        QCOMPARE(filesUnder(folder), QStringList{stored});
        verifyOnlyInsideFolder();
        QVERIFY(!QFileInfo::exists(QDir::cleanPath(folder + QStringLiteral("/../../evil.sh"))));
    }

    void failedDownloadWritesNothingAndRetries() {
        auto manager = newManager();
        const QString link = productModel::documentLink("SDS", QStringLiteral("NON_ESISTE.pdf"));
        const QString id = manager->enqueue(link, bearer(), folder);
        // The link names a document the demo server does not have, so the first attempt ends with
        // an error status. The script set further down makes the same link succeed for the retry.
        QTRY_VERIFY_WITH_TIMEOUT(reported(id, DownloadTaskStatus::Failed), 10000);
        QCOMPARE(filesUnder(folder), QStringList());
        QCOMPARE(manager->resume(id), QString());
        scriptDocument(std::string());
        const QString again = manager->retry(id);
        QVERIFY(!again.isEmpty() && again != id);
        QTRY_VERIFY_WITH_TIMEOUT(reported(again, DownloadTaskStatus::Complete), 10000);
        QCOMPARE(filesUnder(folder), QStringList{QStringLiteral("NON_ESISTE.pdf")});
    }

    void refusesLinksThatAreNotHttps() {
        auto manager = newManager();
        QCOMPARE(manager->enqueue(QStringLiteral("file:///etc/passwd"), bearer(), folder), QString());
        QCOMPARE(manager->enqueue(QStringLiteral("http://example.invalid/x.pdf"), bearer(), folder), QString());
        // A refused link gets no identifier and leaves no entry behind, so it cannot return as a
        // task at the next opening.
        QVERIFY(manager->loadTasks().isEmpty());
    }

    void tasksKeptForNextOpeningWithoutSecrets() {
        const QString done = productModel::documentLink("SDS", QStringLiteral("SDS_DET0012.pdf"));
        const QString cut = productModel::documentLink("TDS", QStringLiteral("TDS_DET0012.pdf"));
        QString doneId, cutId;
        {
            auto manager = newManager();
            doneId = manager->enqueue(done, bearer(), folder);
            QTRY_VERIFY_WITH_TIMEOUT(reported(doneId, DownloadTaskStatus::Complete), 10000);
            // Scripted after the first task has completed: that one gets the demo server's own
            // answer, and the second is held under way when the manager closes.
            scriptDocument(std::string(), true);
            cutId = manager->enqueue(cut, bearer(), folder);
            QTRY_VERIFY(reported(cutId, DownloadTaskStatus::Running));
            QTRY_COMPARE(api().requestsTo("GET", "/app/download/").size(), size_t(2));
        }  // closed while the second one is under way
        // Read after the manager is gone, so the table is in the state the next opening will find.
        const QByteArray table = contentOf(root->filePath(QStringLiteral("tasks.ini")));
        // Without this check a missing table would pass the two searches below, because
        // contentOf() returns an empty array for it.
        QVERIFY(!table.isEmpty());
        QVERIFY(!table.contains(access.toUtf8()));
        QVERIFY(!table.toLower().contains("bearer"));

        auto manager = newManager();
        const QList<DownloadTask> tasks = manager->loadTasks();
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks[0].taskId, doneId);
        QCOMPARE(tasks[0].url, done);
        QCOMPARE(tasks[0].status, DownloadTaskStatus::Complete);
        QCOMPARE(tasks[0].progress, 100);
        QCOMPARE(tasks[1].taskId, cutId);
        // The transfer was running at closing time. It comes back as Paused, the state that
        // resume() accepts.
        QCOMPARE(tasks[1].status, DownloadTaskStatus::Paused);
        // No bearer survives the restart: resuming needs a fresh one.
        scriptDocument(std::string());
        const QString resumed = manager->resume(cutId, bearer());
        QTRY_VERIFY_WITH_TIMEOUT(reported(resumed, DownloadTaskStatus::Complete), 10000);
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping: the comma between the two names would otherwise split the macro's arguments.
        QCOMPARE(filesUnder(folder),
                 (QStringList{QStringLiteral("SDS_DET0012.pdf"), QStringLiteral("TDS_DET0012.pdf")}));
    }

    void queueRunsThreeAtATime() {
        // Held answers keep the running slots occupied, so the fourth task cannot slip in before
        // it is inspected.
        scriptDocument(std::string(), true);
        auto manager = newManager();
        QStringList ids;
        for (int i = 0; i < 4; ++i)
            ids << manager->enqueue(productModel::documentLink("SDS", QStringLiteral("doc%1.pdf").arg(i)), bearer(),
                                    folder);
        // Three requests reach the server, which holds them; the fourth waits its turn.
        QTRY_COMPARE(api().requestsTo("GET", "/app/download/").size(), size_t(3));
        // Checked without waiting: a task is expected to have reported Running by the time its
        // request is recorded at the server.
        for (int i = 0; i < 3; ++i) QVERIFY(reported(ids[i], DownloadTaskStatus::Running));
        const std::optional<DownloadTask> fourth = manager->task(ids[3]);
        QVERIFY(fourth);
        QCOMPARE(fourth->status, DownloadTaskStatus::Enqueued);
        QVERIFY(!reported(ids[3], DownloadTaskStatus::Running));
        // This has to come before releaseStalls(). The fourth task starts as soon as a slot is
        // free, and with the old script its answer would be held too.
        scriptDocument(std::string());
        api().releaseStalls();
        for (const QString &id : ids) QTRY_VERIFY_WITH_TIMEOUT(reported(id, DownloadTaskStatus::Complete), 10000);
        QCOMPARE(filesUnder(folder).size(), 4);
        // Four documents and four requests: waiting in the queue neither repeats a transfer nor
        // drops one.
        QCOMPARE(api().requestsTo("GET", "/app/download/").size(), size_t(4));
    }

    // --- the progress relay ------------------------------------------------------------------

    void relayLogsAndForwardsToPort() {
        const QString name = QString::fromLatin1(kDownloaderPortName);
        // Clears any mapping left under this name, so the first callback finds no port and its
        // effect is limited to the log line.
        portRegistry::removePortNameMapping(name);
        LogCapture log;
        downloadCallback(QStringLiteral("t1"), 2, 40);
        QVERIFY(log.lines().contains(
            QStringLiteral("Callback on background isolate: task (t1) is in status (2) and process (40)")));

        MessagePort port;
        QSignalSpy spy(&port, &MessagePort::received);
        QVERIFY(portRegistry::registerPortWithName(&port, name));
        // A taken name is refused, even for the port that already holds it; replacing a port means
        // removing the mapping first.
        QVERIFY(!portRegistry::registerPortWithName(&port, name));
        // Sent from another thread, as the manager's worker does; received on this one.
        QThread *sender = QThread::create([] { downloadCallback(QStringLiteral("t2"), 3, 100); });
        sender->start();
        // The sender has to be finished before it is deleted, since destroying a running QThread
        // aborts the program. Waiting here does not run this thread's event loop, so the report is
        // picked up by the QTRY below.
        QVERIFY(sender->wait(5000));
        delete sender;
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toString(), QStringLiteral("t2"));
        QCOMPARE(spy[0][1].toInt(), 3);
        QCOMPARE(spy[0][2].toInt(), 100);
        QVERIFY(portRegistry::removePortNameMapping(name));
        // No port has the name at this moment, so this report must be dropped, not kept for the
        // next registration.
        downloadCallback(QStringLiteral("t3"), 2, 10);
        // A report sent once the port is back arrives after anything the one before could have
        // posted: when it is there, the unregistered one had its chance.
        QVERIFY(portRegistry::registerPortWithName(&port, name));
        downloadCallback(QStringLiteral("t4"), 2, 20);
        QTRY_VERIFY(!spy.isEmpty() && spy.last().at(0).toString() == QStringLiteral("t4"));
        // Two reports, t2 and t4. Had t3 been delivered late or queued, there would be three.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy[0][0].toString(), QStringLiteral("t2"));
        QVERIFY(portRegistry::removePortNameMapping(name));
    }

    void destroyedPortLeavesTheRegistry() {
        const QString name = QString::fromLatin1(kDownloaderPortName);
        {
            // The port goes out of scope without an explicit removal, so its destruction alone has
            // to clear the name. Otherwise the registry would keep a pointer to a dead object.
            MessagePort port;
            QVERIFY(portRegistry::registerPortWithName(&port, name));
        }
        QCOMPARE(portRegistry::lookupPortByName(name), nullptr);
        // send() returns false when nobody holds the name, so a report that arrives after its
        // receiver is gone is harmlessly turned away.
        QVERIFY(!portRegistry::send(name, QStringLiteral("t"), 2, 1));
    }
};

// Creates the application object whose event loop the QTRY waits depend on, then runs the private
// slots. The moc output is included after it because a Q_OBJECT class defined in a .cpp file has
// no header to generate it from.
QTEST_MAIN(TestDownloads)
#include "tst_downloads.moc"

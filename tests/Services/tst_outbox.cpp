// Field work kept on this computer: what a dead spot, a refusal, a restart and a second account do
// to a driver's confirmation, note and signature, against the demo API over HTTPS.
#include "Models/deliveryModel.h"
#include "Models/serivceModel.h"
#include "Services/outbox.h"
#include "Platform/wallClock.h"
#include "testclock.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

using testsupport::await;

namespace {

const QString kDriver = QStringLiteral("autista@fieldora.demo");
// Another account of this computer (any account the server knows).
const QString kOtherDriver = QStringLiteral("tecnico@fieldora.demo");
const std::string kStatusPath = "/api/aggiorna-status-consegna/";
const std::string kNotePath = "/api/aggiorna-info-consegna/";

DeliveryPtr stopWith(const QString &ddt, const QString &signaturePath = {}) {
    auto d = std::make_shared<Delivery>();
    d->ddt = ddt;
    d->nomeDestinazione = QStringLiteral("Bar Centrale");
    d->noteCorriere = QStringLiteral("lasciato al bancone");
    d->nomeCognomeFirma = QStringLiteral("Maria Rossi");
    if (!signaturePath.isEmpty()) d->fileFirma = signaturePath;
    return d;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A signature picture of a realistic size (about 100 KB), different in every byte position.
QByteArray signatureBytes() {
    QByteArray b("\x89PNG\r\n\x1A\n");
    for (int i = 0; b.size() < 100 * 1024; ++i) b.append(static_cast<char>((i * 131 + i / 7) & 0xFF));
    return b;
}

std::string partContent(const demoapi::RecordedRequest &r, const std::string &name, std::string *filename = nullptr) {
    for (const auto &p : r.parts)
        if (p.name == name) {
            if (filename) *filename = p.filename;
            return p.content;
        }
    return "(no part " + name + ")";
}

std::string email(const demoapi::RecordedRequest &r) {
    // The bearer's payload names the account; the demo issues plain base64url JWT payloads.
    const std::string auth = r.header("authorization").value_or("");
    const auto first = auth.find('.');
    const auto second = auth.find('.', first + 1);
    if (first == std::string::npos || second == std::string::npos) return {};
    const QByteArray payload = QByteArray::fromBase64(QByteArray::fromStdString(auth.substr(first + 1, second - first - 1)),
                                                      QByteArray::Base64UrlEncoding);
    return nlohmann::json::parse(payload.toStdString(), nullptr, false).value("email", std::string());
}

// What reaches the server, without what changes from one send to the next (the session and the
// multipart boundary).
struct Wire {
    std::string method, path, contentType, body;
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> parts;
    bool operator==(const Wire &) const = default;
};

Wire wireOf(const demoapi::RecordedRequest &r) {
    Wire w{r.method, r.path, r.header("content-type").value_or(""), r.body, {}};
    if (!r.parts.empty()) {
        w.body.clear();
        w.contentType = w.contentType.substr(0, w.contentType.find(';'));
        for (const auto &p : r.parts) w.parts.emplace_back(p.name, p.filename, p.contentType, p.content);
    }
    return w;
}

}  // namespace

class TestOutbox : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QTemporaryDir> temp;
    testsupport::TestClock clock;
    Config online;
    demoapi::DemoApi &api() { return server->api(); }
    QString boxFolder() const { return folder->filePath(QStringLiteral("outbox")); }

    std::unique_ptr<Outbox> openOutbox(const QString &account = kDriver) {
        auto box = std::make_unique<Outbox>(boxFolder());
        if (!box->isOpen()) qWarning() << box->openError();
        box->setAccount(account);
        return box;
    }
    // No connection at all: the API's address refuses at once.
    void goOffline() {
        Config c = online;
        c.apiHost = QStringLiteral("127.0.0.1:1");
        setConfig(c);
    }
    void goOnline() { setConfig(online); }
    QString signatureFile(const QString &name = QStringLiteral("firma.png")) {
        const QString path = temp->filePath(name);
        if (!writeFile(path, signatureBytes())) return {};
        return path;
    }
    // Waits for every send of the outbox to end.
    void settle(Outbox &box) {
        QTRY_VERIFY_WITH_TIMEOUT(!box.sending(), 20000);
        server->quiesce();
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        server = std::make_unique<testsupport::DemoServer>();
        online = config();
    }
    void init() {
        testsupport::failOnFaultWarnings();
        server->reset();
        server->signIn(kDriver.toStdString());
        goOnline();
        folder = std::make_unique<QTemporaryDir>();
        temp = std::make_unique<QTemporaryDir>();
        clock.install();
    }
    void cleanup() {
        api().clearScripts();
        api().releaseStalls();
        server->quiesce();
        clock.uninstall();
        goOnline();
    }
    void cleanupTestCase() { server.reset(); }

    // Sent at once when the server answers: the same bytes a direct send puts on the wire.
    void sentAtOnceAsADirectSendWould() {
        const QString picture = signatureFile();
        auto box = openOutbox();
        const DeliveryPtr viaOutbox = stopWith(QStringLiteral(" DDT 3123 / B "), picture);
        for (const OutboxWork &work : {deliveryModel::statusWork(*viaOutbox), deliveryModel::noteWork(*viaOutbox),
                                       deliveryModel::signatureWork(*viaOutbox)}) {
            const Outbox::Result r = await(box->submit(work));
            QCOMPARE(r.outcome, Outbox::Outcome::Sent);
            QCOMPARE(r.status, 200);
        }
        QCOMPARE(box->pendingCount(), 0);
        const auto queued = api().requests();
        api().clearRequests();

        const DeliveryPtr direct = stopWith(QStringLiteral(" DDT 3123 / B "), picture);
        QVERIFY(await(deliveryModel::updateStatusDelivery(direct)));
        QVERIFY(await(deliveryModel::updateInfoDelivery(direct)));
        QVERIFY(await(deliveryModel::firmaDelivery(direct)));
        const auto sentDirectly = api().requests();
        QCOMPARE(queued.size(), sentDirectly.size());
        for (size_t i = 0; i < queued.size(); ++i) {
            QVERIFY2(wireOf(queued[i]) == wireOf(sentDirectly[i]), queued[i].path.c_str());
            QCOMPARE(email(queued[i]), kDriver.toStdString());
        }
        // The signature went with the name the screen gives it and the picture whole.
        std::string filename;
        QCOMPARE(partContent(queued[2], "file", &filename), signatureBytes().toStdString());
        QCOMPARE(filename, std::string("firma.png"));
        // Nothing of it is left in the outbox's folder.
        QVERIFY(QDir(boxFolder() + QStringLiteral("/files")).isEmpty());
    }

    // The technician's work too: status, report, changes to it, photos and signature, the same
    // bytes as the direct requests (the count of attachments the outbox reads before an upload
    // aside).
    void callWorkAsADirectSendWould() {
        const QString picture = signatureFile();
        const QString photo = temp->filePath(QStringLiteral("banco frigo.jpg"));
        QVERIFY(writeFile(photo, signatureBytes().replace(0, 8, "\xFF\xD8\xFF\xE0jpeg")));
        auto box = openOutbox(QStringLiteral("tecnico@fieldora.demo"));
        serivceModel::installOutboxChecks(*box);
        server->signIn("tecnico@fieldora.demo");
        auto call = std::make_shared<ServiceCs>();
        call->codchia = 24011;
        call->ragsoc = QStringLiteral("Trattoria da Gino");
        call->status = QStringLiteral("E");
        call->cucina = QStringLiteral("Forno & piastre");
        call->tempo_impiegato = 45;
        call->duracqua = QStringLiteral("12 °f");
        call->note = QStringLiteral("Sostituita la guarnizione \"A\"");
        call->articoli = {ArticoService{.codart = QStringLiteral("GUA-12"), .descrizione = QStringLiteral("Guarnizione"),
                                        .quantita = 2, .prezzo = 3.5, .tipo = QStringLiteral("R"),
                                        .azione = QStringLiteral("sostituzione")}};
        call->immagini = {photo};
        call->nomeCognome = QStringLiteral("Gino Bianchi");
        call->fileFirma = picture;
        const QList<OutboxWork> works = {serivceModel::statusWork(*call), serivceModel::reportWork(*call, false),
                                         serivceModel::reportWork(*call, true), serivceModel::photosWork(*call),
                                         serivceModel::signatureWork(*call)};
        for (const OutboxWork &work : works) {
            QCOMPARE(work.group, QStringLiteral("chiamata:24011"));
            QCOMPARE(await(box->submit(work)).outcome, Outbox::Outcome::Sent);
        }
        auto writes = [this] {
            std::vector<demoapi::RecordedRequest> out;
            for (const auto &r : api().requests())
                if (r.method != "GET") out.push_back(r);
            return out;
        };
        const auto queued = writes();
        api().clearRequests();
        QVERIFY(await(serivceModel::updateStatusService(call)));
        QVERIFY(await(serivceModel::insertService(call)));
        QVERIFY(await(serivceModel::updateService(call)));
        QVERIFY(await(serivceModel::updloadImgService(call)));
        QVERIFY(await(serivceModel::firmaService(call)));
        const auto direct = writes();
        QCOMPARE(queued.size(), size_t(5));
        QCOMPARE(direct.size(), size_t(5));
        for (size_t i = 0; i < queued.size(); ++i) QVERIFY2(wireOf(queued[i]) == wireOf(direct[i]), queued[i].path.c_str());
        QCOMPARE(queued[1].method, std::string("POST"));
        QCOMPARE(queued[2].method, std::string("PUT"));
        std::string filename;
        QCOMPARE(partContent(queued[3], "file", &filename), partContent(direct[3], "file"));
        QCOMPARE(filename, std::string("banco frigo.jpg"));
        QCOMPARE(partContent(queued[4], "file"), signatureBytes().toStdString());
    }

    // A dead spot keeps the work, whatever form the failure takes, and the stop goes in the order
    // it was done when the server answers again.
    void keptOnTransportFailureThenSentInOrder_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no connection") << "offline";
        QTest::newRow("gateway without a server (503)") << "503";
        QTest::newRow("gateway time-out (504)") << "504";
        QTest::newRow("stalled, then dropped by the gateway") << "stall";
        QTest::newRow("no answer in time") << "timeout";
    }
    void keptOnTransportFailureThenSentInOrder() {
        QFETCH(QString, failure);
        auto box = openOutbox();
        const DeliveryPtr stop = stopWith(QStringLiteral("DDT3124/B"), signatureFile());
        if (failure == "offline") goOffline();
        if (failure == "503" || failure == "504") api().script("POST", kStatusPath, {.status = failure.toInt()});
        if (failure == "stall") api().script("POST", kStatusPath, {.stall = true});
        if (failure == "timeout") {
            api().script("POST", kStatusPath, {.hold = true});
            Config c = config();
            c.requestTimeoutMs = 300;
            setConfig(c);
        }
        auto status = box->submit(deliveryModel::statusWork(*stop));
        if (failure == "stall") {
            QTRY_COMPARE_WITH_TIMEOUT(api().requestsTo("POST", kStatusPath).size(), size_t(1), 20000);
            api().releaseStalls();
        }
        QCOMPARE(await(std::move(status)).outcome, Outbox::Outcome::Queued);
        // The signature waits behind the status, unsent: the server never sees it first.
        QCOMPARE(await(box->submit(deliveryModel::signatureWork(*stop))).outcome, Outbox::Outcome::Queued);
        settle(*box);
        QCOMPARE(box->waitingCount(), 2);
        for (const OutboxEntry &e : box->entries()) QCOMPARE(e.state, OutboxEntry::State::Waiting);
        for (const auto &r : api().requestsTo("POST", kStatusPath)) QVERIFY(r.parts.empty());

        // The picture the screen wrote may go with the temporary folder: the outbox has its own.
        temp.reset();
        api().clearScripts();
        api().releaseStalls();
        goOnline();
        server->quiesce();
        api().clearRequests();
        box->sendNow();
        QTRY_COMPARE_WITH_TIMEOUT(box->pendingCount(), 0, 20000);
        settle(*box);
        const auto sent = api().requestsTo("POST", kStatusPath);
        QCOMPARE(sent.size(), size_t(2));
        QVERIFY(sent[0].parts.empty());
        QCOMPARE(sent[0].formFields().at(0).second, std::string("DDT3124/B"));
        QCOMPARE(sent[1].parts.size(), size_t(4));
        QCOMPARE(partContent(sent[1], "file"), signatureBytes().toStdString());
    }

    // A refusal is shown, kept as refused with the server's status, and not sent again on its own;
    // the person may send it again by hand.
    void refusalKeptAndNotRetried() {
        auto box = openOutbox();
        const DeliveryPtr stop = stopWith(QStringLiteral("DDT3125/B"));
        api().script("POST", kNotePath, {.status = 400, .body = "{\"detail\":\"ddt sconosciuto\"}"});
        const Outbox::Result r = await(box->submit(deliveryModel::noteWork(*stop)));
        QCOMPARE(r.outcome, Outbox::Outcome::Refused);
        QCOMPARE(r.status, 400);
        QCOMPARE(box->entries().size(), 1);
        QCOMPARE(box->entries().first().state, OutboxEntry::State::Refused);
        QCOMPARE(box->entries().first().refusedStatus, 400);
        QCOMPARE(box->waitingCount(), 0);

        // A later write of the same stop goes; the refused one does not go with it.
        api().clearRequests();
        QCOMPARE(await(box->submit(deliveryModel::statusWork(*stop))).outcome, Outbox::Outcome::Sent);
        box->sendNow();
        clock.advance(Outbox::retryDelayMs(20));
        settle(*box);
        QCOMPARE(api().requestsTo("POST", kNotePath).size(), size_t(0));

        // Sent again by hand, once the server takes it.
        api().clearScripts();
        box->sendNow(box->entries().first().id);
        QTRY_COMPARE_WITH_TIMEOUT(box->pendingCount(), 0, 20000);
        settle(*box);
        QCOMPARE(api().requestsTo("POST", kNotePath).size(), size_t(1));
    }

    // After a failure the entry waits its pause on the clock, then goes on its own.
    void triedAgainAfterItsPause() {
        auto box = openOutbox();
        const DeliveryPtr stop = stopWith(QStringLiteral("DDT3126/B"));
        api().script("POST", kStatusPath, {.status = 503});
        QCOMPARE(await(box->submit(deliveryModel::statusWork(*stop))).outcome, Outbox::Outcome::Queued);
        settle(*box);
        api().clearScripts();
        api().clearRequests();
        clock.advance(Outbox::retryDelayMs(1) - 1);
        settle(*box);
        QCOMPARE(api().requestsTo("POST", kStatusPath).size(), size_t(0));
        clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(box->pendingCount(), 0, 20000);
        settle(*box);
        QCOMPARE(api().requestsTo("POST", kStatusPath).size(), size_t(1));
    }

    void pausesGrowAndStop_data() {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<qint64>("delay");
        QTest::newRow("first") << 1 << qint64(1000);
        QTest::newRow("second") << 2 << qint64(2000);
        QTest::newRow("ninth") << 9 << qint64(256000);
        QTest::newRow("tenth: five minutes at most") << 10 << qint64(300000);
        QTest::newRow("hundredth") << 100 << qint64(300000);
    }
    void pausesGrowAndStop() {
        QFETCH(int, attempts);
        QFETCH(qint64, delay);
        QCOMPARE(Outbox::retryDelayMs(attempts), delay);
    }

    // Work stays across a restart of the client, its files with it, and goes once it can.
    void keptAcrossARestart() {
        const QString picture = signatureFile();
        {
            auto box = openOutbox();
            goOffline();
            const DeliveryPtr stop = stopWith(QStringLiteral("DDT3127/B"), picture);
            QCOMPARE(await(box->submit(deliveryModel::statusWork(*stop))).outcome, Outbox::Outcome::Queued);
            QCOMPARE(await(box->submit(deliveryModel::signatureWork(*stop))).outcome, Outbox::Outcome::Queued);
            settle(*box);
        }
        QFile::remove(picture);
        goOnline();
        api().clearRequests();
        auto box = openOutbox();
        QTRY_COMPARE_WITH_TIMEOUT(box->pendingCount(), 0, 20000);
        settle(*box);
        const auto sent = api().requestsTo("POST", kStatusPath);
        QCOMPARE(sent.size(), size_t(2));
        std::string filename;
        QCOMPARE(partContent(sent[1], "file", &filename), signatureBytes().toStdString());
        QCOMPARE(filename, std::string("firma.png"));
    }

    // A store that cannot be read is kept whole under a dated name beside a new one, never
    // deleted nor replaced in place; what SQLite still reads of it is recovered, with the files
    // of its entries, and new work goes at once. A file emptied beside a log that holds its entries
    // is damaged, not new; an empty file alone is a new store.
    void damagedStoreKeptAsideAndWorkGoesOn_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("recovered");  // -1: nothing was set aside
        QTest::newRow("header overwritten") << "header" << 0;
        QTest::newRow("whole file overwritten") << "whole" << 0;
        QTest::newRow("last pages overwritten") << "tail" << 4;
        QTest::newRow("cut in half") << "half" << 4;
        QTest::newRow("emptied beside its log") << "emptiedWithLog" << 4;
        QTest::newRow("empty file alone") << "empty" << -1;
    }
    void damagedStoreKeptAsideAndWorkGoesOn() {
        QFETCH(QString, damage);
        QFETCH(int, recovered);
        const QString file = QDir(boxFolder()).filePath(QStringLiteral("outbox.sqlite"));
        QByteArray log;
        {
            auto box = openOutbox();
            goOffline();
            for (const QString &ddt : {QStringLiteral("DDT3124/B"), QStringLiteral("DDT3125/B"), QStringLiteral("DDT3126/B")})
                QCOMPARE(await(box->submit(deliveryModel::statusWork(*stopWith(ddt)))).outcome, Outbox::Outcome::Queued);
            const DeliveryPtr signed_ = stopWith(QStringLiteral("DDT3127/B"), signatureFile());
            QCOMPARE(await(box->submit(deliveryModel::signatureWork(*signed_))).outcome, Outbox::Outcome::Queued);
            // A kept round large enough to lie on pages after the entries'.
            box->keepList(QStringLiteral("giro"), QString(60000, QLatin1Char('x')));
            settle(*box);
            QFile wal(file + QStringLiteral("-wal"));
            QVERIFY(wal.open(QIODevice::ReadOnly));
            log = wal.readAll();
            QVERIFY(log.size() > 0);
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        QVERIFY(size > 8 * 4096);
        if (damage == QLatin1String("header")) {
            QVERIFY(f.write(QByteArray(100, 'Z')) == 100);
        } else if (damage == QLatin1String("whole")) {
            QVERIFY(f.write(QByteArray(size, 'Z')) == size);
        } else if (damage == QLatin1String("tail")) {
            QVERIFY(f.seek(size - 3 * 4096));
            QVERIFY(f.write(QByteArray(3 * 4096, 'Z')) == 3 * 4096);
        } else if (damage == QLatin1String("half")) {
            QVERIFY(f.resize(size / 2));
        } else {
            QVERIFY(f.resize(0));
            if (damage == QLatin1String("emptiedWithLog")) QVERIFY(writeFile(file + QStringLiteral("-wal"), log));
        }
        f.close();
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::ReadOnly));
        const QByteArray damagedBytes = damaged.readAll();
        damaged.close();

        goOnline();
        api().clearRequests();
        auto box = openOutbox();
        QVERIFY2(box->isOpen(), qPrintable(box->openError()));
        settle(*box);
        const QString kept = box->setAsideFolder();
        if (recovered < 0) {
            QVERIFY(kept.isEmpty());
        } else {
            // Kept whole, as found, beside the new store, under the day's date.
            QVERIFY2(QFileInfo(kept).fileName().startsWith(QStringLiteral("outbox-danneggiato-") +
                                                           wallNow().toString(QStringLiteral("yyyyMMdd-"))),
                     qPrintable(kept));
            QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(boxFolder()).absolutePath());
            QFile keptFile(QDir(kept).filePath(QStringLiteral("outbox.sqlite")));
            QVERIFY(keptFile.open(QIODevice::ReadOnly));
            QCOMPARE(keptFile.readAll(), damagedBytes);
            QStringList keptFiles;
            for (const QString &entry : QDir(QDir(kept).filePath(QStringLiteral("files"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                keptFiles << QDir(QDir(kept).filePath(QStringLiteral("files/") + entry)).entryList(QDir::Files);
            QCOMPARE(keptFiles, QStringList{QStringLiteral("firma.png")});
            if (damage == QLatin1String("emptiedWithLog")) {
                QFile keptLog(QDir(kept).filePath(QStringLiteral("outbox.sqlite-wal")));
                QVERIFY(keptLog.open(QIODevice::ReadOnly));
                QCOMPARE(keptLog.readAll(), log);
            }
            QCOMPARE(box->recoveredCount(), recovered);
            // What was recovered went now, the signature with its picture.
            QTRY_COMPARE_WITH_TIMEOUT(box->pendingCount(), 0, 20000);
            settle(*box);
            const auto sent = api().requestsTo("POST", kStatusPath);
            QCOMPARE(sent.size(), size_t(recovered));
            if (recovered > 0) QCOMPARE(partContent(sent.back(), "file"), signatureBytes().toStdString());
        }
        // Field work goes on with the store in place.
        api().clearRequests();
        QCOMPARE(await(box->submit(deliveryModel::statusWork(*stopWith(QStringLiteral("DDT3124/B"))))).outcome,
                 Outbox::Outcome::Sent);
        QCOMPARE(api().requestsTo("POST", kStatusPath).size(), size_t(1));
    }

    // A full disk: work that cannot be stored goes directly while the server answers (a file to
    // upload too), a refusal is a refusal, and without an answer the work is said not kept, never
    // silently lost. The disk is a small file system filled to the last byte.
    void fullDiskSendsDirectly() {
        if (::geteuid() != 0) QSKIP("mounting a small file system needs root");
        const QString disk = folder->filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("no tmpfs can be mounted here");
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
        } unmount{QFile::encodeName(disk)};
        const QString picture = signatureFile();
        auto box = std::make_unique<Outbox>(QDir(disk).filePath(QStringLiteral("outbox")));
        QVERIFY2(box->isOpen(), qPrintable(box->openError()));
        box->setAccount(kDriver);
        {
            QFile filler(QDir(disk).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray chunk(4096, 'f');
            while (filler.write(chunk) == chunk.size() && filler.flush()) {
            }
        }
        QSignalSpy notKept(box.get(), &Outbox::notKept);
        api().clearRequests();
        const DeliveryPtr stop = stopWith(QStringLiteral("DDT3124/B"), picture);
        QCOMPARE(await(box->submit(deliveryModel::statusWork(*stop))).outcome, Outbox::Outcome::Sent);
        QCOMPARE(await(box->submit(deliveryModel::signatureWork(*stop))).outcome, Outbox::Outcome::Sent);
        server->quiesce();
        const auto sent = api().requestsTo("POST", kStatusPath);
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(partContent(sent[1], "file"), signatureBytes().toStdString());
        QCOMPARE(box->pendingCount(), 0);
        QCOMPARE(notKept.count(), 0);

        api().script("POST", kNotePath, {.status = 400, .body = "{\"detail\":\"ddt sconosciuto\"}"});
        const Outbox::Result refused = await(box->submit(deliveryModel::noteWork(*stop)));
        QCOMPARE(refused.outcome, Outbox::Outcome::Refused);
        QCOMPARE(refused.status, 400);
        QCOMPARE(notKept.count(), 0);

        goOffline();
        const OutboxWork note = deliveryModel::noteWork(*stop);
        bool thrown = false;
        try {
            await(box->submit(note));
        } catch (const OutboxFullError &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(notKept.count(), 1);
        QCOMPARE(notKept.first().first().toString(), note.what);
        QCOMPARE(box->pendingCount(), 0);
    }

    // Two accounts on one computer: neither sees nor sends the other's work; each entry goes
    // with its own account's session, after a sign-out and a sign-in again.
    void accountsKeepTheirOwnWork() {
        auto box = openOutbox(kDriver);
        goOffline();
        QCOMPARE(await(box->submit(deliveryModel::statusWork(*stopWith(QStringLiteral("DDT3121/B"))))).outcome,
                 Outbox::Outcome::Queued);
        settle(*box);
        goOnline();

        box->setAccount(QString());
        QCOMPARE(box->waitingCount(kDriver), 1);
        server->signIn(kOtherDriver.toStdString());
        api().clearRequests();
        box->setAccount(kOtherDriver);
        QVERIFY(box->entries().isEmpty());
        QCOMPARE(box->waitingCount(), 0);
        QCOMPARE(await(box->submit(deliveryModel::statusWork(*stopWith(QStringLiteral("DDT3122/B"))))).outcome,
                 Outbox::Outcome::Sent);
        box->sendNow();
        settle(*box);
        auto sent = api().requestsTo("POST", kStatusPath);
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].formFields().at(0).second, std::string("DDT3122/B"));
        QCOMPARE(email(sent[0]), kOtherDriver.toStdString());
        // The other account's work cannot be removed from here either.
        QVERIFY(!box->remove(1));

        box->setAccount(QString());
        server->signIn(kDriver.toStdString());
        api().clearRequests();
        box->setAccount(kDriver);
        QTRY_COMPARE_WITH_TIMEOUT(box->pendingCount(), 0, 20000);
        settle(*box);
        sent = api().requestsTo("POST", kStatusPath);
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent[0].formFields().at(0).second, std::string("DDT3121/B"));
        QCOMPARE(email(sent[0]), kDriver.toStdString());
    }

    // Signed out (the session gone) the work waits, and is not refused.
    void waitsForTheSession() {
        auto box = openOutbox();
        server->resetStore();
        QCOMPARE(await(box->submit(deliveryModel::statusWork(*stopWith(QStringLiteral("DDT3124/B"))))).outcome,
                 Outbox::Outcome::Queued);
        settle(*box);
        QCOMPARE(api().requestsTo("POST", kStatusPath).size(), size_t(0));
        QCOMPARE(box->waitingCount(), 1);
    }

    // Work whose earlier attempt may have reached the server is checked there before it goes
    // again, and not sent twice when the server has it.
    void checkedBeforeSendingAgain_data() {
        QTest::addColumn<bool>("serverHasIt");
        QTest::newRow("the server stored it") << true;
        QTest::newRow("the server does not have it") << false;
    }
    void checkedBeforeSendingAgain() {
        QFETCH(bool, serverHasIt);
        auto box = openOutbox();
        int checks = 0;
        box->setArrivalCheck(QStringLiteral("consegna.stato"), [&](const OutboxEntry &e) -> QCoro::Task<bool> {
            ++checks;
            co_return e.mayHaveArrived && serverHasIt;
        });
        api().script("POST", kStatusPath, {.hold = true, .applied = true});
        Config c = config();
        c.requestTimeoutMs = 300;
        setConfig(c);
        QCOMPARE(await(box->submit(deliveryModel::statusWork(*stopWith(QStringLiteral("DDT3129/B"))))).outcome,
                 Outbox::Outcome::Queued);
        settle(*box);
        QVERIFY(box->entries().first().mayHaveArrived);
        QCOMPARE(checks, 0);
        api().clearScripts();
        api().releaseStalls();
        goOnline();
        server->quiesce();
        api().clearRequests();
        box->sendNow();
        QTRY_COMPARE_WITH_TIMEOUT(box->pendingCount(), 0, 20000);
        settle(*box);
        QCOMPARE(checks, 1);
        QCOMPARE(api().requestsTo("POST", kStatusPath).size(), size_t(serverHasIt ? 0 : 1));
    }

    // A new report whose answer went missing is looked for among the open calls before it is
    // posted again: found, it is done; not there, it goes once more.
    void reportInsertCheckedBeforeSendingAgain_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("the server stored it") << true;
        QTest::newRow("the server does not have it") << false;
    }
    void reportInsertCheckedBeforeSendingAgain() {
        QFETCH(bool, stored);
        const QString technician = QStringLiteral("tecnico@fieldora.demo");
        server->signIn(technician.toStdString());
        auto box = openOutbox(technician);
        serivceModel::installOutboxChecks(*box);
        const QList<ServiceCsPtr> open = await(serivceModel::fetchOpenServices());
        QVERIFY(!open.isEmpty());
        ServiceCsPtr call = open.first();
        call->cucina = QStringLiteral("Forno & piastre");
        call->tempo_impiegato = 50;
        call->matricole = QStringLiteral("LV-2231");
        call->articoli = {ArticoService{.codart = QStringLiteral("GUA-12"), .descrizione = QStringLiteral("Guarnizione"),
                                        .quantita = 2, .prezzo = 3.5, .tipo = QStringLiteral("R"),
                                        .azione = QStringLiteral("sostituzione")}};
        api().script("POST", "/service/salva-service/", {.status = 201, .hold = true, .applied = stored});
        Config c = config();
        c.requestTimeoutMs = 300;
        setConfig(c);
        QCOMPARE(await(box->submit(serivceModel::reportWork(*call, false))).outcome, Outbox::Outcome::Queued);
        settle(*box);
        QVERIFY(box->entries().first().mayHaveArrived);
        api().clearScripts();
        api().releaseStalls();
        goOnline();
        server->quiesce();
        api().clearRequests();
        box->sendNow();
        QTRY_COMPARE_WITH_TIMEOUT(box->pendingCount(), 0, 20000);
        settle(*box);
        QCOMPARE(api().requestsTo("GET", "/service/elenco-chiamate-aperte").size(), size_t(1));
        QCOMPARE(api().requestsTo("POST", "/service/salva-service/").size(), size_t(stored ? 0 : 1));
        // Either way the server ends with the report.
        for (const ServiceCsPtr &held : await(serivceModel::fetchOpenServices()))
            if (held->codchia == call->codchia)
                QVERIFY2(serivceModel::reportOf(*held) == serivceModel::reportOf(*call),
                         serivceModel::reportOf(*held).dump().c_str());
    }

    // Removed by the person: the entry and its files go.
    void removedWithItsFiles() {
        auto box = openOutbox();
        goOffline();
        QCOMPARE(await(box->submit(deliveryModel::signatureWork(*stopWith(QStringLiteral("DDT3130/B"), signatureFile()))))
                     .outcome,
                 Outbox::Outcome::Queued);
        settle(*box);
        QVERIFY(!QDir(boxFolder() + QStringLiteral("/files")).isEmpty());
        QVERIFY(box->remove(box->entries().first().id));
        QCOMPARE(box->pendingCount(), 0);
        QVERIFY(QDir(boxFolder() + QStringLiteral("/files")).isEmpty());
    }

    // The outbox's files are this user's only.
    void readableByTheUserOnly() {
        auto box = openOutbox();
        QVERIFY(box->isOpen());
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(boxFolder() + QStringLiteral("/outbox.sqlite")) & others,
                 QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(boxFolder()) & (others | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestOutbox)
#include "tst_outbox.moc"

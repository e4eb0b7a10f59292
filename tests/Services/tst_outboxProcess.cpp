// A client killed in the middle of a stop's signature: started again, it finishes the job, and the
// server ends with the stop delivered and one whole signature. The client is a real process
// (outboxProbe) killed with SIGKILL while the demo API holds one of its requests, so nothing of
// the client's own shutdown runs.
#include "Services/outbox.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using testsupport::await;

namespace {

const QString kDriver = QStringLiteral("autista@fieldora.demo");
const QString kTechnician = QStringLiteral("tecnico@fieldora.demo");
const std::string kReportPath = "/service/salva-service/";
const QString kDdt = QStringLiteral("DDT3124/B");  // not yet delivered in the demo round
const QString kSigner = QStringLiteral("Maria Rossi");
// The confirmation and the signature upload share this path; the upload is the multipart one.
const std::string kStatusPath = "/api/aggiorna-status-consegna/";

// A signature picture of a realistic size (about 100 KB), different in every byte position.
QByteArray signatureBytes() {
    QByteArray b("\x89PNG\r\n\x1A\n");
    for (int i = 0; b.size() < 100 * 1024; ++i) b.append(static_cast<char>((i * 131 + i / 7) & 0xFF));
    return b;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::string field(const demoapi::RecordedRequest &r, const std::string &name) {
    for (const auto &p : r.parts)
        if (p.name == name && p.filename.empty()) return p.content;
    for (const auto &[k, v] : r.formFields())
        if (k == name) return v;
    return "(no field " + name + ")";
}

const demoapi::RecordedPart *filePart(const demoapi::RecordedRequest &r) {
    for (const auto &p : r.parts)
        if (p.name == "file") return &p;
    return nullptr;
}

// The writes of the stop as the server received them: "stato" for the confirmation, "firma" for
// the upload.
QStringList kindsOf(const std::vector<demoapi::RecordedRequest> &requests) {
    QStringList kinds;
    for (const auto &r : requests) kinds << (r.parts.empty() ? QStringLiteral("stato") : QStringLiteral("firma"));
    return kinds;
}

}  // namespace

class TestOutboxProcess : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::DemoServer> server;
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<QProcess> probe;
    QByteArray probeOut;
    demoapi::DemoApi &api() { return server->api(); }
    QString boxFolder() const { return temp->filePath(QStringLiteral("outbox")); }
    QString picture() const { return temp->filePath(QStringLiteral("firma.png")); }

    void startProbe(const QStringList &mode, const QString &account = kDriver, const QStringList &options = {}) {
        probe = std::make_unique<QProcess>();
        probeOut.clear();
        probe->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(probe.get(), &QProcess::readyReadStandardOutput, this, [this] { probeOut += probe->readAllStandardOutput(); });
        probe->start(QStringLiteral(FIELDORA_OUTBOX_PROBE),
                     QStringList{QStringLiteral("--folder"), boxFolder(), QStringLiteral("--api-host"), config().apiHost,
                                 QStringLiteral("--ca-file"), config().extraCaFile, QStringLiteral("--session-file"),
                                 temp->filePath(QStringLiteral("session.json")), QStringLiteral("--account"), account} +
                         options + mode);
        QVERIFY2(probe->waitForStarted(), qPrintable(probe->errorString()));
    }
    bool probePrinted(const QByteArray &line) const { return probeOut.split('\n').contains(line); }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        server = std::make_unique<testsupport::DemoServer>();
    }
    void init() {
        testsupport::failOnFaultWarnings();
        server->reset();
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
        // The probe signs in with the session a sign-in leaves in the store.
        server->signIn(kDriver.toStdString());
        QVERIFY(writeFile(temp->filePath(QStringLiteral("session.json")),
                          server->memory().peek(StoreKey::Token).value_or(QString()).toUtf8()));
        QVERIFY(writeFile(picture(), signatureBytes()));
    }
    void cleanup() {
        if (probe && probe->state() != QProcess::NotRunning) {
            probe->kill();
            probe->waitForFinished();
        }
        probe.reset();
        api().clearScripts();
        api().releaseStalls();
    }
    void cleanupTestCase() { server.reset(); }

    // A technician's report whose answer never came (the server stored it, the client gave up
    // waiting), found on the server when the outbox looked; the client is then killed, as on the
    // signature screen. Started again with the same report, the call has it and nothing is
    // inserted: the server ends with one report.
    void killedAfterAReportFoundOnTheServer() {
        server->signIn(kTechnician.toStdString());
        QVERIFY(writeFile(temp->filePath(QStringLiteral("session.json")),
                          server->memory().peek(StoreKey::Token).value_or(QString()).toUtf8()));
        const nlohmann::json open = server->answerTo(kTechnician.toStdString(), QStringLiteral("service/elenco-chiamate-aperte"));
        const QString codchia = QString::number(open.at(0).at("codchia").get<std::int64_t>());
        api().script("POST", kReportPath, demoapi::Scripted{.stall = true, .applied = true});

        startProbe({QStringLiteral("report"), codchia}, kTechnician,
                   {QStringLiteral("--request-timeout-ms"), QStringLiteral("500")});
        QTRY_VERIFY_WITH_TIMEOUT(probePrinted("inserted kept"), 30000);
        // The outbox looks the report up, finds it and sends nothing more.
        QTRY_VERIFY_WITH_TIMEOUT(probePrinted("sent 0"), 30000);
        QCOMPARE(api().requestsTo("POST", kReportPath).size(), size_t(1));
        probe->kill();
        QTRY_COMPARE_WITH_TIMEOUT(probe->state(), QProcess::NotRunning, 30000);
        QCOMPARE(probe->exitStatus(), QProcess::CrashExit);
        api().clearScripts();
        api().releaseStalls();

        startProbe({QStringLiteral("report"), codchia}, kTechnician);
        QTRY_VERIFY_WITH_TIMEOUT(probePrinted("sent 0"), 30000);
        QVERIFY2(probePrinted("held"), probeOut.constData());
        QCOMPARE(api().requestsTo("POST", kReportPath).size(), size_t(1));
        QVERIFY(api().requestsTo("PUT", kReportPath).empty());
        const nlohmann::json after = server->answerTo(kTechnician.toStdString(), QStringLiteral("service/elenco-chiamate-aperte"));
        for (const nlohmann::json &c : after)
            if (QString::number(c.at("codchia").get<std::int64_t>()) == codchia) {
                QCOMPARE(c.at("cucina").get<std::string>(), std::string("Lavastoviglie"));
                QCOMPARE(c.at("tempo_impiegato").get<int>(), 45);
            }
    }

    // Killed with one of the two writes on the server's side: the confirmation, or the upload,
    // either still being taken in or stored with its answer lost. Started again, the client sends
    // what the server may lack, in order, and stops once all is there.
    void killedDuringTheSignature_data() {
        QTest::addColumn<int>("passFirst");  // requests of the path the server answers normally
        QTest::addColumn<bool>("stored");  // whether the server stores the held request
        QTest::addColumn<QStringList>("sentAgain");
        QTest::newRow("upload held before the server stored it") << 1 << false << QStringList{"firma"};
        QTest::newRow("upload stored, its answer lost") << 1 << true << QStringList{"firma"};
        QTest::newRow("confirmation stored, its answer lost") << 0 << true << QStringList{"stato", "firma"};
    }
    void killedDuringTheSignature() {
        QFETCH(int, passFirst);
        QFETCH(bool, stored);
        QFETCH(QStringList, sentAgain);
        api().script("POST", kStatusPath,
                     stored ? demoapi::Scripted{.hold = true, .applied = true, .passFirst = passFirst}
                            : demoapi::Scripted{.stall = true, .passFirst = passFirst});

        startProbe({QStringLiteral("sign"), kDdt, picture(), kSigner});
        // Both writes are committed before either is awaited, and the one the server holds has
        // arrived whole: the kill lands between the two writes or inside the upload.
        QTRY_VERIFY_WITH_TIMEOUT(probePrinted("stored"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(api().requestsTo("POST", kStatusPath).size(), size_t(passFirst + 1), 30000);
        const QStringList firstRun = kindsOf(api().requestsTo("POST", kStatusPath));
        QCOMPARE(firstRun.last(), passFirst == 0 ? QStringLiteral("stato") : QStringLiteral("firma"));
        probe->kill();
        QTRY_COMPARE_WITH_TIMEOUT(probe->state(), QProcess::NotRunning, 30000);
        QCOMPARE(probe->exitStatus(), QProcess::CrashExit);
        QVERIFY(!probePrinted("sent 0"));

        // The server back to normal; the held request's worker ends (its client is gone).
        api().clearScripts();
        api().releaseStalls();
        api().clearRequests();

        startProbe({QStringLiteral("send")});
        QTRY_VERIFY_WITH_TIMEOUT(probePrinted("sent 0"), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(probe->state(), QProcess::NotRunning, 30000);
        QCOMPARE(probe->exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe->exitCode(), 0);

        // Only what the server may lack goes again, the confirmation first.
        const auto again = api().requestsTo("POST", kStatusPath);
        QCOMPARE(kindsOf(again), sentAgain);
        for (const auto &r : again) QCOMPARE(field(r, "ddt"), kDdt.toStdString());
        const demoapi::RecordedPart *file = filePart(again.back());
        QVERIFY(file);
        QCOMPARE(file->filename, std::string("firma.png"));
        QCOMPARE(file->content, signatureBytes().toStdString());
        QCOMPARE(field(again.back(), "nomeCognome"), kSigner.toStdString());

        // The server has the stop delivered, signed by the signer, with the whole picture.
        const nlohmann::json round = server->answerTo(kDriver.toStdString(), QStringLiteral("api/elenco-consegne"));
        const auto stop = std::find_if(round.begin(), round.end(),
                                       [](const nlohmann::json &s) { return s.at("ddt") == kDdt.toStdString(); });
        QVERIFY(stop != round.end());
        QCOMPARE(stop->at("consegnato").get<bool>(), true);
        QCOMPARE(stop->at("nomeCognomeFirma").get<std::string>(), kSigner.toStdString());
        QCOMPARE(stop->at("nomeFileFirma").get<std::string>(), std::string("consegna_DDT3124_B_firmata.pdf"));
        api::Request read{.path = QStringLiteral("api/firme/") + kDdt};
        const api::Response kept = await(api::send(std::move(read)));
        QCOMPARE(kept.status, 200);
        QCOMPARE(kept.body, signatureBytes());

        // Nothing is left on this computer: no entry, no copy of the picture.
        Outbox box(boxFolder());
        QVERIFY(box.isOpen());
        box.setAccount(kDriver);
        QCOMPARE(box.pendingCount(), 0);
        QVERIFY(QDir(boxFolder() + QStringLiteral("/files")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOutboxProcess)
#include "tst_outboxProcess.moc"

// A client reduced to its outbox, for the tests that kill it in the middle of a send: it opens the
// outbox in a folder, stores a stop's signature as the signature screen does (the confirmation,
// then the upload, both stored before either is awaited) and sends, or only sends what waits, or
// hands a technician's report of a call to the outbox as "Procedi" does.
//
//   outboxProbe --folder DIR --api-host HOST:PORT --ca-file CA.pem --session-file SESSION.json
//               --account EMAIL [--request-timeout-ms MS] sign DDT PICTURE.png SIGNER
//   outboxProbe ... send
//   outboxProbe ... report CODCHIA
//
// "stored" once both writes are committed; "sent 0" once nothing of the account is left, then it
// quits. A report prints "held" when the server holds it already (nothing is handed over),
// "inserted" or "updated" with the outcome ("sent", "kept", "refused") otherwise; then "sent 0"
// once nothing is left, and it stays until it is killed. What it prints is read by the test, so
// each line is flushed at once.
#include "Models/deliveryModel.h"
#include "Models/serivceModel.h"
#include "Platform/store.h"
#include "Services/outbox.h"
#include "config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void say(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int fail(const QString &why) {
    std::fputs(qPrintable(QStringLiteral("outboxProbe: ") + why + QLatin1Char('\n')), stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("outbox folder"), QStringLiteral("dir"));
    const QCommandLineOption hostOption(QStringLiteral("api-host"), QStringLiteral("API host:port"), QStringLiteral("host"));
    const QCommandLineOption caOption(QStringLiteral("ca-file"), QStringLiteral("trusted CA (PEM)"), QStringLiteral("file"));
    const QCommandLineOption sessionOption(QStringLiteral("session-file"), QStringLiteral("stored session (JSON)"),
                                           QStringLiteral("file"));
    const QCommandLineOption accountOption(QStringLiteral("account"), QStringLiteral("signed-in account"),
                                           QStringLiteral("email"));
    const QCommandLineOption timeoutOption(QStringLiteral("request-timeout-ms"), QStringLiteral("inactivity time-out"),
                                           QStringLiteral("ms"));
    parser.addOptions({folderOption, hostOption, caOption, sessionOption, accountOption, timeoutOption});
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("sign DDT PICTURE SIGNER | send | report CODCHIA"));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    const bool sign = args.value(0) == QLatin1String("sign") && args.size() == 4;
    const bool report = args.value(0) == QLatin1String("report") && args.size() == 2;
    if (!sign && !report && !(args.value(0) == QLatin1String("send") && args.size() == 1))
        return fail(QStringLiteral("mode: sign DDT PICTURE SIGNER | send | report CODCHIA"));
    for (const QCommandLineOption *o : {&folderOption, &hostOption, &caOption, &sessionOption, &accountOption})
        if (!parser.isSet(*o)) return fail(QStringLiteral("--%1 missing").arg(o->names().first()));

    Config c;
    c.apiHost = parser.value(hostOption);
    c.siteHost = c.apiHost;
    c.imageHost = QStringLiteral("127.0.0.1:1");
    c.extraCaFile = parser.value(caOption);
    if (parser.isSet(timeoutOption)) c.requestTimeoutMs = parser.value(timeoutOption).toInt();
    setConfig(c);
    QFile sessionFile(parser.value(sessionOption));
    if (!sessionFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("session file not readable"));
    auto memory = std::make_unique<InMemoryStore>();
    memory->put(StoreKey::Token, QString::fromUtf8(sessionFile.readAll()));
    setStore(std::move(memory));

    auto box = std::make_shared<Outbox>(parser.value(folderOption));
    if (!box->isOpen()) return fail(box->openError());
    serivceModel::installOutboxChecks(*box);

    // Done when nothing of the account is left and no send is under way; a failed send waits its
    // pause and goes again on its own, as in the client.
    bool done = false;
    bool handedOver = !report;
    auto checkDone = [&box, &done, &handedOver, report] {
        if (!done && handedOver && !box->sending() && box->pendingCount() == 0) {
            done = true;
            say(QStringLiteral("sent %1").arg(box->pendingCount()));
            if (!report) QCoreApplication::quit();
        }
    };
    QObject::connect(box.get(), &Outbox::changed, &app, checkDone, Qt::QueuedConnection);

    // Setting the account sends what it has waiting, as a start of the client does.
    box->setAccount(parser.value(accountOption));
    if (sign) {
        Delivery stop;
        stop.ddt = args.at(1);
        stop.nomeDestinazione = QStringLiteral("Bar Centrale");
        stop.nomeCognomeFirma = args.at(3);
        stop.fileFirma = args.at(2);
        try {
            // Their outcomes are not awaited: the end is what the outbox holds, read above.
            box->submit(deliveryModel::statusWork(stop));
            box->submit(deliveryModel::signatureWork(stop));
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
        say(QStringLiteral("stored"));
    }
    // The call as the open list has it, its report filled in as the technician did; the same
    // report in every run.
    auto handOver = [&]() -> QCoro::Task<void> {
        const std::int64_t codchia = args.at(1).toLongLong();
        ServiceCsPtr call;
        for (const ServiceCsPtr &c : co_await serivceModel::fetchOpenServices())
            if (c->codchia == codchia) call = c;
        if (!call) {
            say(QStringLiteral("no call"));
            co_return;
        }
        call->cucina = QStringLiteral("Lavastoviglie");
        call->tempo_impiegato = 45;
        call->note = QStringLiteral("Sostituita la pompa del brillantante");
        const std::optional<ServiceCs> held = serivceModel::heldReport(*box, *call);
        if (held && serivceModel::reportOf(*held) == serivceModel::reportOf(*call)) {
            say(QStringLiteral("held"));
        } else {
            const Outbox::Result result = co_await box->submit(serivceModel::reportWork(*call, held.has_value()));
            if (result.outcome != Outbox::Outcome::Refused) serivceModel::rememberSavedReport(*box, *call);
            say(QStringLiteral("%1 %2").arg(held ? QStringLiteral("updated") : QStringLiteral("inserted"),
                                            result.outcome == Outbox::Outcome::Sent     ? QStringLiteral("sent")
                                            : result.outcome == Outbox::Outcome::Queued ? QStringLiteral("kept")
                                                                                        : QStringLiteral("refused")));
        }
        handedOver = true;
        checkDone();
    };
    std::optional<QCoro::Task<void>> handing;
    if (report) handing.emplace(handOver());
    QTimer::singleShot(0, &app, checkDone);
    return app.exec();
}

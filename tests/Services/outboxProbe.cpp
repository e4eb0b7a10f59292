// A client reduced to its outbox, for the tests that kill it in the middle of a send: it opens the
// outbox in a folder, stores a stop's signature as the signature screen does (the confirmation,
// then the upload, both stored before either is awaited) and sends, or only sends what waits.
//
//   outboxProbe --folder DIR --api-host HOST:PORT --ca-file CA.pem --session-file SESSION.json
//               --account EMAIL sign DDT PICTURE.png SIGNER
//   outboxProbe ... send
//
// "stored" once both writes are committed; "sent 0" once nothing of the account is left, then it
// quits. What it prints is read by the test, so each line is flushed at once.
#include "Models/deliveryModel.h"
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
    parser.addOptions({folderOption, hostOption, caOption, sessionOption, accountOption});
    parser.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("sign DDT PICTURE SIGNER | send"));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    const bool sign = args.value(0) == QLatin1String("sign") && args.size() == 4;
    if (!sign && !(args.value(0) == QLatin1String("send") && args.size() == 1))
        return fail(QStringLiteral("mode: sign DDT PICTURE SIGNER | send"));
    for (const QCommandLineOption *o : {&folderOption, &hostOption, &caOption, &sessionOption, &accountOption})
        if (!parser.isSet(*o)) return fail(QStringLiteral("--%1 missing").arg(o->names().first()));

    Config c;
    c.apiHost = parser.value(hostOption);
    c.siteHost = c.apiHost;
    c.imageHost = QStringLiteral("127.0.0.1:1");
    c.extraCaFile = parser.value(caOption);
    setConfig(c);
    QFile sessionFile(parser.value(sessionOption));
    if (!sessionFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("session file not readable"));
    auto memory = std::make_unique<InMemoryStore>();
    memory->put(StoreKey::Token, QString::fromUtf8(sessionFile.readAll()));
    setStore(std::move(memory));

    Outbox box(parser.value(folderOption));
    if (!box.isOpen()) return fail(box.openError());

    // Done when nothing of the account is left and no send is under way; a failed send waits its
    // pause and goes again on its own, as in the client.
    bool done = false;
    auto checkDone = [&box, &done] {
        if (!done && !box.sending() && box.pendingCount() == 0) {
            done = true;
            say(QStringLiteral("sent %1").arg(box.pendingCount()));
            QCoreApplication::quit();
        }
    };
    QObject::connect(&box, &Outbox::changed, &app, checkDone, Qt::QueuedConnection);

    // Setting the account sends what it has waiting, as a start of the client does.
    box.setAccount(parser.value(accountOption));
    if (sign) {
        Delivery stop;
        stop.ddt = args.at(1);
        stop.nomeDestinazione = QStringLiteral("Bar Centrale");
        stop.nomeCognomeFirma = args.at(3);
        stop.fileFirma = args.at(2);
        try {
            // Their outcomes are not awaited: the end is what the outbox holds, read above.
            box.submit(deliveryModel::statusWork(stop));
            box.submit(deliveryModel::signatureWork(stop));
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
        say(QStringLiteral("stored"));
    }
    QTimer::singleShot(0, &app, checkDone);
    return app.exec();
}

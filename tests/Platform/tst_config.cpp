// Where the client's settings come from (the ini file, the environment, the command line, in
// rising priority) and how the position and route settings are read and used.
#include "Platform/routeHandOff.h"
#include "commandLine.h"
#include "config.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTextStream>

// Feeds tables of inputs to Config::load, the route address builder and the command line handler,
// each test taking its rows from the _data function beside it. The configuration tests share state
// that outlives a row: the ini file at iniPath() and three environment variables. init() clears
// that state before each row, so a row sees only what it sets itself. Within a row the order
// matters: the ini file and the environment are written first, then the settings are loaded, then
// compared.
class TestConfig : public QObject {
    Q_OBJECT

    QString iniPath() const {
        // Worked out afresh at each call, so it follows the test mode that initTestCase() switches
        // on.
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
            .filePath(QStringLiteral("fieldora.ini"));
    }

private slots:
    // Moves the standard locations to test folders. It has to come before the first init(), which
    // would otherwise delete the ini file in the user's own configuration folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        // On the first row there is no file yet; remove() then just returns false, which is
        // ignored.
        QFile::remove(iniPath());
        qunsetenv("FIELDORA_POSITION");
        qunsetenv("FIELDORA_ROUTE_URL_TEMPLATE");
        qunsetenv("FIELDORA_ANSWER_DEADLINE_MS");
    }
    // Leaves no ini file or variable behind after the last row.
    void cleanupTestCase() { init(); }

    void fixedPosition_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("set");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("none") << "" << "" << "" << false << 0.0 << 0.0;
        QTest::newRow("ini") << "44.2225, 12.0408" << "" << "" << true << 44.2225 << 12.0408;
        QTest::newRow("environment over ini") << "1,1" << "44.5,11.3" << "" << true << 44.5 << 11.3;
        QTest::newRow("option over both") << "1,1" << "2,2" << "--position=-33.9,151.2" << true << -33.9 << 151.2;
        // The comma only separates the two numbers, so this text falls into four pieces and is
        // refused, not read as 44 and 2225.
        QTest::newRow("decimal comma") << "" << "44,2225,12,0408" << "" << false << 0.0 << 0.0;
        QTest::newRow("latitude out of range") << "" << "91,12" << "" << false << 0.0 << 0.0;
        QTest::newRow("longitude out of range") << "" << "44,181" << "" << false << 0.0 << 0.0;
        // "nan" converts to a double without an error, and every comparison with it is false, so a
        // check for values outside the range would not catch it.
        QTest::newRow("not a number") << "" << "nan,12" << "" << false << 0.0 << 0.0;
        QTest::newRow("one number") << "" << "44.2" << "" << false << 0.0 << 0.0;
    }
    void fixedPosition() {
        QFETCH(QString, ini);
        QFETCH(QString, env);
        QFETCH(QString, option);
        QFETCH(bool, set);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        if (!ini.isEmpty()) {
            // The settings object lives only in this block: its destructor writes the file, so the
            // value is on disk before Config::load runs.
            QSettings s(iniPath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("position"), ini);
        }
        if (!env.isEmpty()) qputenv("FIELDORA_POSITION", env.toUtf8());
        QStringList args{QStringLiteral("fieldora")};
        if (!option.isEmpty()) args << option;
        const Config c = Config::load(args);
        QCOMPARE(c.hasFixedPosition, set);
        // The zeros in the refused rows are fillers. 0,0 is a real place, so hasFixedPosition
        // alone tells whether a position was given.
        if (set) {
            QCOMPARE(c.fixedLatitude, latitude);
            QCOMPARE(c.fixedLongitude, longitude);
        }
    }

    // The whole-answer deadline, read like the other settings; a value that is no positive
    // number of milliseconds leaves the generous default.
    void answerDeadline_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("ms");
        // 300000 ms is five minutes.
        QTest::newRow("default") << "" << "" << "" << 300000;
        QTest::newRow("ini") << "120000" << "" << "" << 120000;
        QTest::newRow("environment over ini") << "120000" << "90000" << "" << 90000;
        QTest::newRow("option over both") << "120000" << "90000" << "--answer-deadline-ms=4500" << 4500;
        QTest::newRow("zero") << "" << "0" << "" << 300000;
        QTest::newRow("negative") << "" << "" << "--answer-deadline-ms=-5" << 300000;
        // The whole text has to be a number: the leading 5 is not taken on its own.
        QTest::newRow("not a number") << "5 minuti" << "" << "" << 300000;
    }
    void answerDeadline() {
        QFETCH(QString, ini);
        QFETCH(QString, env);
        QFETCH(QString, option);
        QFETCH(int, ms);
        if (!ini.isEmpty()) {
            QSettings s(iniPath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("answerDeadlineMs"), ini);
        }
        if (!env.isEmpty()) qputenv("FIELDORA_ANSWER_DEADLINE_MS", env.toUtf8());
        QStringList args{QStringLiteral("fieldora")};
        if (!option.isEmpty()) args << option;
        const Config c = Config::load(args);
        QCOMPARE(c.answerDeadlineMs, ms);
        // The request timeout is a setting of its own and stays at 60000 ms even in the row that
        // lowers the deadline to 4500.
        QCOMPARE(c.requestTimeoutMs, 60000);
    }

    void routeAddress_data() {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("address");
        QTest::newRow("default") << "" << ""
                                 << "https://www.openstreetmap.org/directions?engine=fossgis_osrm_car"
                                    "&route=44.222500%2C12.040800%3B45.100000%2C-0.500000";
        // Each placeholder becomes a coordinate with six decimals, so 12.0408 gives 12.040800. The
        // commas here belong to the template's path and stay as they are, unlike the %2C in the
        // default address.
        QTest::newRow("environment") << "https://maps.example/dir/{fromLat},{fromLon}/{toLat},{toLon}" << ""
                                     << "https://maps.example/dir/44.222500,12.040800/45.100000,-0.500000";
        // A template may use only some of the placeholders; this one leaves out the starting
        // point.
        QTest::newRow("option over environment")
            << "https://a.example/{fromLat}" << "--route-url-template=https://b.example/?to={toLat},{toLon}"
            << "https://b.example/?to=45.100000,-0.500000";
        QTest::newRow("not an address") << "no scheme {toLat}" << "" << "";
    }
    void routeAddress() {
        QFETCH(QString, env);
        QFETCH(QString, option);
        QFETCH(QString, address);
        if (!env.isEmpty()) qputenv("FIELDORA_ROUTE_URL_TEMPLATE", env.toUtf8());
        QStringList args{QStringLiteral("fieldora")};
        if (!option.isEmpty()) args << option;
        const Config c = Config::load(args);
        // Degrees with a point whatever the system's language.
        const QLocale before;
        // Italian writes 44,222500, and that comma would be confused with the one between latitude
        // and longitude.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        // The names hold spaces, & and ?, which would upset an address; the expected addresses
        // carry coordinates only.
        const QUrl url = routeHandOff::routeAddress(c.routeUrlTemplate, Waypoint{QStringLiteral("La tua posizione"), 44.2225, 12.0408},
                                                    Waypoint{QStringLiteral("Bar & Co?"), 45.1, -0.5});
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave later tests in Italian.
        QLocale::setDefault(before);
        QCOMPARE(url.toString(QUrl::FullyEncoded), address);
    }

    // What the command line does before a window opens.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");  // -1: goes on to open the window
        QTest::addColumn<QString>("out");  // a text the standard output holds
        QTest::addColumn<QString>("err");  // a text the error output holds
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--api-host <host[:porta]>" << "";
        QTest::newRow("help names the program") << QStringList{"--help"} << 0 << "Uso: fieldora [opzioni]" << "";
        QTest::newRow("help lists the environment") << QStringList{"-h"} << 0 << "FIELDORA_CA_FILE" << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "fieldora " FIELDORA_VERSION_TEXT << "";
        QTest::newRow("a setting") << QStringList{"--api-host=127.0.0.1:8443", "--ca-file=/tmp/ca.pem"} << -1 << ""
                                   << "";
        QTest::newRow("misspelt setting") << QStringList{"--api-hots=127.0.0.1"} << 2 << ""
                                          << "fieldora: Unknown option 'api-hots'.";
        // Qt's own options, written with a single dash, must pass through, while an unknown option
        // such as --api-hots ends the program with code 2.
        QTest::newRow("toolkit options") << QStringList{"-platform", "offscreen", "-style", "fusion"} << -1 << ""
                                         << "";
        QTest::newRow("other arguments") << QStringList{"ordine.pdf", "altro"} << -1 << "" << "";
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QString outText;
        QString errText;
        QTextStream outStream(&outText);
        QTextStream errStream(&errText);
        args.prepend(QStringLiteral("fieldora"));
        // An empty result means the program goes on to open its window; value_or turns it into the
        // table's -1.
        QCOMPARE(commandLine::handle(args, outStream, errStream).value_or(-1), code);
        if (!out.isEmpty()) QVERIFY2(outText.contains(out), qPrintable(outText));
        if (!err.isEmpty()) QVERIFY2(errText.contains(err), qPrintable(errText));
        // A start that goes on must print nothing on either stream.
        if (code == -1) QVERIFY(outText.isEmpty() && errText.isEmpty());
        // Every setting the configuration reads is offered.
        if (args.contains(QStringLiteral("--help")))
            for (const ConfigOption &o : configOptions())
                QVERIFY2(outText.contains(QStringLiteral("--") + o.name), qPrintable(o.name));
    }
};

// A QCoreApplication is enough here: no window is opened, so the test needs no display.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"

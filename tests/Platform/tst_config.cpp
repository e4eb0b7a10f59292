// Where the client's settings come from (the ini file, the environment, the command line, in
// rising priority) and how the position and route settings are read and used.
#include "Platform/routeHandOff.h"
#include "config.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

class TestConfig : public QObject {
    Q_OBJECT

    QString iniPath() const {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
            .filePath(QStringLiteral("fieldora.ini"));
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        QFile::remove(iniPath());
        qunsetenv("FIELDORA_POSITION");
        qunsetenv("FIELDORA_ROUTE_URL_TEMPLATE");
    }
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
        QTest::newRow("decimal comma") << "" << "44,2225,12,0408" << "" << false << 0.0 << 0.0;
        QTest::newRow("latitude out of range") << "" << "91,12" << "" << false << 0.0 << 0.0;
        QTest::newRow("longitude out of range") << "" << "44,181" << "" << false << 0.0 << 0.0;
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
            QSettings s(iniPath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("position"), ini);
        }
        if (!env.isEmpty()) qputenv("FIELDORA_POSITION", env.toUtf8());
        QStringList args{QStringLiteral("fieldora")};
        if (!option.isEmpty()) args << option;
        const Config c = Config::load(args);
        QCOMPARE(c.hasFixedPosition, set);
        if (set) {
            QCOMPARE(c.fixedLatitude, latitude);
            QCOMPARE(c.fixedLongitude, longitude);
        }
    }

    void routeAddress_data() {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("address");
        QTest::newRow("default") << "" << ""
                                 << "https://www.openstreetmap.org/directions?engine=fossgis_osrm_car"
                                    "&route=44.222500%2C12.040800%3B45.100000%2C-0.500000";
        QTest::newRow("environment") << "https://maps.example/dir/{fromLat},{fromLon}/{toLat},{toLon}" << ""
                                     << "https://maps.example/dir/44.222500,12.040800/45.100000,-0.500000";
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
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        const QUrl url = routeHandOff::routeAddress(c.routeUrlTemplate, Waypoint{QStringLiteral("La tua posizione"), 44.2225, 12.0408},
                                                    Waypoint{QStringLiteral("Bar & Co?"), 45.1, -0.5});
        QLocale::setDefault(before);
        QCOMPARE(url.toString(QUrl::FullyEncoded), address);
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"

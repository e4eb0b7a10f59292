// The map view and the map of the round: where places land (normalised coordinates, framing with
// a margin), tiles from the demo API's tile server and a usable map without them, pins that
// open their stop, and the route from a pin.
#include "Platform/mapView.h"
#include "Screens/4_Warehouse/DeliveryList.h"
#include "Screens/4_Warehouse/MapsDelivery.h"
#include "Screens/5_Service/MapsService.h"
#include "main.h"
#include "screenfixture.h"

#include <QSignalSpy>
#include <QToolButton>

using namespace screentesting;
using testsupport::await;

namespace {

const QString kDriver = QStringLiteral("autista@fieldora.demo");
const GeoPosition kDepot{44.2225, 12.0408};

DeliveryPtr stopAt(const QString &name, double lat, double lon, bool delivered) {
    auto d = std::make_shared<Delivery>();
    d->nomeDestinazione = name;
    d->latitudine = lat;
    d->longitudine = lon;
    d->consegnato = delivered;
    d->ddt = QStringLiteral("DDT 1/B");
    d->indirizzo = QStringLiteral("Via Roma 1");
    d->citta = QStringLiteral("Forlì");
    d->cap = QStringLiteral("47121");
    d->colli = 3;
    return d;
}

QColor colourAt(QWidget *w, QPointF at) { return QColor(w->grab().toImage().pixel(at.toPoint())); }

}  // namespace

class TestMaps : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    AppWindow *win = nullptr;

    QWidget *window() { return win->window(); }

    MapsDelivery *openMap(QList<DeliveryPtr> stops) {
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        auto *screen = win->show(new MapsDelivery(kDepot, std::move(stops)));
        // The framing is posted once the screen shows: one pass over the event queue runs it.
        QTest::qWait(0);
        return screen;
    }

    void useDemoTiles(bool served) {
        Config c = config();
        c.mapTileUrlTemplate = served ? QStringLiteral("http://127.0.0.1:%1/tiles/{z}/{x}/{y}.png")
                                            .arg(fx.api().imagePort())
                                      : QStringLiteral("http://127.0.0.1:1/tiles/{z}/{x}/{y}.png");
        c.mapAttribution = QStringLiteral("Mappa dimostrativa");
        setConfig(c);
    }

private slots:
    void initTestCase() { fx.startSuite({.servePictures = true}); }
    void init() {
        fx.startCase();
        installFakeLocation().grantAll();
    }
    void cleanup() {
        fx.endCase();
        win = nullptr;
    }
    void cleanupTestCase() { fx.endSuite(); }

    void normalised_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("wantLat");
        QTest::addColumn<double>("wantLon");
        QTest::newRow("in range") << 44.2 << 12.0 << 44.2 << 12.0;
        QTest::newRow("latitude above") << 91.0 << 0.0 << 90.0 << 0.0;
        QTest::newRow("latitude below") << -120.0 << 0.0 << -90.0 << 0.0;
        QTest::newRow("longitude past 180") << 0.0 << 190.0 << 0.0 << -170.0;
        QTest::newRow("longitude past -180") << 0.0 << -190.0 << 0.0 << 170.0;
        QTest::newRow("longitude 180") << 0.0 << 180.0 << 0.0 << -180.0;
        QTest::newRow("several turns") << 0.0 << -910.0 << 0.0 << 170.0;
    }
    void normalised() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, wantLat);
        QFETCH(double, wantLon);
        const GeoPosition p = mapMath::normalised(lat, lon);
        QCOMPARE(p.latitude, wantLat);
        QCOMPARE(p.longitude, wantLon);
        // A place and its projection back agree (away from the poles, where the map stops).
        if (std::abs(wantLat) < 80) {
            const GeoPosition back = mapMath::unproject(mapMath::project(p, 12), 12);
            QVERIFY(std::abs(back.latitude - p.latitude) < 1e-9);
            QVERIFY(std::abs(back.longitude - p.longitude) < 1e-9);
        }
    }

    void framingKeepsEveryPinInView_data() {
        QTest::addColumn<QList<DeliveryPtr>>("stops");
        QTest::newRow("a round around the depot") << QList<DeliveryPtr>{stopAt("A", 44.20, 12.00, false),
                                                                        stopAt("B", 44.26, 12.09, true),
                                                                        stopAt("C", 44.23, 12.05, false)};
        // Unreadable coordinates become 0,0: that stop is left off, and the framing stays on the rest.
        QTest::newRow("a stop at 0,0") << QList<DeliveryPtr>{stopAt("A", 44.20, 12.00, false),
                                                             stopAt("Senza coordinate", 0, 0, false)};
        QTest::newRow("only the depot") << QList<DeliveryPtr>{};
    }
    void framingKeepsEveryPinInView() {
        QFETCH(QList<DeliveryPtr>, stops);
        useDemoTiles(false);
        MapsDelivery *screen = openMap(stops);
        MapView *map = screen->map();
        QTRY_VERIFY(map->zoom() != 14.4746 || stops.isEmpty());
        for (const GeoPosition &p : screen->framedPoints()) {
            const QPointF at = map->screenPoint(p);
            QVERIFY2(at.x() >= 59 && at.x() <= map->width() - 59, qPrintable(QString::number(at.x())));
            // The pin stands above its point: its top must be inside the margin too.
            QVERIFY2(at.y() - 40 >= 59 && at.y() <= map->height() - 59, qPrintable(QString::number(at.y())));
        }
    }

    // A place whose coordinates could not be read (0 as written) is not put in the Gulf of
    // Guinea: it is left off the map, which frames the rest, and a notice says how many are off.
    // The data keeps its 0.
    void placesWithoutCoordinatesStayOffTheMap_data() {
        QTest::addColumn<QString>("map");  // "delivery" or "service"
        QTest::addColumn<QList<QPointF>>("places");  // latitude, longitude
        QTest::addColumn<QString>("notice");  // "" : none shown
        const QPointF a(44.20, 12.00);
        const QPointF b(44.26, 12.09);
        QTest::newRow("round, two without") << "delivery" << QList<QPointF>{a, QPointF(0, 0), b, QPointF(0, 0)}
                                            << "2 consegne senza coordinate non sono sulla mappa";
        QTest::newRow("round, one without") << "delivery" << QList<QPointF>{QPointF(0, 0), a}
                                            << "1 consegna senza coordinate non è sulla mappa";
        QTest::newRow("round, only a latitude read") << "delivery" << QList<QPointF>{a, QPointF(44.2, 0)}
                                                     << "1 consegna senza coordinate non è sulla mappa";
        QTest::newRow("round, every stop placed") << "delivery" << QList<QPointF>{a, b} << "";
        QTest::newRow("calls, one without") << "service" << QList<QPointF>{a, QPointF(0, 0), b}
                                            << "1 assistenza senza coordinate non è sulla mappa";
        QTest::newRow("calls, all without") << "service" << QList<QPointF>{QPointF(0, 0), QPointF(0, 0)}
                                            << "2 assistenze senza coordinate non sono sulla mappa";
    }
    void placesWithoutCoordinatesStayOffTheMap() {
        QFETCH(QString, map);
        QFETCH(QList<QPointF>, places);
        QFETCH(QString, notice);
        useDemoTiles(false);
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        PinMapScreen *screen = nullptr;
        QList<int> placed;  // indexes of the places with coordinates
        for (int i = 0; i < places.size(); ++i)
            if (places[i].x() != 0 && places[i].y() != 0) placed << i;
        QList<DeliveryPtr> stops;
        QList<ServiceCsPtr> calls;
        for (int i = 0; i < places.size(); ++i) {
            const QString name = QStringLiteral("Luogo %1").arg(i);
            stops << stopAt(name, places[i].x(), places[i].y(), false);
            auto call = std::make_shared<ServiceCs>();
            call->nomedest = name;
            call->latitudine = places[i].x();
            call->longitudine = places[i].y();
            calls << call;
        }
        if (map == QLatin1String("delivery"))
            screen = win->show(new MapsDelivery(kDepot, stops));
        else
            screen = win->show(new MapsService(kDepot, calls));
        QTest::qWait(0);
        MapView *view = screen->map();
        QCOMPARE(view->pins().size(), placed.size());
        for (const GeoPosition &p : screen->framedPoints()) QVERIFY(p.latitude != 0 && p.longitude != 0);
        // Framed on what is there: the round around the depot, not half a continent.
        QTRY_VERIFY(view->zoom() >= 10);
        auto *label = screen->findChild<QLabel *>(QStringLiteral("unplaced"));
        if (notice.isEmpty()) {
            QVERIFY(!label || !label->isVisible());
        } else {
            QVERIFY(label && label->isVisible());
            QCOMPARE(label->text(), notice);
            QCOMPARE(clippedTextOf(label), QString());
        }
        // The data keeps its 0.
        for (int i = 0; i < places.size(); ++i) {
            QCOMPARE(stops[i]->latitudine, places[i].x());
            QCOMPARE(calls[i]->longitudine, places[i].y());
        }
        // A pin still opens its own place.
        if (!placed.isEmpty()) {
            const GeoPosition p{places[placed.last()].x(), places[placed.last()].y()};
            QTest::mouseClick(view, Qt::LeftButton, {}, (view->screenPoint(p) - QPointF(0, 20)).toPoint());
            Overlay *dialog = nullptr;
            QTRY_VERIFY((dialog = visibleOverlay(window(), map == QLatin1String("delivery") ? QStringLiteral("stopDialog")
                                                                                           : QStringLiteral("callDialog"))));
            QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("title"))->text().startsWith(
                QStringLiteral("Luogo %1").arg(placed.last())));
        }
    }

    void pinsWithAndWithoutTiles_data() {
        QTest::addColumn<bool>("served");
        QTest::newRow("tiles from the demo") << true;
        QTest::newRow("no tile server") << false;
    }
    void pinsWithAndWithoutTiles() {
        QFETCH(bool, served);
        useDemoTiles(served);
        // Two stops with the same name at the same latitude are two pins.
        MapsDelivery *screen = openMap({stopAt("Bar Centrale", 44.22, 12.03, true),
                                        stopAt("Bar Centrale", 44.22, 12.06, false)});
        MapView *map = screen->map();
        QCOMPARE(map->pins().size(), 2);
        QTRY_VERIFY(map->zoom() != 14.4746);
        if (served) {
            QTRY_VERIFY_WITH_TIMEOUT((map->grab(), map->tilesMissing() == 0 && map->tilesDrawn() > 0), 10000);
        } else {
            map->grab();
            QCOMPARE(map->tilesDrawn(), 0);
            // The neutral ground where tiles are missing.
            QCOMPARE(colourAt(map, QPointF(map->width() / 2.0, 5)), MapView::ground());
        }
        // The pins' colours by their hue, a little above their tips: green delivered, red to do.
        const QColor delivered = colourAt(map, map->screenPoint({44.22, 12.03}) - QPointF(0, 30));
        const QColor open = colourAt(map, map->screenPoint({44.22, 12.06}) - QPointF(0, 30));
        QVERIFY2(std::abs(delivered.hueF() * 360 - 120) < 8, qPrintable(delivered.name()));
        QVERIFY2(open.hueF() * 360 < 8 || open.hueF() * 360 > 352, qPrintable(open.name()));
    }

    void zoomControls() {
        useDemoTiles(false);
        MapsDelivery *screen = openMap({stopAt("A", 44.20, 12.00, false)});
        MapView *map = screen->map();
        QTRY_VERIFY(map->zoom() != 14.4746);
        const double before = map->zoom();
        click(map->zoomInButton());
        QCOMPARE(map->zoom(), std::min(before + 1, mapMath::kMaxZoom));
        click(map->zoomOutButton());
        click(map->zoomOutButton());
        QCOMPARE(map->zoom(), before - 1);
        // Dragging moves the map with the pointer.
        const GeoPosition centre = map->center();
        QTest::mousePress(map, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(map, QPoint(340, 300));
        QTest::mouseMove(map, QPoint(400, 300));
        QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(400, 300));
        QVERIFY(map->center().longitude < centre.longitude);
        // The own position, read at opening, can be centred on.
        QTRY_VERIFY(map->ownPositionButton()->isEnabled() || !map->ownPosition());
    }

    void pinOpensItsStopAndRoutes() {
        useDemoTiles(false);
        Config c = config();
        c.routeUrlTemplate = QStringLiteral("https://maps.example/?from={fromLat},{fromLon}&to={toLat},{toLon}");
        setConfig(c);
        FakeLocation &location = installFakeLocation();
        location.grantAll();
        location.position = kDepot;
        RecordingUrlOpener &opener = installUrlOpener(true);
        MapsDelivery *screen = openMap({stopAt("Bar Centrale", 44.20, 12.00, false), stopAt("Hotel", 44.25, 12.08, true)});
        MapView *map = screen->map();
        QTRY_VERIFY(map->zoom() != 14.4746);
        for (int i = 0; i < 2; ++i) {
            const QPointF tip = map->screenPoint({screen->deliveries()[i]->latitudine, screen->deliveries()[i]->longitudine});
            QTest::mouseClick(map, Qt::LeftButton, {}, (tip - QPointF(0, 20)).toPoint());
            Overlay *dialog = nullptr;
            QTRY_VERIFY((dialog = visibleOverlay(window(), QStringLiteral("stopDialog"))));
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(),
                     screen->deliveries()[i]->nomeDestinazione + QStringLiteral(" #DDT 1/B"));
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("address"))->text(), QStringLiteral("Via Roma 1, Forlì, 47121"));
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("colli"))->text(), QStringLiteral("Colli: 3"));
            click(dialog->findChild<QPushButton *>(QStringLiteral("navigatore")));
            QTRY_COMPARE(opener.launched.size(), i + 1);
            // "Navigatore" leaves the dialog open; a click outside closes it.
            QVERIFY(visibleOverlay(window(), QStringLiteral("stopDialog")));
            clickOutside(dialog);
            QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("stopDialog")));
        }
        // Two presses, two routes of two points each: from here to that stop.
        QCOMPARE(opener.launched[0].toString(),
                 QStringLiteral("https://maps.example/?from=44.222500,12.040800&to=44.200000,12.000000"));
        QCOMPARE(opener.launched[1].toString(),
                 QStringLiteral("https://maps.example/?from=44.222500,12.040800&to=44.250000,12.080000"));
    }

    void listOpensTheMapOfTheRound() {
        useDemoTiles(false);
        fx.storeSession(kDriver);
        win = &fx.openWindow();
        auto *list = win->show(new DeliveryList(win->context()));
        QSignalSpy loaded(list, &DeliveryList::loaded);
        QTRY_VERIFY(loaded.count() > 0);
        QVERIFY(list->mapButton()->isEnabled());
        click(list->mapButton());
        QTRY_TOP_IS(*win, "MapsDelivery");
        auto *screen = static_cast<MapsDelivery *>(win->top());
        // Every stop of the round, delivered or not, whatever the list's filter; the demo round's
        // stop whose coordinates cannot be read stays off the map, and the notice counts it.
        qsizetype unplaced = 0;
        for (const DeliveryPtr &d : list->deliveries())
            if (d->latitudine == 0 && d->longitudine == 0) ++unplaced;
        QCOMPARE(unplaced, 1);
        QCOMPARE(screen->map()->pins().size(), list->deliveries().size() - unplaced);
        QVERIFY(screen->unplacedNotice()->isVisible());
        QCOMPARE(screen->unplacedNotice()->text(), QStringLiteral("1 consegna senza coordinate non è sulla mappa"));
        QVERIFY(!visibleLoader(window()));
    }
};

QTEST_MAIN(TestMaps)
#include "tst_maps.moc"

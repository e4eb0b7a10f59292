// The customer home and the customer drawer against the demo API: the promoted article, the
// entry tiles behind the version check, the strips and their failures, and the drawer's entries.
#include "Models/anagraModel.h"
#include "Models/orderModel.h"
#include "Models/userModel.h"
#include "Platform/imageCache.h"
#include "Models/categoryModel.h"
#include "Screens/3_Clients/Artico/catalogueModels.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/3_Clients/Order/SelectOrderScreen.h"
#include "Screens/3_Clients/ClientNavDrawer.h"
#include "Screens/homeScreens.h"
#include "Services/versionAppServiceWindows.h"
#include "main.h"
#include "screenfixture.h"

#include <QAbstractAnimation>
#include <QListView>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>

using namespace screentesting;
using testsupport::await;

namespace {

// Signed in before each case by init(), and used again as the stored username in the customer row
// of drawerHomeReplacesTheStack.
const QString kCustomer = QStringLiteral("cliente@fieldora.demo");
// Compared letter for letter with the label, so the two trailing dots count. Both product areas
// are expected to show this same text.
const QString kProductsError = QStringLiteral("errore caricamento prodotti..");

// Builds one article as the server would send it. Stock and price are strings, not numbers, and
// the image is passed as JSON rather than as a string so that a caller can give nullptr and get a
// real JSON null for an article without a picture.
nlohmann::ordered_json catalogueEntry(const std::string &codart, const std::string &name,
                                      const std::string &description, const nlohmann::json &image) {
    return {{"codart", codart},  {"descrizione", name}, {"descrizione_estesa", description},
            {"immagine", image}, {"esistenza", "24.0"}, {"listino", "3.90"},
            {"sds", ""},         {"tds", ""},           {"moca", ""},
            {"bloccato", false}, {"codcla", "CAF"},     {"desccla", "Caffè e bevande"}};
}

// Gives the first count articles as the text of a JSON array, in a fixed order: promoBody(2) holds
// CAF001 and DET014. The count must lie between 0 and 3, because the index is not checked against
// the three entries. The order matters to the cases: the second article is the one they expect in
// the promotion box, and the third is the one without a picture.
std::string promoBody(int count) {
    const std::vector<nlohmann::ordered_json> entries = {
        catalogueEntry("CAF001", "Caffè in grani miscela bar 1 kg", "Miscela 80% arabica, tostatura media",
                       "caffe/grani1kg.jpg"),
        catalogueEntry("DET014", "Detergente lavastoviglie professionale 12 kg",
                       "Per acque dure, dosaggio automatico; non schiumogeno", "detergenti/lavastoviglie12.jpg"),
        catalogueEntry("TOV220", "Tovaglioli 2 veli 33x33 bianchi", "Confezione da 100 pezzi", nullptr),
    };
    // A default-constructed value would be null and dump as "null" when count is 0. Starting from
    // an explicit array makes that case "[]", a valid empty list.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) array.push_back(entries[std::size_t(i)]);
    return array.dump();
}

// Collects the text of the "name" label inside each tile, in the order findChildren returns the
// tiles. A tile without such a label is skipped, so the list can be shorter than the number of
// tiles. An empty list means there are no tiles or no labels.
QStringList namesIn(const QWidget *strip, const QString &tileName) {
    QStringList out;
    for (const QWidget *tile : strip->findChildren<QWidget *>(tileName))
        if (const auto *name = tile->findChild<QLabel *>(QStringLiteral("name"))) out << name->text();
    return out;
}

// An area with no message label and one whose label is empty both give an empty string, so a
// comparison with an empty text means that no message can be read there.
QString messageIn(const QWidget *area) {
    const auto *label = area->findChild<QLabel *>(QStringLiteral("message"));
    return label ? label->text() : QString();
}

// Qt's animations on a clock the case moves: time passes only in advanceBy(), so a glide can be
// looked at half way however busy the machine is. Installed before the animations it drives start.
class ManualAnimations : public QAnimationDriver {
public:
    // Installing replaces Qt's own animation clock for the whole thread, not just for one screen,
    // and the destructor gives it back. An instance therefore has to live exactly as long as the
    // case that needs it.
    ManualAnimations() { install(); }
    ~ManualAnimations() override { uninstall(); }
    // Qt expects the time since the driver was last started, not the absolute clock, hence the
    // subtraction. With the clock at 40 when started and at 290 now, this gives 250.
    qint64 elapsed() const override { return now_ - startedAt_; }
    // The clock has to move before advance() is called, because advance() makes Qt read elapsed()
    // and move the running animations to that time. In the other order each step would show the
    // time of the step before.
    void advanceBy(qint64 ms) {
        now_ += ms;
        advance();
    }
    // An animation just started waits for the event loop to hand it to the timer: one step at a
    // time until it has begun to move. False when it never does.
    bool startMoving(const QAbstractAnimation *animation) {
        for (int step = 0; step < 1000 && animation->currentTime() == 0; ++step) {
            QCoreApplication::processEvents();
            advanceBy(1);
        }
        return animation->currentTime() > 0;
    }
    // Runs the animation to its end. False when it never ends.
    bool finish(const QAbstractAnimation *animation) {
        for (int step = 0; step < 1000 && animation->state() != QAbstractAnimation::Stopped; ++step) {
            QCoreApplication::processEvents();
            advanceBy(10);
        }
        return animation->state() == QAbstractAnimation::Stopped;
    }

protected:
    // Called by Qt when there are animations to drive. The present time becomes the new zero, so a
    // second glide does not begin with the time the first one used up. The base call is still
    // needed, as it marks the driver as running.
    void start() override {
        startedAt_ = now_;
        QAnimationDriver::start();
    }

private:
    // Only advanceBy() changes this, and it carries on across several animations. It is startedAt_
    // that is moved up at each start.
    qint64 now_ = 0;
    qint64 startedAt_ = 0;
};

}  // namespace

// Qt Test runs each private slot as a case, with init() before and cleanup() after every data row.
// A case scripts the server's answers first, then shows the home, then waits for a signal or a
// condition before it looks at widgets. Answers scripted after showHome() could come too late for
// the requests the home makes. The server pointer lasts for the suite, while the window, and the
// cart reached through it, are taken anew for each row.
class TestClientHome : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    // Borrowed from the fixture, which owns it. It is set in initTestCase(), so nothing that uses
    // api() may run before that.
    testsupport::DemoServer *server = nullptr;
    // Also owned by the fixture and set again by each init(). Pointers to screens taken from it
    // must not be carried over from one case to the next.
    AppWindow *win = nullptr;

    demoapi::DemoApi &api() { return server->api(); }
    QWidget *window() { return win->window(); }
    Order &cart() { return win->app()->cart(); }

    // Gives null when no such dialog is showing, so cases use it both to find the dialog and to
    // check that there is none.
    UpdateDialog *visibleUpdateDialog() {
        return visibleOverlay<UpdateDialog>(window(), QStringLiteral("UpdateDialog"));
    }

    // The window's context goes to the new screen, so init() must have run. Cases attach their
    // signal spies after this returns and so rely on the answers being handled later, when the
    // event loop runs, and not while the screen is being shown.
    ClientHomeScreenWindows *showHome() {
        auto *home = win->show(new ClientHomeScreenWindows(win->context()));
        return home;
    }

    // Opens the drawer of the screen on top through its title-bar button.
    ClientNavDrawer *openDrawer(ClientHomeScreenWindows *home) {
        click(home->findChild<QToolButton *>(QStringLiteral("menu")));
        // The state is read straight after the click, without waiting, so the drawer must report
        // itself open as soon as the button is pressed. Otherwise the result is null, which
        // callers have to check before using it.
        return home->clientDrawer()->isOpen() ? home->clientDrawer() : nullptr;
    }

    // A minimal article for filling the cart. Callers pass a different code for each line they
    // want: ART0 and ART1 give two lines, whatever the quantity of each.
    static ProductPtr line(const QString &codart, std::int64_t quantity) {
        auto p = std::make_shared<Product>();
        p->codart = codart;
        p->name = QStringLiteral("Articolo ") + codart;
        p->price = 2.5;
        p->quantita = quantity;
        return p;
    }

private slots:
    // The suite has to be started before the server is asked for. The pointer is kept here so that
    // each case can reach the server through api().
    void initTestCase() {
        fx.startSuite();
        server = &fx.server();
    }
    // The session is stored before the window opens, so the application starts with the customer
    // already signed in. The server's state for the case is prepared before either of them.
    void init() {
        fx.startCase();
        storeValidSession(*server, kCustomer);
        win = &fx.openWindow();
    }
    void cleanup() { fx.endCase(); }
    void cleanupTestCase() { fx.endSuite(); }

    // --- entry tiles and the version check ----------------------------------------------------

    void entryTiles_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("published");  // empty: the demo's own version, the installed one
        QTest::newRow("catalogue, same version") << "catalogueTile"
                                                 << "";
        QTest::newRow("new order, same version") << "newOrderTile"
                                                 << "";
        QTest::newRow("catalogue, newer version") << "catalogueTile"
                                                  << "3.1.2";
        QTest::newRow("new order, newer version") << "newOrderTile"
                                                  << "3.1.2";
    }
    void entryTiles() {
        QFETCH(QString, tile);
        QFETCH(QString, published);
        // The body is a JSON string, so the quotes belong to it: 3.1.2 is sent as "3.1.2" with its
        // quotation marks. With an empty value nothing is scripted and the demo's own answer
        // stands.
        if (!published.isEmpty())
            api().script("GET", "/app/version", {.status = 200, .body = "\"" + published.toStdString() + "\""});
        Anagra customer;
        customer.conto = 1001;
        customer.ragSoc = QStringLiteral("Bar Centrale Srl");
        customer.tipoBF = 2;
        customer.codPaga = 31;
        // The account must be completely stored before the home is shown, because the cart is
        // later expected to carry these same values: 1001, 2 and 31. They differ from each other,
        // so a mix-up between the fields would show.
        QVERIFY(await(anagraModel::saveAnagraPrefs(customer)));

        ClientHomeScreenWindows *home = showHome();
        // The tile is pressed only once the version answer is in. The result then depends on the
        // version and not on whether the answer or the click came first.
        QTRY_VERIFY(home->gate()->answered());
        click(home->findChild<QPushButton *>(tile));

        if (published.isEmpty()) {
            QTRY_VERIFY(qobject_cast<SelectOrderScreen *>(win->top()));
            // Two levels are the home and the order choice on top of it. Choosing a catalogue
            // below adds a third.
            QCOMPARE(win->nav()->depth(), 2);
            QVERIFY(!visibleUpdateDialog());
            // The account fields reach the cart once a catalogue is chosen.
            click(qobject_cast<SelectOrderScreen *>(win->top())->catalogueTile());
            QTRY_VERIFY(qobject_cast<AllArticoScreen *>(win->top()));
            QCOMPARE(win->nav()->depth(), 3);
            QCOMPARE(cart().conto, qint64(1001));
            QCOMPARE(cart().tipobf, qint64(2));
            QCOMPARE(cart().codpaga, qint64(31));
        } else {
            UpdateDialog *dialog = visibleUpdateDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(),
                     QString("Nuova versione disponibile " + published));
            // Whatever the press started has run its course: the home stays while the dialog is up.
            server->quiesce();
            QCOMPARE(win->top(), home);
            // The stored account is 1001, so a zero here shows that the blocked press did not
            // start an order behind the dialog.
            QCOMPARE(cart().conto, qint64(0));
            // Dismissed by a click outside, the home is usable again.
            clickOutside(dialog);
            QTRY_VERIFY(!visibleUpdateDialog());
        }
    }

    // --- fitting the window -------------------------------------------------------------------

    // The promoted article, the two tiles, the headings and the strips lie inside the window and
    // clear of each other; a window too short for all of them scrolls, and a drawer that leaves
    // too little width puts the tiles under the article.
    void homeFitsTheWindow_data() {
        // The shared rows must supply the two columns fetched below, "size" and "drawerOpen",
        // under exactly these names and types.
        windowAndDrawerRows();
    }
    void homeFitsTheWindow() {
        QFETCH(QSize, size);
        QFETCH(bool, drawerOpen);
        // The size is fixed before the home is created, so the screen is laid out for it from the
        // start and is not resized later from some other size.
        window()->setFixedSize(size);
        ClientHomeScreenWindows *home = showHome();
        QTRY_VERIFY(home->gate()->answered());
        // Loaded tiles take up different room from the loading marks, so the measurement waits
        // until the server has nothing left to answer.
        server->quiesce();
        if (drawerOpen) QVERIFY(openDrawer(home));
        // Layout changes are posted as events. Handling them here means that the positions read
        // next are the final ones, including those changed by the opened drawer.
        QCoreApplication::processEvents();
        const QStringList faults = misplacedWidgets(window());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Nothing is cut off at the right of the scrolling content.
        QScrollArea *area = home->bodyScrollArea();
        QVERIFY(area->widget()->width() <= area->viewport()->width());
        // The last strip can be brought into view.
        area->ensureWidgetVisible(home->categoriesStrip());
        // The strip's corner is translated into the view's coordinates and its whole rectangle
        // must fit, so a strip that is only partly scrolled into view fails.
        QVERIFY(area->viewport()->rect().contains(
            QRect(home->categoriesStrip()->mapTo(area->viewport(), QPoint(0, 0)), home->categoriesStrip()->size())));
    }

    // The drawer's entries all reach the user (they scroll where the window is short), and its
    // logo is either whole or left out, never cut.
    void drawerFitsTheWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200 x 800") << QSize(1200, 800);
        QTest::newRow("800 x 600") << QSize(800, 600);
    }
    void drawerFitsTheWindow() {
        QFETCH(QSize, size);
        window()->setFixedSize(size);
        ClientHomeScreenWindows *home = showHome();
        ClientNavDrawer *drawer = openDrawer(home);
        QVERIFY(drawer);
        QCoreApplication::processEvents();
        const QStringList faults = misplacedWidgets(drawer);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        auto *entries = drawer->findChild<QScrollArea *>(QStringLiteral("drawerEntries"));
        QVERIFY(entries);
        // The first entry and the last two of the drawer's list, which are the ends that a short
        // window would hide.
        for (const QString &name : {QStringLiteral("Home"), QStringLiteral("Logout"), QStringLiteral("Info APP")}) {
            QPushButton *entry = drawer->entry(name);
            QVERIFY(entry);
            // Zero margins ask for just enough scrolling to show the entry. The default margin of
            // 50 pixels would ask for extra room around it.
            entries->ensureWidgetVisible(entry, 0, 0);
            QVERIFY2(entries->viewport()->rect().contains(QRect(entry->mapTo(entries->viewport(), QPoint(0, 0)), entry->size())),
                     qPrintable(name));
        }
        for (QLabel *logo : drawer->findChildren<QLabel *>(QStringLiteral("assets/images/logo_squared.png"))) {
            // A hidden logo is the accepted "left out" case. Only one that is showing has to have
            // a picture and enough height for it.
            if (!logo->isVisible()) continue;
            QVERIFY(!logo->pixmap().isNull());
            // The height is compared in the widget's own units. On a display with a scale of 2, a
            // picture 200 pixels high needs only 100 units, so using the raw pixel height would
            // fail a logo that is whole.
            QVERIFY(logo->contentsRect().height() >= logo->pixmap().deviceIndependentSize().height());
        }
    }

    // --- promotion box ----------------------------------------------------------------------

    void promotionBoxShowsTheSecondEntry() {
        // This path also feeds the most sold strip, so the script changes both areas. The
        // promotion is expected to take the entry at index 1, DET014, and not the first.
        api().script("GET", "/app/articoli",
                     {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = promoBody(3)});
        ClientHomeScreenWindows *home = showHome();
        QTRY_VERIFY(home->promoArea()->findChild<QWidget *>(QStringLiteral("promoBox")));
        QWidget *box = home->promoArea()->findChild<QWidget *>(QStringLiteral("promoBox"));
        // The box shows the name in capitals, while the accessible name checked further down keeps
        // the spelling the server sent.
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("promoName"))->text(),
                 QString("DETERGENTE LAVASTOVIGLIE PROFESSIONALE 12 KG"));
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("promoDescription"))->text(),
                 QString("Per acque dure, dosaggio automatico; non schiumogeno"));
        // The plain picture address, without the logo fallback.
        QCOMPARE(box->findChild<NetworkImage *>()->url(), QUrl("http://127.0.0.1:1/detergenti/lavastoviglie12.jpg"));

        QSignalSpy details(home, &ClientHomeScreenWindows::openDetail);
        click(box);
        QCOMPARE(details.size(), 1);
        // The first index picks the emission and the second its argument, so this reads the
        // article passed with the first click. The press through the accessibility interface is
        // then the second emission, at index 1.
        QCOMPARE(details.at(0).at(0).value<ProductPtr>()->codart, QString("DET014"));
        // A screen reader finds a button named after the article and presses it.
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(box);
        QVERIFY(reader && reader->actionInterface());
        QCOMPARE(reader->role(), QAccessible::Button);
        QCOMPARE(reader->text(QAccessible::Name), QString("Detergente lavastoviglie professionale 12 kg"));
        reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(details.size(), 2);
        QCOMPARE(details.at(1).at(0).value<ProductPtr>()->codart, QString("DET014"));
    }

    void promotionBoxWithFewerThanTwoEntriesIsEmpty_data() {
        QTest::addColumn<int>("entries");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
    }
    // Index 1 does not exist in a list of none or one. That is not treated as a failure: the area
    // settles, shows its empty widget, and leaves neither a message nor a loading mark behind.
    void promotionBoxWithFewerThanTwoEntriesIsEmpty() {
        QFETCH(int, entries);
        api().script("GET", "/app/articoli", {.status = 200, .body = promoBody(entries)});
        ClientHomeScreenWindows *home = showHome();
        QSignalSpy settled(home, &ClientHomeScreenWindows::promoSettled);
        QTRY_COMPARE(settled.size(), 1);
        QVERIFY(home->promoArea()->findChild<QWidget *>(QStringLiteral("promoEmpty")));
        QVERIFY(!home->promoArea()->findChild<QWidget *>(QStringLiteral("promoBox")));
        QCOMPARE(messageIn(home->promoArea()), QString());
        QVERIFY(!home->promoArea()->findChild<QWidget *>(QStringLiteral("loading")));
    }

    // --- loading and failures ---------------------------------------------------------------

    void everyAreaShowsTheLogoWhileLoading() {
        api().script("GET", "/app/articoli", {.stall = true});
        api().script("GET", "/app/categorie", {.stall = true});
        ClientHomeScreenWindows *home = showHome();
        // Two requests go to this path, one for the promotion and one for the most sold strip.
        // Waiting for both shows that loading has really begun, while the stalled answers keep it
        // from ending.
        QTRY_COMPARE(api().requestsTo("GET", "/app/articoli").size(), size_t(2));
        // The braces need one common element type, so the strips are cast to QWidget to match the
        // promotion area.
        for (QWidget *area : {home->promoArea(), static_cast<QWidget *>(home->mostSoldStrip()),
                              static_cast<QWidget *>(home->categoriesStrip())}) {
            QWidget *mark = area->findChild<QWidget *>(QStringLiteral("loading"));
            QVERIFY2(mark && mark->isVisible(), qPrintable(area->objectName()));
        }
    }

    void failedRequestsShowTheirAreaText_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("promo");
        QTest::addColumn<QString>("mostSold");
        QTest::addColumn<QString>("categories");
        // One path serves both product lists, so a broken answer there breaks both.
        QTest::newRow("products not JSON") << "/app/articoli" << kProductsError << kProductsError << "";
        QTest::newRow("categories not JSON") << "/app/categorie"
                                             << ""
                                             << ""
                                             << "errore";
    }
    void failedRequestsShowTheirAreaText() {
        QFETCH(QString, path);
        QFETCH(QString, promo);
        QFETCH(QString, mostSold);
        QFETCH(QString, categories);
        // The status is 200 and the content type claims JSON, so what fails is the reading of the
        // body and not the request itself.
        api().script("GET", path.toStdString(),
                     {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = "not json"});
        QStringList log;
        ClientHomeScreenWindows *home = nullptr;
        {
            LogCapture capture;
            home = showHome();
            QSignalSpy promoDone(home, &ClientHomeScreenWindows::promoSettled);
            QSignalSpy mostSoldDone(home, &ClientHomeScreenWindows::mostSoldSettled);
            QSignalSpy categoriesDone(home, &ClientHomeScreenWindows::categoriesSettled);
            // All three areas must report that they are settled exactly once, including those
            // whose request failed. Waiting for all of them also makes sure the log is complete
            // before it is copied.
            QTRY_VERIFY(promoDone.size() == 1 && mostSoldDone.size() == 1 && categoriesDone.size() == 1);
            log = LogCapture::lines();
        }
        QCOMPARE(messageIn(home->promoArea()), promo);
        QCOMPARE(messageIn(home->mostSoldStrip()), mostSold);
        QCOMPARE(messageIn(home->categoriesStrip()), categories);
        const auto errors =
            std::count_if(log.begin(), log.end(), [](const QString &l) { return l.startsWith("ERRORE "); });
        // One error line is expected for each failed request. The article path is asked twice, for
        // the promotion and for the strip, which gives 2, and the category path once, which gives
        // 1.
        QCOMPARE(int(errors), path == "/app/articoli" ? 2 : 1);
        // The areas that did load are there and the tiles still work.
        if (promo.isEmpty()) QVERIFY(home->promoArea()->findChild<QWidget *>(QStringLiteral("promoBox")));
        if (categories.isEmpty()) QVERIFY(!namesIn(home->categoriesStrip(), "categoryTile").isEmpty());
        QVERIFY(home->newOrderTile()->isEnabled());
    }

    // --- strips -----------------------------------------------------------------------------

    void mostSoldStripShowsEveryProductAtItsPlainAddress() {
        api().script("GET", "/app/articoli", {.status = 200, .body = promoBody(3)});
        ClientHomeScreenWindows *home = showHome();
        QSignalSpy settled(home, &ClientHomeScreenWindows::mostSoldSettled);
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(namesIn(home->mostSoldStrip(), "mostSoldTile"),
                 (QStringList{"Caffè in grani miscela bar 1 kg", "Detergente lavastoviglie professionale 12 kg",
                              "Tovaglioli 2 veli 33x33 bianchi"}));
        QList<QUrl> urls;
        for (const NetworkImage *picture : home->mostSoldStrip()->findChildren<NetworkImage *>()) {
            urls << picture->url();
            QCOMPARE(picture->width(), 160);
        }
        // Without an image name the plain address ends at the host; the tile then falls back to
        // the local logo.
        QCOMPARE(urls,
                 (QList<QUrl>{QUrl("http://127.0.0.1:1/caffe/grani1kg.jpg"),
                              QUrl("http://127.0.0.1:1/detergenti/lavastoviglie12.jpg"), QUrl("http://127.0.0.1:1/")}));

        QSignalSpy details(home, &ClientHomeScreenWindows::openDetail);
        // Index 2 exists because the names above were compared with a list of exactly three. This
        // is the article without a picture, so the click also shows that such a tile opens its
        // detail.
        QWidget *third = home->mostSoldStrip()->findChildren<QWidget *>(QStringLiteral("mostSoldTile")).at(2);
        click(third);
        QCOMPARE(details.size(), 1);
        QCOMPARE(details.at(0).at(0).value<ProductPtr>()->codart, QString("TOV220"));
    }

    // Each strip opens on its first tile, whole, at the left edge of its view; the tiles after it
    // are what the arrows bring.
    void stripsOpenOnTheirFirstTileWhole_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("tile");
        // Three sizes and two strips give six rows, each named after both so that a failure tells
        // which combination broke.
        for (const QSize size : {QSize(1200, 800), QSize(1366, 768), QSize(800, 600)}) {
            const QString at = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(at + ", I più venduti")) << size << "mostSoldStrip" << "mostSoldTile";
            QTest::newRow(qPrintable(at + ", Categorie prodotti")) << size << "categoriesStrip" << "categoryTile";
        }
    }
    void stripsOpenOnTheirFirstTileWhole() {
        QFETCH(QSize, size);
        QFETCH(QString, strip);
        QFETCH(QString, tile);
        window()->setFixedSize(size);
        ClientHomeScreenWindows *home = showHome();
        QSignalSpy products(home, &ClientHomeScreenWindows::mostSoldSettled);
        QSignalSpy categories(home, &ClientHomeScreenWindows::categoriesSettled);
        QTRY_COMPARE(products.size(), 1);
        QTRY_COMPARE(categories.size(), 1);
        auto *area = home->findChild<QScrollArea *>(strip);
        QVERIFY(area);
        // Laid out and painted as on screen.
        window()->grab();
        // A maximum above zero means that the tiles are wider than the view. Without that the
        // position would be 0 in any case and the last check would prove nothing.
        QTRY_VERIFY(area->horizontalScrollBar()->maximum() > 0);
        // Only direct children of the content are taken, so a widget of the same name nested
        // deeper cannot be mistaken for the first tile.
        const QList<QWidget *> tiles = area->widget()->findChildren<QWidget *>(tile, Qt::FindDirectChildrenOnly);
        QVERIFY(tiles.size() > 2);
        // In view coordinates a tile cut off at the left has a negative x. A strip opened 20
        // pixels too far would put it at -20, and the containment check would fail.
        const QRect first(tiles.first()->mapTo(area->viewport(), QPoint(0, 0)), tiles.first()->size());
        QVERIFY2(area->viewport()->rect().contains(first),
                 qPrintable(QStringLiteral("first tile at x %1..%2 of a view %3 wide")
                                .arg(first.left())
                                .arg(first.right())
                                .arg(area->viewport()->width())));
        QCOMPARE(area->horizontalScrollBar()->value(), 0);
    }

    void stripArrowsScrollByAStep() {
        // Declared first so that the manual clock is in place before the home can start any
        // animation. It is removed when the case returns.
        ManualAnimations animations;
        ClientHomeScreenWindows *home = showHome();
        QSignalSpy settled(home, &ClientHomeScreenWindows::mostSoldSettled);
        QTRY_COMPARE(settled.size(), 1);
        QScrollBar *bar = home->mostSoldStrip()->horizontalScrollBar();
        // The case scrolls as far as 600. More than 700 to scroll means that the end of the strip
        // cannot shorten a step and hide a wrong step size.
        QTRY_VERIFY(bar->maximum() > 700);
        QCOMPARE(bar->value(), 0);

        auto *forward = home->findChild<QToolButton *>(QStringLiteral("mostSoldStripForward"));
        auto *back = home->findChild<QToolButton *>(QStringLiteral("mostSoldStripBack"));
        QVERIFY(forward && back);
        click(forward);
        // It glides there over half a second rather than jumping: half way through it is between
        // the two places, a little after the half second it has arrived.
        QCOMPARE(bar->value(), 0);
        auto *glide = home->mostSoldStrip()->findChild<QPropertyAnimation *>(QStringLiteral("stripAnimation"));
        QVERIFY(glide);
        // The glide now stands at about 1 ms. Adding 250 brings it to about 251, near the middle
        // of the half second, and 260 more to about 511, just past its end, where the bar must
        // rest at exactly 300.
        QVERIFY(animations.startMoving(glide));
        animations.advanceBy(250);
        QVERIFY2(bar->value() > 0 && bar->value() < 300, qPrintable(QString::number(bar->value())));
        animations.advanceBy(260);
        QCOMPARE(bar->value(), 300);
        QCOMPARE(glide->state(), QAbstractAnimation::Stopped);
        click(forward);
        QVERIFY(animations.finish(glide));
        QCOMPARE(bar->value(), 600);
        click(back);
        QVERIFY(animations.finish(glide));
        QCOMPARE(bar->value(), 300);
        click(back);
        QVERIFY(animations.finish(glide));
        QCOMPARE(bar->value(), 0);
        // Back stops at the first entry instead of overshooting.
        click(back);
        QVERIFY(animations.finish(glide));
        QCOMPARE(bar->value(), 0);
        // Two quick presses add up.
        click(forward);
        // No animation time passes between the two presses, so the bar is still at 0 at the second
        // one. The expected 600 is reached only if the second step is added to where the first was
        // heading; counted from the bar's position it would end at 300.
        click(forward);
        QVERIFY(animations.finish(glide));
        QCOMPARE(bar->value(), 600);
    }

    void categoryTileOpensItsGrid() {
        ClientHomeScreenWindows *home = showHome();
        QSignalSpy settled(home, &ClientHomeScreenWindows::categoriesSettled);
        QTRY_COMPARE(settled.size(), 1);
        const QList<QWidget *> tiles = home->categoriesStrip()->findChildren<QWidget *>(QStringLiteral("categoryTile"));
        QVERIFY(!tiles.isEmpty());
        // Each name label found must have a text. The check above already makes sure that there
        // are tiles to look at.
        QVERIFY(!namesIn(home->categoriesStrip(), "categoryTile").contains(QString()));
        // The picture area never asks the network: categories have no picture address.
        QVERIFY(home->categoriesStrip()->findChildren<NetworkImage *>().isEmpty());
        click(tiles.first());
        QTRY_VERIFY(qobject_cast<ProductBuyList *>(win->top()));
        QCOMPARE(win->nav()->depth(), 2);
        win->nav()->pop();
        // The same home object has to come back, not a new screen of the same kind.
        QTRY_COMPARE(win->top(), home);
    }

    // --- drawer -----------------------------------------------------------------------------

    void drawerEntries() {
        ClientHomeScreenWindows *home = showHome();
        ClientNavDrawer *drawer = openDrawer(home);
        QVERIFY(drawer);
        QStringList order;
        // This takes every push button anywhere in the drawer, so a new one has to be added to the
        // expected list at its place, even if it is not an entry. The object names double as the
        // keys for entry().
        for (const QPushButton *b : drawer->findChildren<QPushButton *>()) order << b->objectName();
        QCOMPARE(order, (QStringList{"Home", "Ordini", "DDT", "Fatture", "Documentazione", "Parco installato",
                                     "Carrello", "Account", "Logout", "Info APP"}));
        for (const QString &entry : order) QVERIFY2(drawer->entry(entry)->isEnabled(), qPrintable(entry));
        // The weight may be set on the font or through the style sheet, and either way is
        // accepted.
        QVERIFY(drawer->entry("Logout")->font().bold() ||
                drawer->entry("Logout")->styleSheet().contains("font-weight: 700"));
        // The home's drawer shares the home's version check instead of asking again.
        QCOMPARE(drawer->gate(), home->gate());
        QTRY_VERIFY(home->gate()->answered());
        QCOMPARE(api().requestsTo("GET", "/app/version").size(), size_t(1));
    }

    // --- names for assistive technology ---------------------------------------------------------

    // Every control of each customer screen, with its content loaded and (for the home) its
    // drawer open, has a name a screen reader can say.
    void everyControlIsNamed_data() {
        // Mostly the class name that must end up on top. "drawer" and "categories" are not classes
        // but pick a branch in the case below.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("entry");  // the drawer entry that opens it; empty: opened here
        QTest::newRow("home") << "ClientHomeScreenWindows" << "";
        QTest::newRow("drawer") << "drawer" << "";
        QTest::newRow("catalogue list") << "AllArticoScreen" << "";
        QTest::newRow("catalogue grid") << "categories" << "";
        QTest::newRow("category grid") << "ProductBuyList" << "";
        QTest::newRow("product detail") << "ProductDetailWindows" << "";
        QTest::newRow("category product detail") << "ProductDetail" << "";
        QTest::newRow("order summary") << "ProcessBillWindows" << "Carrello";
        QTest::newRow("order history") << "OrderListScreen" << "Ordini";
        QTest::newRow("delivery notes") << "DDTListScreen" << "DDT";
        QTest::newRow("invoices") << "InvoiceListScreen" << "Fatture";
        QTest::newRow("product documents") << "ProductsDocsListWindows" << "Documentazione";
        QTest::newRow("installed equipment") << "LoanListScreen" << "Parco installato";
        QTest::newRow("account") << "AccountScreenWindows" << "Account";
    }
    void everyControlIsNamed() {
        QFETCH(QString, screen);
        QFETCH(QString, entry);
        QVERIFY(await(anagraModel::saveAnagraPrefs(demoCustomer())));
        // One article in the cart gives the order summary a line, so the controls belonging to a
        // line are checked as well.
        cart().addProductQuantity(line(QStringLiteral("PAN0001"), 2));
        ClientHomeScreenWindows *home = showHome();
        QTRY_VERIFY(home->gate()->answered());
        if (screen == "drawer") {
            QVERIFY(openDrawer(home));
        } else if (!entry.isEmpty()) {
            ClientNavDrawer *drawer = openDrawer(home);
            QVERIFY(drawer);
            click(drawer->entry(entry));
            QTRY_TOP_IS(*win, screen);
        } else if (screen != "ClientHomeScreenWindows") {
            auto *list = new AllArticoScreen(win->context());
            // The spy is attached before the screen is opened, so that a first load finishing
            // early is still counted.
            QSignalSpy loaded(list, &AllArticoScreen::loaded);
            win->nav()->open(list);
            QTRY_VERIFY_WITH_TIMEOUT(loaded.size() >= 1, 10000);
            QVERIFY(list->model()->rowCount() > 0);
            // Three of the rows go through the category view. The grid and the detail go on from
            // there, each stopping as soon as its own screen is on top.
            if (screen == "categories" || screen == "ProductBuyList" || screen == "ProductDetail") {
                list->switchView();
                // These waits allow ten seconds instead of the usual five, as each needs another
                // list from the server.
                QTRY_VERIFY_WITH_TIMEOUT(list->categoryModel()->rowCount() > 0, 10000);
            }
            if (screen == "ProductBuyList" || screen == "ProductDetail") {
                const QModelIndex first = list->categoryModel()->index(0, 0);
                // The Return key acts on the current item, so one has to be made current first.
                // The row exists because the wait above asked for at least one.
                list->categoryGrid()->setCurrentIndex(first);
                QTest::keyClick(list->categoryGrid(), Qt::Key_Return);
                QTRY_TOP_IS(*win, QStringLiteral("ProductBuyList"));
                auto *grid = qobject_cast<ProductBuyList *>(win->top());
                QTRY_VERIFY_WITH_TIMEOUT(grid->model()->rowCount() > 0, 10000);
                // Enter on a tile opens its article, as a click on its picture does.
                if (screen == "ProductDetail") {
                    grid->grid()->setCurrentIndex(grid->model()->index(0));
                    QTest::keyClick(grid->grid(), Qt::Key_Return);
                    QTRY_TOP_IS(*win, screen);
                }
            }
            if (screen == "ProductDetailWindows") {
                // The list's own signal is raised directly in place of a click on a row. Row 0 is
                // there, since the model was checked to hold at least one article.
                emit list->openDetail(list->model()->productAt(0));
                QTRY_TOP_IS(*win, screen);
            }
        }
        // Whatever the screen asked for has arrived and is shown.
        server->quiesce();
        QCoreApplication::processEvents();
        // The whole window is searched, not just the screen on top, so the window's own controls
        // need names too. The failure message lists all the unnamed ones, one to a line.
        const QStringList unnamed = unnamedControls(window());
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("\n") + unnamed.join(QLatin1Char('\n'))));
    }

    void drawerEntryOpensItsScreen_data() {
        // Delivery notes, invoices and documents are held back when a newer version is published,
        // and each has a row for both situations. Installed equipment, account, orders and cart
        // open all the same, so they have only the newer version row.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("published");  // the version the server publishes
        QTest::addColumn<QString>("expectedTop");  // empty: the update dialog instead
        QTest::newRow("DDT") << "DDT"
                             << "3.1.1"
                             << "DDTListScreen";
        QTest::newRow("DDT, newer version") << "DDT"
                                            << "3.1.2"
                                            << "";
        QTest::newRow("Fatture") << "Fatture"
                                 << "3.1.1"
                                 << "InvoiceListScreen";
        QTest::newRow("Fatture, newer version") << "Fatture"
                                                << "3.1.2"
                                                << "";
        QTest::newRow("Documentazione") << "Documentazione"
                                        << "3.1.1"
                                        << "ProductsDocsListWindows";
        QTest::newRow("Documentazione, newer version") << "Documentazione"
                                                       << "3.1.2"
                                                       << "";
        QTest::newRow("Parco installato, newer version") << "Parco installato"
                                                         << "3.1.2"
                                                         << "LoanListScreen";
        QTest::newRow("Account, newer version") << "Account"
                                                << "3.1.2"
                                                << "AccountScreenWindows";
        QTest::newRow("Ordini, newer version") << "Ordini"
                                               << "3.1.2"
                                               << "OrderListScreen";
        QTest::newRow("Carrello, newer version") << "Carrello"
                                                 << "3.1.2"
                                                 << "ProcessBillWindows";
    }
    void drawerEntryOpensItsScreen() {
        QFETCH(QString, entry);
        QFETCH(QString, published);
        QFETCH(QString, expectedTop);
        api().script("GET", "/app/version", {.status = 200, .body = "\"" + published.toStdString() + "\""});
        ClientHomeScreenWindows *home = showHome();
        QTRY_VERIFY(home->gate()->answered());
        ClientNavDrawer *drawer = openDrawer(home);
        QVERIFY(drawer);
        click(drawer->entry(entry));
        if (expectedTop.isEmpty()) {
            QTRY_VERIFY(visibleUpdateDialog());
            // The dialog must come up instead of the screen, not on top of it, so the home is
            // still the screen in front.
            QCOMPARE(win->top(), static_cast<QWidget *>(home));
            return;
        }
        QTRY_TOP_IS(*win, expectedTop);
        // Exactly one screen was opened above the home. That is why a single pop below is enough
        // to return to it.
        QCOMPARE(win->nav()->depth(), 2);
        QVERIFY(!visibleUpdateDialog());
        // Back leads to the home again.
        win->nav()->pop();
        QTRY_COMPARE(win->top(), static_cast<QWidget *>(home));
    }

    void drawerCartEntryCountsLines_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty cart") << 0 << "Carrello";
        // The number counts lines, not pieces: two articles of five pieces each read +2, not +10.
        QTest::newRow("two lines of five pieces") << 2 << "Carrello +2";
    }
    void drawerCartEntryCountsLines() {
        QFETCH(int, lines);
        QFETCH(QString, text);
        // The cart is filled before the drawer opens, because the entry's text is read at that
        // moment. Each turn uses its own code, so the articles stay separate lines.
        for (int i = 0; i < lines; ++i) cart().addProductQuantity(line(QStringLiteral("ART%1").arg(i), 5));
        ClientHomeScreenWindows *home = showHome();
        ClientNavDrawer *drawer = openDrawer(home);
        QVERIFY(drawer);
        QCOMPARE(drawer->cartEntryText(), text);
        const auto *label = drawer->entry("Carrello")->findChild<QLabel *>(QStringLiteral("cartText"));
        QVERIFY(label && label->isVisible());
        // The count, and only the count, is red.
        QCOMPARE(label->text().contains(redLogo.name()), lines > 0);
        // A tag directly after the word shows that the colour starts there, leaving "Carrello"
        // itself in the normal colour. The accessible name checked next has to be plain, without
        // any markup.
        if (lines > 0) QVERIFY(label->text().startsWith("Carrello<"));
        QCOMPARE(drawer->entry("Carrello")->accessibleName(), text);
    }

    void drawerReadsTheCartEachTimeItOpens() {
        ClientHomeScreenWindows *home = showHome();
        ClientNavDrawer *drawer = openDrawer(home);
        QCOMPARE(drawer->cartEntryText(), QString("Carrello"));
        // Closed before the articles are added, since the case is about what the entry shows
        // between two openings.
        drawer->closeDrawer();
        for (const char *code : {"A", "B", "C"}) cart().addProductQuantity(line(QString::fromLatin1(code), 1));
        // Closed, it does not follow the cart.
        QCOMPARE(drawer->cartEntryText(), QString("Carrello"));
        QVERIFY(openDrawer(home));
        QCOMPARE(drawer->cartEntryText(), QString("Carrello +3"));
    }

    void drawerHomeReplacesTheStack_data() {
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<QString>("home");
        QTest::newRow("superuser acting for a customer") << true << "AdminHomeScreen";
        QTest::newRow("customer") << false << "ClientHomeScreenWindows";
    }
    void drawerHomeReplacesTheStack() {
        QFETCH(bool, superuser);
        QFETCH(QString, home);
        User user;
        user.username = superuser ? QStringLiteral("admin@fieldora.demo") : kCustomer;
        user.is_superuser = superuser;
        // The drawer decides where Home leads from the stored user, so this has to be saved before
        // the screens that read it are created.
        QVERIFY(await(userModel::saveUserPrefs(user)));

        // The two screens are different classes, and the conditional needs one common type, hence
        // the cast of the first to QWidget.
        win->show(superuser ? static_cast<QWidget *>(new AdminHomeScreen(win->context()))
                            : new ClientHomeScreenWindows(win->context()));
        // A QPointer turns null by itself when its object is destroyed. That lets the last check
        // ask about this screen after it is gone, where a plain pointer would dangle.
        QPointer<ClientHomeScreenWindows> current = new ClientHomeScreenWindows(win->context());
        win->nav()->open(current);
        QCOMPARE(win->nav()->depth(), 2);
        // The user is read asynchronously. Pressing Home before it has arrived would not test the
        // choice between the two homes.
        QTRY_VERIFY(current->clientDrawer()->userRead());
        QCOMPARE(current->clientDrawer()->storedUser().is_superuser, superuser);

        ClientNavDrawer *drawer = openDrawer(current);
        QVERIFY(drawer);
        click(drawer->entry("Home"));
        // In the customer row the screen pressed from has this same class, so the name alone
        // proves little. The depth of 1 and the pointer turning null show that the old screen was
        // removed and not just covered.
        QTRY_COMPARE(QString::fromLatin1(win->top()->metaObject()->className()), home);
        QCOMPARE(win->nav()->depth(), 1);
        QVERIFY(!win->nav()->canPop());
        // The wait allows for a screen that is deleted later by the event loop instead of during
        // the click.
        QTRY_VERIFY(!current);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because a class with Q_OBJECT defined in a .cpp needs its generated code compiled in the same
// place.
QTEST_MAIN(TestClientHome)
#include "tst_clientHome.moc"

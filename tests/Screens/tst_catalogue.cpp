// The catalogue screens against the demo API: the full catalogue with its search and category
// grid, the regularly bought products, one category's picture grid; quantities typed by mouse and
// keyboard, the cart they share, the footer and the clear-cart dialog, failures and pictures.
#include "GlobalWidgets/clampedLabel.h"
#include "Models/anagraModel.h"
#include "Models/orderModel.h"
#include "Models/productModel.h"
#include "Models/values.h"
#include "Platform/imageCache.h"
#include "Screens/3_Clients/Artico/ProductDetail.h"
#include "Screens/3_Clients/Artico/catalogueModels.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "Screens/3_Clients/Order/ProcessBillWindows.h"
#include "constants.h"
#include "main.h"
#include "screenfixture.h"
#include "testclock.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>

using namespace screentesting;
using testsupport::await;

namespace {

const QString kCustomer = QStringLiteral("cliente@fieldora.demo");
// The demo catalogue: 600 generated articles and four with long descriptions.
constexpr int kDemoArticles = 604;

nlohmann::ordered_json entry(const std::string &codart, const std::string &name, const std::string &price,
                             const nlohmann::json &image) {
    return {{"codart", codart},  {"descrizione", name}, {"descrizione_estesa", nullptr},
            {"immagine", image}, {"esistenza", "10.0"}, {"listino", price},
            {"sds", ""},         {"tds", ""},           {"moca", ""},
            {"bloccato", false}, {"codcla", "PAN"},     {"desccla", "Panni e spugne"}};
}

std::string arrayOf(std::initializer_list<nlohmann::ordered_json> items) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto &i : items) a.push_back(i);
    return a.dump();
}

// Two articles whose totals show the currency form: 2 x 6.25 = 12.50, plus 1000 = 1,012.50.
const std::string kSmallList = arrayOf({entry("PAN0001", "Panno in microfibra blu", "6.25", "pan/PAN0001.jpg"),
                                        entry("PAN0002", "Panno spugna umido", "1000.00", nullptr)});

int rowOfCode(const ProductListModel *model, const QString &codart) {
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->productAt(r)->codart == codart) return r;
    return -1;
}

QPushButton *buttonWithText(QWidget *in, const QString &text) {
    for (QPushButton *b : in->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

const demoapi::HeaderList kUtf8Json{{"Content-Type", "application/json; charset=utf-8"}};

// Names as long as a real catalogue holds, a few without a blank to break at, between short ones:
// a tile shows two lines of a name and cuts the rest.
const std::vector<std::string> kLongNames = {
    "Detergenti professionali concentrati per superfici dure, pavimenti e sanitari",
    "Panni",
    "Igienizzantiperlemaniedellesuperficisenzarisciacquoadaltaconcentrazionealcolica",
    "Carta, tovaglioli, tovagliette e bobine asciugatutto in pura cellulosa riciclata",
    "Caffè e bar",
    "Stoviglie monouso compostabili per asporto, catering, feste ed eventi all'aperto",
    "Sacchi rifiuti",
    "Attrezzature per la pulizia professionale: carrelli, mop, secchi, tergivetri e ricambi",
    "Bicchieri",
    "Lavastovigliebrillantanteneutralizzanteanticalcareperacquedurissime12kg",
    "Guanti monouso in nitrile senza polvere, idonei al contatto con alimenti, taglia M",
    "Offerte stagionali",
};

// The categories with those names and counts of every kind (none, one, many, very many).
std::string longCategoryList() {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    const std::int64_t counts[] = {0, 1, 12, 1234567};
    for (std::size_t i = 0; i < kLongNames.size(); ++i)
        list.push_back({{"codcat", "C" + std::to_string(i)},
                        {"position", int(i) + 1},
                        {"descrizione", kLongNames[i]},
                        {"image_url", nullptr},
                        {"active", true},
                        {"totale_articoli", counts[i % 4]}});
    return list.dump();
}

// Ten articles of one category with those names, three rows of tiles at four to a row.
std::string longProductList() {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < 10; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "PAN%04d", i + 1);
        list.push_back(entry(code, kLongNames[std::size_t(i)], "1234.50", i % 3 == 0 ? nlohmann::json() : "x.jpg"));
    }
    return list.dump();
}

}  // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    testsupport::DemoServer *server = nullptr;
    AppWindow *win = nullptr;

    demoapi::DemoApi &api() { return server->api(); }
    Order &cart() { return win->app()->cart(); }

    // Places the screen in the application's navigator and waits for its first list.
    template <typename Screen>
    Screen *openAndWait(Screen *screen) {
        QSignalSpy loaded(screen, &Screen::loaded);
        win->nav()->open(screen);
        if (!QTest::qWaitFor([&] { return loaded.size() >= 1; }, 10000)) qWarning("screen did not load");
        return screen;
    }

    // A click in the middle of a painted button of one row.
    enum class Button { Plus, Minus };
    void clickRow(AllArticoScreen *screen, int row, Button which) {
        auto *delegate = qobject_cast<ProductRowDelegate *>(screen->list()->itemDelegate());
        QVERIFY(delegate);
        const QModelIndex index = screen->model()->index(row);
        screen->list()->scrollTo(index);
        const QRect rect = screen->list()->visualRect(index);
        const QRect target = which == Button::Plus ? delegate->plusRect(rect) : delegate->minusRect(rect);
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, target.center());
    }
    void pressOnRow(AllArticoScreen *screen, int row, Button which) {
        screen->list()->setCurrentIndex(screen->model()->index(row));
        QTest::keyClick(screen->list(), which == Button::Plus ? Qt::Key_Plus : Qt::Key_Minus);
    }

    // The demo's "Panni e spugne" category.
    static Category panni() {
        Category category;
        category.id = QStringLiteral("PAN");
        category.name = QStringLiteral("Panni e spugne");
        return category;
    }
    // Picture names of a category that the demo's picture server knows.
    static QStringList knownPictures(const Category &category) {
        QStringList images;
        for (const ProductPtr &p : await(productModel::fetchProductsByCategory(category)))
            if (!p->imageUrl.isEmpty()) images << p->imageUrl;
        return images;
    }

    qlonglong shownQuantity(const ProductListModel *model, int row) {
        return model->index(row).data(ProductListModel::QuantityRole).toLongLong();
    }

    // A window of this size, then one of the two grids full of long names, opened as a customer
    // opens it: the categories through the full catalogue's view switch, the products of one
    // category on their own screen.
    QListView *openGridWithLongNames(const QSize &window, bool products) {
        win->window()->setFixedSize(window);
        api().script("GET", "/app/categorie", {.status = 200, .headers = kUtf8Json, .body = longCategoryList()});
        api().script("GET", "/app/articoli",
                     {.status = 200, .headers = kUtf8Json, .body = products ? longProductList() : kSmallList});
        if (products) return openAndWait(new ProductBuyList(win->context(), panni()))->grid();
        auto *screen = openAndWait(new AllArticoScreen(win->context()));
        QSignalSpy loaded(screen, &AllArticoScreen::loaded);
        click(screen->findChild<QToolButton *>(QStringLiteral("switchView")));
        if (!QTest::qWaitFor([&] { return loaded.size() >= 1; }, 10000)) qWarning("categories did not load");
        return screen->categoryGrid();
    }

private slots:
    void initTestCase() {
        fx.startSuite({.servePictures = true});
        server = &fx.server();
    }
    void init() {
        fx.startCase();
        storeValidSession(*server, kCustomer);
        fx.storeCustomer(demoCustomer());
        win = &fx.openWindow();
    }
    void cleanup() { fx.endCase(); }
    void cleanupTestCase() { fx.endSuite(); }

    // --- search ------------------------------------------------------------------------------

    void searchFiltersByName_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("lower case") << "pan";
        QTest::newRow("upper case") << "PAN";
        QTest::newRow("mixed case") << "pAn";
    }
    void searchFiltersByName() {
        QFETCH(QString, typed);
        auto *screen = openAndWait(new AllArticoScreen(win->context()));
        ProductListModel *model = screen->model();
        QCOMPARE(model->rowCount(), kDemoArticles);
        const int detergent = rowOfCode(model, "DET0001");
        QVERIFY(model->productAt(detergent)->name.startsWith("Detergente"));
        int expected = 0;
        for (const ProductPtr &p : model->products()) expected += p->name.contains("pan", Qt::CaseInsensitive) ? 1 : 0;

        QTest::keyClicks(screen->searchField(), typed);
        QCOMPARE(screen->searchField()->text(), typed);
        QCOMPARE(model->rowCount(), expected);
        QVERIFY(expected > 0 && expected < kDemoArticles);
        bool panno = false;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString name = model->index(r).data().toString();
            QVERIFY2(name.contains("pan", Qt::CaseInsensitive), qPrintable(name));
            panno = panno || name.startsWith("Panno");
        }
        QVERIFY(panno);
        QCOMPARE(rowOfCode(model, "DET0001"), -1);
        // Emptying the field shows everything again.
        screen->searchField()->clear();
        QCOMPARE(model->rowCount(), kDemoArticles);
    }

    // --- texts of any length ------------------------------------------------------------------

    // A name of megabytes: the record keeps it whole for the order, the list gives its views,
    // its tooltip and a screen reader what can be shown, and the row's painting lays out no more
    // than its width can show; a real name is shown as it is.
    void longNameIsBoundedOnScreen() {
        const std::string huge(5 * 1024 * 1024, 'N');
        api().script("GET", "/app/articoli",
                     {.status = 200,
                      .body = arrayOf({entry("PAN0001", huge, "6.25", nullptr),
                                       entry("PAN0002", "Panno spugna umido", "1.00", nullptr)})});
        auto *screen = openAndWait(new AllArticoScreen(win->context()));
        ProductListModel *model = screen->model();
        QCOMPARE(model->rowCount(), 2);
        const QModelIndex longRow = model->index(rowOfCode(model, "PAN0001"));
        QCOMPARE(model->productAt(longRow.row())->name.size(), qsizetype(huge.size()));
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)}) {
            const QString shown = longRow.data(role).toString();
            QVERIFY2(shown.size() <= values::kShownTextLimit + 64, qPrintable(QString::number(shown.size())));
            QVERIFY(shown.contains(QChar(0x2026)));
        }
        QCOMPARE(model->index(rowOfCode(model, "PAN0002")).data().toString(), QString("Panno spugna umido"));
        // The row paints the start of the name and its ellipsis.
        screen->list()->scrollTo(longRow);
        QVERIFY(QTest::qWaitForWindowExposed(screen->window()));
        QVERIFY(!screen->list()->viewport()->grab(screen->list()->visualRect(longRow)).isNull());
        // The search finds it by what the list shows of it.
        QTest::keyClicks(screen->searchField(), QStringLiteral("nnnn"));
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->productAt(0)->codart, QString("PAN0001"));
    }

    // What a line of a painted row can show is all that is laid out: the same line comes out of
    // the bounded text as out of the whole one, for a short text, a long one and one of many
    // narrow letters, at a narrow and a wide row.
    void paintingLaysOutWhatShows_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("a real name") << QString::fromUtf8("Caffè in grani 1 kg");
        QTest::newRow("a long description") << QString(3000, u'w');
        QTest::newRow("narrow letters") << QString(200000, u'i');
        QTest::newRow("blanks between") << QStringLiteral("Panno ").repeated(40000);
    }
    void paintingLaysOutWhatShows() {
        QFETCH(QString, text);
        for (const int width : {120, 480}) {
            const QString part = paintablePart(text, width);
            QVERIFY(part.size() <= width + 17);
            QVERIFY(part == text || part.endsWith(QChar(0x2026)));
            const QFontMetrics metrics(txtBlack17.font());
            QCOMPARE(metrics.elidedText(part, Qt::ElideRight, width), metrics.elidedText(text, Qt::ElideRight, width));
            QCOMPARE(clampedLines(text, txtBlack17.font(), width, 2),
                     clampedLines(text.left(2 * (width + 16)), txtBlack17.font(), width, 2));
        }
    }

    // --- quantities --------------------------------------------------------------------------

    void quantityButtons_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("painted buttons") << false;
        QTest::newRow("keys on the current row") << true;
    }
    void quantityButtons() {
        QFETCH(bool, keyboard);
        api().script("GET", "/app/articoli", {.status = 200, .body = kSmallList});
        auto *screen = openAndWait(new AllArticoScreen(win->context()));
        QCOMPARE(screen->model()->rowCount(), 2);
        auto press = [&](int row, Button b) {
            if (keyboard)
                pressOnRow(screen, row, b);
            else
                clickRow(screen, row, b);
        };
        QCOMPARE(screen->totalLabel()->text(), QString("€0.00"));
        QVERIFY(!screen->proceedButton()->isEnabled());

        // "-" at 0 changes nothing and does not touch the cart.
        QSignalSpy changed(&cart(), &Order::changed);
        press(0, Button::Minus);
        QCOMPARE(shownQuantity(screen->model(), 0), 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(cart().lineCount(), 0);

        press(0, Button::Plus);
        press(0, Button::Plus);
        QCOMPARE(shownQuantity(screen->model(), 0), 2);
        QCOMPARE(cart().lineCount(), 1);
        // The cart holds the very object of the list.
        QCOMPARE(cart().productList->at(0).get(), screen->model()->productAt(0).get());
        QCOMPARE(screen->totalLabel()->text(), QString("€12.50"));
        QVERIFY(screen->proceedButton()->isEnabled());
        press(1, Button::Plus);
        QCOMPARE(screen->totalLabel()->text(), QString("€1,012.50"));
        press(1, Button::Minus);
        QCOMPARE(cart().lineCount(), 1);
        QCOMPARE(screen->totalLabel()->text(), QString("€12.50"));

        // Down to 0 the line goes, and with the only line gone "Procedi" is off.
        press(0, Button::Minus);
        QCOMPARE(shownQuantity(screen->model(), 0), 1);
        QVERIFY(screen->proceedButton()->isEnabled());
        press(0, Button::Minus);
        QCOMPARE(shownQuantity(screen->model(), 0), 0);
        QCOMPARE(cart().lineCount(), 0);
        QCOMPARE(screen->totalLabel()->text(), QString("€0.00"));
        QVERIFY(!screen->proceedButton()->isEnabled());
    }

    // The row's painted "+" and "-" and its detail are reached from the keyboard alone: arrows
    // move the current row, "+" / "-" change that article's quantity, Enter opens it. A screen
    // reader reads the row with its quantity.
    void keysActOnTheCurrentRow_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("row");       // the row the keys end on
        QTest::addColumn<int>("quantity");  // its quantity afterwards; -1: its detail opened
        const int down = Qt::Key_Down, plus = Qt::Key_Plus, minus = Qt::Key_Minus, enter = Qt::Key_Return;
        QTest::newRow("first row, plus") << QList<int>{plus} << 0 << 1;
        QTest::newRow("second row, plus twice") << QList<int>{down, plus, plus} << 1 << 2;
        QTest::newRow("second row, plus then minus") << QList<int>{down, plus, plus, minus} << 1 << 1;
        QTest::newRow("minus at zero") << QList<int>{down, minus} << 1 << 0;
        QTest::newRow("second row, enter") << QList<int>{down, enter} << 1 << -1;
    }
    void keysActOnTheCurrentRow() {
        QFETCH(QList<int>, keys);
        QFETCH(int, row);
        QFETCH(int, quantity);
        api().script("GET", "/app/articoli", {.status = 200, .body = kSmallList});
        auto *screen = openAndWait(new AllArticoScreen(win->context()));
        QCOMPARE(screen->model()->rowCount(), 2);
        QListView *list = screen->list();
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        // Focus alone makes the first row current, as Tab into the list does.
        if (!list->currentIndex().isValid()) list->setCurrentIndex(screen->model()->index(0));
        for (const int key : keys) QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(list->currentIndex().row(), row);
        const ProductPtr product = screen->model()->productAt(row);
        if (quantity < 0) {
            QTRY_TOP_IS(*win, "ProductDetailWindows");
            QCOMPARE(cart().lineCount(), 0);
            return;
        }
        QCOMPARE(win->top(), static_cast<QWidget *>(screen));
        QCOMPARE(product->quantita, qint64(quantity));
        QCOMPARE(cart().lineCount(), quantity > 0 ? 1 : 0);
        // The other row is untouched.
        QCOMPARE(screen->model()->productAt(1 - row)->quantita, qint64(0));
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(list);
        QVERIFY(view && view->tableInterface());
        QAccessibleInterface *cell = view->tableInterface()->cellAt(row, 0);
        QVERIFY(cell);
        const QString read = cell->text(QAccessible::Name);
        QVERIFY2(read.startsWith(product->name) && read.contains(QStringLiteral("quantità %1").arg(quantity)),
                 qPrintable(read));
    }

    // A press on a product's name held for the long press opens the product when it is released
    // there; a shorter one, or one released on another row, opens nothing.
    void nameHeldOpensTheProduct_data() {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<bool>("releasedOnNextRow");
        QTest::addColumn<bool>("opens");
        QTest::newRow("held its time") << ProductRowDelegate::kLongPressMs << false << true;
        QTest::newRow("held longer") << 10 * ProductRowDelegate::kLongPressMs << false << true;
        QTest::newRow("a millisecond short") << ProductRowDelegate::kLongPressMs - 1 << false << false;
        QTest::newRow("a click") << 0 << false << false;
        QTest::newRow("released on the next row") << ProductRowDelegate::kLongPressMs << true << false;
    }
    void nameHeldOpensTheProduct() {
        QFETCH(int, heldMs);
        QFETCH(bool, releasedOnNextRow);
        QFETCH(bool, opens);
        testsupport::TestClock clock;
        clock.install();
        api().script("GET", "/app/articoli", {.status = 200, .body = kSmallList});
        auto *screen = openAndWait(new AllArticoScreen(win->context()));
        QCOMPARE(screen->model()->rowCount(), 2);
        auto *delegate = qobject_cast<ProductRowDelegate *>(screen->list()->itemDelegate());
        QVERIFY(delegate);
        QSignalSpy opened(screen, &AllArticoScreen::openDetail);
        QWidget *viewport = screen->list()->viewport();
        const QPoint name = delegate->nameRect(screen->list()->visualRect(screen->model()->index(0))).center();
        const QPoint nextName = delegate->nameRect(screen->list()->visualRect(screen->model()->index(1))).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, name);
        clock.advance(heldMs);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, releasedOnNextRow ? nextName : name);
        QCOMPARE(opened.size(), opens ? 1 : 0);
        if (opens) QCOMPARE(opened[0][0].value<ProductPtr>().get(), screen->model()->productAt(0).get());
        QCOMPARE(cart().lineCount(), 0);
    }

    // A screen has the cart from the moment it is built, before anything places it (a home or a
    // drawer builds the screen and only then hands it to the navigator): quantities given to a
    // list that is not on screen yet go into the cart that the summary then shows.
    void unplacedListFillsTheCartTheSummaryShows() {
        api().script("GET", "/app/articoli", {.status = 200, .body = kSmallList});
        auto *screen = new AllArticoScreen(win->context());
        QSignalSpy loaded(screen, &AllArticoScreen::loaded);
        screen->reload();
        QVERIFY(loaded.wait(10000));
        QVERIFY(!screen->parent());
        const int row = rowOfCode(screen->model(), "PAN0001");
        QVERIFY(row >= 0);
        pressOnRow(screen, row, Button::Plus);
        pressOnRow(screen, row, Button::Plus);
        QCOMPARE(cart().lineCount(), 1);
        QCOMPARE(cart().productList->at(0).get(), screen->model()->productAt(row).get());
        QCOMPARE(cart().productList->at(0)->quantita, 2);

        // Placed, it loads again and shows what the cart holds.
        win->nav()->open(screen);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
        QCOMPARE(shownQuantity(screen->model(), rowOfCode(screen->model(), "PAN0001")), 2);
        QCOMPARE(screen->totalLabel()->text(), QString("€12.50"));
        click(screen->proceedButton());
        QTRY_TOP_IS(*win, "ProcessBillWindows");
        auto *summary = qobject_cast<ProcessBillWindows *>(win->top());
        QVERIFY(summary);
        QCOMPARE(summary->order().get(), &cart());
        QCOMPARE(summary->model()->rowCount(), 1);
        QCOMPARE(summary->model()->productAt(0)->codart, QString("PAN0001"));
        QCOMPARE(summary->lineCountLabel()->text(), QString("Totale articoli: 1"));
        QCOMPARE(summary->totalLabel()->text(), QString(QStringLiteral("Totale provvisorio: 12.50 €")));
    }

    void cartQuantityShownEverywhere_data() {
        QTest::addColumn<QString>("screenKind");
        QTest::newRow("full catalogue") << "all";
        QTest::newRow("regularly bought") << "recurring";
        QTest::newRow("category grid") << "category";
    }
    void cartQuantityShownEverywhere() {
        QFETCH(QString, screenKind);
        // An article the customer buys regularly, so it is in all three lists.
        const ProductList recurring = await(productModel::fetchRecurringProducts());
        QVERIFY(!recurring.isEmpty());
        const Product chosen = *recurring.first();
        auto line = std::make_shared<Product>(chosen);
        line->quantita = 4;
        cart().addProductQuantity(line);

        ProductListModel *model = nullptr;
        if (screenKind == "category") {
            auto *grid = openAndWait(new ProductBuyList(win->context(), chosen.category));
            model = grid->model();
        } else {
            auto *list = openAndWait(screenKind == "all" ? new AllArticoScreen(win->context())
                                                         : new ArticoScreen(win->context()));
            model = list->model();
            QCOMPARE(list->totalLabel()->text(), values::euroCurrency(4 * chosen.price));
        }
        const int row = rowOfCode(model, chosen.codart);
        QVERIFY(row >= 0);
        QCOMPARE(shownQuantity(model, row), 4);
        // A fresh object from the answer, with the cart's quantity.
        QVERIFY(model->productAt(row).get() != line.get());
        QCOMPARE(model->productAt(row)->quantita, 4);
        // Only that article.
        for (int r = 0; r < model->rowCount(); ++r)
            if (r != row) QCOMPARE(shownQuantity(model, r), 0);
    }

    // --- clear-cart dialog -------------------------------------------------------------------

    void clearCartDialog_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("Conferma") << "Conferma" << true;
        QTest::newRow("Chiudi") << "Chiudi" << false;
    }
    void clearCartDialog() {
        QFETCH(QString, answer);
        QFETCH(bool, emptied);
        api().script("GET", "/app/articoli", {.status = 200, .body = kSmallList});
        auto *screen = openAndWait(new AllArticoScreen(win->context()));
        clickRow(screen, 0, Button::Plus);
        clickRow(screen, 0, Button::Plus);
        QCOMPARE(screen->totalLabel()->text(), QString("€12.50"));

        click(screen->findChild<QPushButton *>(QStringLiteral("clearCart")));
        Overlay *dialog = visibleOverlay(win->window(), QStringLiteral("ClearCartDialog"));
        QVERIFY(dialog);
        QVERIFY(buttonWithText(dialog, "Chiudi"));
        click(buttonWithText(dialog, answer));
        QTRY_VERIFY(!visibleOverlay(win->window(), QStringLiteral("ClearCartDialog")));

        // The footer redraws once the dialog has gone, on the next turn of the event loop.
        QTRY_COMPARE(screen->totalLabel()->text(), emptied ? QString("€0.00") : QString("€12.50"));
        QTRY_COMPARE(screen->proceedButton()->isEnabled(), !emptied);
        QCOMPARE(cart().lineCount(), emptied ? 0 : 1);
        QCOMPARE(cart().total, emptied ? 0.0 : 12.5);
        // The quantities on screen stay as they were either way.
        QCOMPARE(shownQuantity(screen->model(), 0), 2);
    }

    // --- category mode -----------------------------------------------------------------------

    void articleCountText_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << "0 Prodotto";
        QTest::newRow("one") << qint64(1) << "1 Prodotto";
        QTest::newRow("two") << qint64(2) << "2 Prodotti";
        QTest::newRow("twelve") << qint64(12) << "12 Prodotti";
    }
    void articleCountText() {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(::articleCountText(count), text);
    }

    void categoryModeAndBack() {
        api().script(
            "GET", "/app/categorie",
            {.status = 200,
             .headers = {{"Content-Type", "application/json; charset=utf-8"}},
             .body =
                 R"([{"codcat":"PAN","position":1,"descrizione":"Panni e spugne","image_url":null,"active":true,"totale_articoli":1},)"
                 R"({"codcat":"CAF","position":2,"descrizione":"Caffè e bevande","image_url":"cat_CAF.png","active":true,"totale_articoli":12}])"});
        auto *screen = openAndWait(new AllArticoScreen(win->context()));
        // The shared window checks both models against Qt's model rules while this test runs.
        QVERIFY(screen->model()->findChild<QAbstractItemModelTester *>());
        QVERIFY(screen->categoryModel()->findChild<QAbstractItemModelTester *>());
        QTest::keyClicks(screen->searchField(), "pan");
        QVERIFY(screen->model()->rowCount() < kDemoArticles);

        QSignalSpy loaded(screen, &AllArticoScreen::loaded);
        click(screen->findChild<QToolButton *>(QStringLiteral("switchView")));
        QVERIFY(screen->categoryMode());
        QTRY_VERIFY(loaded.size() >= 1);
        QVERIFY(screen->categoryGrid()->isVisible());
        QVERIFY(!screen->list()->isVisible());
        QCOMPARE(screen->searchField()->text(), QString());
        CategoryGridModel *categories = screen->categoryModel();
        QCOMPARE(categories->rowCount(), 2);
        QCOMPARE(categories->index(0).data().toString(), QString("PANNI E SPUGNE"));
        QCOMPARE(categories->index(1).data().toString(), QString::fromUtf8("CAFFÈ E BEVANDE"));
        QCOMPARE(::articleCountText(categories->index(0).data(Qt::UserRole).toLongLong()), QString("1 Prodotto"));
        QCOMPARE(::articleCountText(categories->index(1).data(Qt::UserRole).toLongLong()), QString("12 Prodotti"));

        // And back: the whole list, the search field empty.
        click(screen->findChild<QToolButton *>(QStringLiteral("switchView")));
        QVERIFY(!screen->categoryMode());
        QTRY_VERIFY(screen->list()->isVisible());
        QCOMPARE(screen->searchField()->text(), QString());
        QCOMPARE(screen->model()->rowCount(), kDemoArticles);
    }

    void categoryTileOpensItsGrid() {
        auto *screen = openAndWait(new AllArticoScreen(win->context()));
        QSignalSpy loaded(screen, &AllArticoScreen::loaded);
        screen->switchView();
        QTRY_VERIFY(loaded.size() >= 1);
        QTRY_VERIFY(screen->categoryGrid()->isVisible());
        const QModelIndex second = screen->categoryModel()->index(1);
        const Category category = screen->categoryModel()->categories().at(1);
        api().clearRequests();
        QTest::mouseClick(screen->categoryGrid()->viewport(), Qt::LeftButton, {},
                          screen->categoryGrid()->visualRect(second).center());
        QTRY_VERIFY(qobject_cast<ProductBuyList *>(win->top()));
        auto *grid = static_cast<ProductBuyList *>(win->top());
        QTRY_VERIFY(grid->model()->rowCount() > 0);
        QCOMPARE(grid->model()->rowCount(), category.countProd);
        for (const ProductPtr &p : grid->model()->products()) QCOMPARE(p->category.id, category.id);
        const auto asked = api().requestsTo("GET", "/app/articoli");
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(QString::fromStdString(asked[0].target), "/app/articoli?categoria=" + category.id);
    }

    // The two modes keep their own states: a failed category load never shows in the list, a
    // product answer arriving in category mode never blanks the categories.
    void listAndCategoryModesKeepTheirOwnState() {
        api().script("GET", "/app/categorie",
                     {.status = 200, .body = "{\"not\":\"a list\"}", .hold = true});
        auto *screen = openAndWait(new AllArticoScreen(win->context()));
        QCOMPARE(screen->model()->rowCount(), kDemoArticles);

        QSignalSpy loaded(screen, &AllArticoScreen::loaded);
        screen->switchView();
        // Its own loader while the categories are on their way.
        QCOMPARE(screen->currentPage(), screen->categoryLoaderWidget());
        QStringList captions;
        for (QLabel *l : screen->categoryLoaderWidget()->findChildren<QLabel *>()) captions << l->text();
        QVERIFY2(captions.contains(QStringLiteral("Caricamento...")), qPrintable(captions.join('|')));
        QTRY_VERIFY(!api().requestsTo("GET", "/app/categorie").empty());
        api().releaseStalls();
        {
            LogCapture capture;
            QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
        }
        QCOMPARE(screen->currentPage(), screen->categoryMessageLabel());
        QCOMPARE(screen->categoryMessageLabel()->text(), QString("errore"));

        // Back to the list: the rows at once, no "errore" while the catalogue comes again.
        api().script("GET", "/app/articoli",
                     {.status = 200, .body = kSmallList, .hold = true});
        api().clearRequests();
        screen->switchView();
        QCOMPARE(screen->currentPage(), static_cast<QWidget *>(screen->list()));
        QCOMPARE(screen->messageLabel()->text(), QString());
        QTRY_VERIFY(!api().requestsTo("GET", "/app/articoli").empty());
        QCOMPARE(screen->currentPage(), static_cast<QWidget *>(screen->list()));
        QCOMPARE(screen->messageLabel()->text(), QString());
        api().releaseStalls();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
        QCOMPARE(screen->currentPage(), static_cast<QWidget *>(screen->list()));
        QCOMPARE(screen->model()->rowCount(), 2);

        // A catalogue answer that arrives in category mode leaves the category page alone.
        api().clearScripts();
        api().script("GET", "/app/articoli",
                     {.status = 200, .body = kSmallList, .hold = true});
        api().clearRequests();
        screen->reload();
        screen->switchView();
        QTRY_VERIFY(!api().requestsTo("GET", "/app/articoli").empty());
        api().releaseStalls();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 4, 10000);
        QVERIFY(screen->categoryMode());
        QCOMPARE(screen->currentPage(), static_cast<QWidget *>(screen->categoryGrid()));
        QVERIFY(screen->categoryModel()->rowCount() > 0);
    }

    // A picture that failed is asked for again when the connection comes back, or after the
    // retry delay, instead of showing the logo for the rest of the run.
    void failedPictureIsTriedAgain_data() {
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("connection back") << true;
        QTest::newRow("delay passed") << false;
    }
    void failedPictureIsTriedAgain() {
        QFETCH(bool, reconnect);
        ImageLoader &loader = ImageLoader::instance();
        const auto savedDelay = loader.retryAfter();
        loader.setRetryAfter(reconnect ? std::chrono::milliseconds(3600000) : std::chrono::milliseconds(400));
        const Category category = panni();
        // A picture the demo's picture server knows, made to fail first.
        const QStringList images = knownPictures(category);
        QVERIFY(images.size() >= 2);
        const std::string image = images[reconnect ? 0 : 1].toStdString();
        api().script("GET", "/app/articoli",
                     {.status = 200, .body = arrayOf({entry("PAN0001", "Panno blu", "1.00", image)})});
        api().script("GET", "/ipad/" + image, {.status = 503, .body = "offline"});
        api().clearRequests();
        auto *grid = openAndWait(new ProductBuyList(win->context(), category));
        const QUrl url(
            QStringLiteral("http://127.0.0.1:%1/ipad/%2").arg(api().imagePort()).arg(QString::fromStdString(image)));
        QTRY_COMPARE_WITH_TIMEOUT(loader.request(url), ImageLoader::State::Failed, 10000);
        QCOMPARE(api().requestsTo("GET", "/ipad/" + image).size(), size_t(1));

        // The picture server answers again.
        api().clearScripts();
        if (reconnect) {
            // Within the retry delay and without a reconnection, asking again fetches nothing.
            QCOMPARE(loader.request(url), ImageLoader::State::Failed);
            server->quiesce();
            QCOMPARE(api().requestsTo("GET", "/ipad/" + image).size(), size_t(1));
            QCOMPARE(loader.request(url), ImageLoader::State::Failed);
            connectivity().setOnline(false);
            connectivity().setOnline(true);
        }
        QTRY_COMPARE_WITH_TIMEOUT(api().requestsTo("GET", "/ipad/" + image).size(), size_t(2), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(loader.request(url), ImageLoader::State::Ready, 10000);
        QVERIFY(grid->grid()->isVisible());
        loader.setRetryAfter(savedDelay);
    }

    // --- empty and failed lists ------------------------------------------------------------

    void emptyAndFailedLists_data() {
        QTest::addColumn<bool>("recurring");
        QTest::addColumn<QByteArray>("body");  // empty: no script, no customer stored
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("logged");
        const QByteArray broken =
            R"([{"codart":"PAN0001","descrizione":"Panno","esistenza":"1","listino":"2","sds":"","tds":"","moca":""}])";
        QTest::newRow("recurring, empty answer") << true << QByteArray("[]") << "Non sono presenti prodotti" << false;
        QTest::newRow("recurring, no customer stored") << true << QByteArray() << "Non sono presenti prodotti" << false;
        QTest::newRow("full catalogue, empty answer") << false << QByteArray("[]") << "" << false;
        QTest::newRow("recurring, entry without codcla") << true << broken << "errore" << true;
        QTest::newRow("full catalogue, entry without codcla") << false << broken << "errore" << true;
    }
    void emptyAndFailedLists() {
        QFETCH(bool, recurring);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, logged);
        if (body.isEmpty())
            server->memory().erase(StoreKey::Anagra);
        else
            api().script("GET", "/app/articoli", {.status = 200, .body = body.toStdString()});
        // A line already in the cart must stay reachable whatever the list did.
        auto line = std::make_shared<Product>();
        line->codart = QStringLiteral("CAF0001");
        line->price = 3;
        line->quantita = 1;
        cart().addProductQuantity(line);

        QStringList log;
        AllArticoScreen *screen = nullptr;
        {
            LogCapture capture;
            screen = openAndWait(recurring ? new ArticoScreen(win->context()) : new AllArticoScreen(win->context()));
            log = LogCapture::lines();
        }
        QCOMPARE(screen->model()->rowCount(), 0);
        QCOMPARE(screen->messageLabel()->text(), message);
        QCOMPARE(screen->messageLabel()->isVisible(), !message.isEmpty());
        const auto errors =
            std::count_if(log.begin(), log.end(), [](const QString &l) { return l.startsWith("ERRORE "); });
        QCOMPARE(int(errors), logged ? 1 : 0);
        if (body.isEmpty()) QVERIFY(api().requestsTo("GET", "/app/articoli").empty());
        // Footer and search stay usable.
        QCOMPARE(screen->totalLabel()->text(), QString("€3.00"));
        QVERIFY(screen->proceedButton()->isEnabled());
        QVERIFY(screen->searchField()->isEnabled());
        QSignalSpy proceed(screen, &AllArticoScreen::proceed);
        click(screen->proceedButton());
        QCOMPARE(proceed.size(), 1);
    }

    // --- pictures of the category grid -------------------------------------------------------

    void categoryGridPictures() {
        const Category category = panni();
        // Two picture names the demo picture server knows; the second one is made to fail.
        const QStringList images = knownPictures(category);
        QVERIFY(images.size() >= 2);
        const QString good = images[0];
        const QString bad = images[1];
        api().script("GET", "/app/articoli",
                     {.status = 200,
                      .body = arrayOf({entry("PAN0001", "Panno blu", "1.00", good.toStdString()),
                                       entry("PAN0002", "Panno senza foto", "1.00", nullptr),
                                       entry("PAN0003", "Panno rotto", "1.00", bad.toStdString())})});
        api().script("GET", "/ipad/" + bad.toStdString(), {.status = 404, .body = "not found"});
        api().clearRequests();
        auto *grid = openAndWait(new ProductBuyList(win->context(), category));
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->messageLabel()->text(), QString());
        QVERIFY(grid->grid()->isVisible());

        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(api().imagePort());
        QTRY_VERIFY_WITH_TIMEOUT(!api().requestsTo("GET", "/ipad/" + good.toStdString()).empty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!api().requestsTo("GET", "/logoFD.png").empty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!api().requestsTo("GET", "/ipad/" + bad.toStdString()).empty(), 10000);
        // Only the small pictures are asked for, never the large ones.
        QVERIFY(api().requestsTo("GET", "/" + good.toStdString()).empty());
        QTRY_COMPARE_WITH_TIMEOUT(ImageLoader::instance().request(QUrl(host + "/ipad/" + good)),
                                  ImageLoader::State::Ready, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ImageLoader::instance().request(QUrl(host + "/logoFD.png")),
                                  ImageLoader::State::Ready, 10000);
        // The failed one stays failed: the tile keeps the local logo instead of asking again.
        QTRY_COMPARE_WITH_TIMEOUT(ImageLoader::instance().request(QUrl(host + "/ipad/" + bad)),
                                  ImageLoader::State::Failed, 10000);
    }

    // A long category scrolled from top to bottom while the answers of the first pictures
    // fetched are held: the rows it leaves far behind lose their pictures' requests, so the rows
    // it stops at are not kept waiting behind them. Those waiting their turn are never fetched,
    // those on their way are aborted (else the held answers would keep every slot), and scrolled
    // back, the first rows are asked for again instead of staying "loading".
    void scrolledAwayPicturesAreDropped() {
        constexpr int kArticles = 400;
        // The first screen's first fetches; the server's other workers stay free for the rest.
        constexpr int kHeld = imageCache::kPicturesAtOnce;
        QImage small(160, 120, QImage::Format_RGB32);
        small.fill(QColor(0x2E, 0x7D, 0x32));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "JPG"));
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        const auto picturePath = [](int i) { return QStringLiteral("/ipad/scroll/%1.jpg").arg(i, 4, 10, QLatin1Char('0')); };
        const auto answerPictures = [&](bool holdFirst) {
            for (int i = 0; i < kHeld; ++i)
                api().script("GET", picturePath(i).toStdString(),
                             {.status = 200,
                              .headers = {{"Content-Type", "image/jpeg"}},
                              .body = jpeg.toStdString(),
                              .hold = holdFirst});
        };
        for (int i = 0; i < kArticles; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "PAN%04d", i + 1);
            list.push_back(entry(code, "Panno " + std::to_string(i + 1), "1.00",
                                 picturePath(i).mid(6).toStdString()));
            if (i >= kHeld)
                api().script("GET", picturePath(i).toStdString(),
                             {.status = 200, .headers = {{"Content-Type", "image/jpeg"}}, .body = jpeg.toStdString()});
        }
        answerPictures(true);
        api().script("GET", "/app/articoli", {.status = 200, .body = list.dump()});
        ImageLoader &loader = ImageLoader::instance();
        QSet<QString> arrived;
        const QObject watching;
        connect(&loader, &ImageLoader::finished, &watching, [&](const QUrl &url, bool ok) {
            if (ok) arrived.insert(url.path());
        });
        const auto fetched = [&](const QString &path) { return !api().requestsTo("GET", path.toStdString()).empty(); };
        const auto rowsShown = [](QListView *grid) {
            QList<int> rows;
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                if (grid->visualRect(grid->model()->index(r, 0)).intersects(grid->viewport()->rect())) rows << r;
            return rows;
        };

        auto *screen = openAndWait(new ProductBuyList(win->context(), panni()));
        QListView *grid = screen->grid();
        QCOMPARE(grid->model()->rowCount(), kArticles);
        grid->viewport()->repaint();
        const QList<int> top = rowsShown(grid);
        QVERIFY2(top.size() > kHeld, qPrintable(QString::number(top.size())));
        // The tiles ask in their order: the first six are on their way, the others wait.
        QList<int> onTheirWay;
        QTRY_COMPARE_WITH_TIMEOUT(
            [&] {
                onTheirWay.clear();
                for (const int r : top)
                    if (fetched(picturePath(r))) onTheirWay << r;
                return onTheirWay;
            }(),
            top.mid(0, kHeld), 10000);

        // Down a screen at a time, each step painted before the next.
        QScrollBar *bar = grid->verticalScrollBar();
        QVERIFY(bar->maximum() > 10 * grid->viewport()->height());
        while (bar->value() < bar->maximum()) {
            bar->setValue(std::min(bar->maximum(), bar->value() + grid->viewport()->height()));
            grid->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        const QList<int> bottom = rowsShown(grid);
        QVERIFY(!bottom.isEmpty() && bottom.first() > top.last());
        for (const int r : bottom) QTRY_VERIFY_WITH_TIMEOUT(arrived.contains(picturePath(r)), 20000);
        server->quiesce();
        for (const int r : top) {
            QVERIFY2(onTheirWay.contains(r) || !fetched(picturePath(r)), qPrintable(picturePath(r)));
            QVERIFY2(!arrived.contains(picturePath(r)), qPrintable(picturePath(r)));
        }

        // Back to the top, the first screen's answers no longer held.
        answerPictures(false);
        api().releaseStalls();
        while (bar->value() > 0) {
            bar->setValue(std::max(0, bar->value() - grid->viewport()->height()));
            grid->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        for (const int r : top) QTRY_VERIFY_WITH_TIMEOUT(arrived.contains(picturePath(r)), 20000);
    }

    void categoryGridFailureShowsErrore() {
        api().script("GET", "/app/articoli", {.status = 200, .body = "{\"not\":\"a list\"}"});
        const Category category = panni();
        QStringList log;
        ProductBuyList *grid = nullptr;
        {
            LogCapture capture;
            grid = openAndWait(new ProductBuyList(win->context(), category));
            log = LogCapture::lines();
        }
        QCOMPARE(grid->messageLabel()->text(), QString("errore"));
        QVERIFY(grid->messageLabel()->isVisible());
        QVERIFY(std::any_of(log.begin(), log.end(), [](const QString &l) { return l.startsWith("ERRORE "); }));
    }

    // --- tiles of the grids -------------------------------------------------------------------

    // Each tile takes one cell of the grid, as many to a row as the width asks for, and paints
    // nothing beyond its cell, however long its name: a view does not clip its items, so a
    // tile that overflows draws over its neighbours (and the view finds it in the wrong place).
    void gridTilesStayInTheirCells_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("products");
        QTest::addColumn<int>("columns");
        QTest::newRow("categories, 1200 wide") << QSize(1200, 800) << false << 5;
        QTest::newRow("categories, 800 wide") << QSize(800, 600) << false << 5;
        QTest::newRow("products, 1200 wide") << QSize(1200, 800) << true << 4;
        QTest::newRow("products, 800 wide") << QSize(800, 600) << true << 4;
    }
    void gridTilesStayInTheirCells() {
        QFETCH(QSize, window);
        QFETCH(bool, products);
        QFETCH(int, columns);
        QListView *grid = openGridWithLongNames(window, products);
        QVERIFY(grid->isVisible());
        const int tiles = grid->model()->rowCount();
        QCOMPARE(tiles, products ? 10 : int(kLongNames.size()));

        QList<QRect> cells;
        for (int i = 0; i < tiles; ++i) cells << grid->visualRect(grid->model()->index(i, 0));
        // One grid cell per tile, the whole width used by the columns the screen has.
        const int viewportWidth = grid->viewport()->width();
        const QSize cell = cells[0].size();
        QVERIFY2(cell.width() * columns <= viewportWidth && cell.width() * (columns + 1) > viewportWidth,
                 qPrintable(QStringLiteral("%1 wide cells in a %2 wide view").arg(cell.width()).arg(viewportWidth)));
        // Product tiles 260 high, category tiles square; either 10 apart.
        QCOMPARE(cell.height(), products ? 260 + 10 : cell.width());
        for (int i = 0; i < tiles; ++i) {
            QCOMPARE(cells[i].size(), cell);
            QCOMPARE(cells[i].left(), cells[0].left() + (i % columns) * cell.width());
            QCOMPARE(cells[i].top(), cells[0].top() + (i / columns) * cell.height());
            for (int j = 0; j < i; ++j)
                QVERIFY2(!cells[i].intersects(cells[j]),
                         qPrintable(QStringLiteral("tiles %1 and %2 overlap").arg(j).arg(i)));
        }
        // What every tile paints stays in its cell, at the top of the grid and at its end.
        QStringList faults = paintedOutsideVisibleCells(grid);
        grid->scrollToBottom();
        faults << paintedOutsideVisibleCells(grid);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The rows of both list screens paint inside their rows too, with long names, long category
    // names, large prices and quantities.
    void listRowsStayInTheirCells_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("recurring");
        QTest::newRow("full catalogue, 1200 wide") << QSize(1200, 800) << false;
        QTest::newRow("full catalogue, 800 wide") << QSize(800, 600) << false;
        QTest::newRow("regularly bought, 1200 wide") << QSize(1200, 800) << true;
        QTest::newRow("regularly bought, 800 wide") << QSize(800, 600) << true;
    }
    void listRowsStayInTheirCells() {
        QFETCH(QSize, window);
        QFETCH(bool, recurring);
        win->window()->setFixedSize(window);
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < kLongNames.size(); ++i) {
            auto item = entry("PAN" + std::to_string(1000 + i), kLongNames[i], i % 2 ? "1234567.89" : "0.5", nullptr);
            item["desccla"] = kLongNames[kLongNames.size() - 1 - i];
            list.push_back(item);
        }
        api().script("GET", "/app/articoli", {.status = 200, .headers = kUtf8Json, .body = list.dump()});
        auto line = std::make_shared<Product>();
        line->codart = QStringLiteral("PAN1001");
        line->quantita = 1234567;
        cart().addProductQuantity(line);
        auto *screen = openAndWait(recurring ? new ArticoScreen(win->context()) : new AllArticoScreen(win->context()));
        QCOMPARE(screen->model()->rowCount(), int(kLongNames.size()));
        QStringList faults = paintedOutsideVisibleCells(screen->list());
        screen->list()->scrollToBottom();
        faults << paintedOutsideVisibleCells(screen->list());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        // The price and quantity columns are in sight: the rows are no wider than the list shows,
        // with its vertical scroll bar.
        QCoreApplication::processEvents();
        QCOMPARE(screen->list()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(screen->list()->visualRect(screen->model()->index(0)).width() <= screen->list()->viewport()->width());
    }

    // The tiles answer where they are painted: a click anywhere on a category tile opens that
    // category; on a product tile "+" and "-" change that article only, and a double click opens
    // it once.
    void gridTileClicks_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("products");
        QTest::newRow("categories, 1200 wide") << QSize(1200, 800) << false;
        QTest::newRow("categories, 800 wide") << QSize(800, 600) << false;
        QTest::newRow("products, 1200 wide") << QSize(1200, 800) << true;
        QTest::newRow("products, 800 wide") << QSize(800, 600) << true;
    }
    void gridTileClicks() {
        QFETCH(QSize, window);
        QFETCH(bool, products);
        QListView *grid = openGridWithLongNames(window, products);
        QWidget *viewport = grid->viewport();
        // A tile in the second row and the second column, away from every edge of the grid.
        const int chosen = products ? 5 : 6;
        const QModelIndex index = grid->model()->index(chosen, 0);
        grid->scrollTo(index);
        // The tile's cell in the grid, wherever the view itself takes the item to be.
        const QRect cell(grid->visualRect(index).topLeft(), grid->gridSize());
        QVERIFY(viewport->rect().contains(cell));

        // As the system delivers a double click: a click, then a second press that comes as the
        // double click, and its release.
        auto doubleClick = [&](const QPoint &at) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        };

        if (!products) {
            // Near the corners of the tile, where its article count is, not in its middle; a
            // double click opens the category once.
            const int depth = win->nav()->depth();
            auto *screen = qobject_cast<AllArticoScreen *>(win->top());
            QVERIFY(screen);
            for (const QPoint at : {cell.bottomLeft() + QPoint(20, -20), cell.topRight() + QPoint(-20, 20)}) {
                const bool twice = at.y() < cell.center().y();
                if (twice)
                    doubleClick(at);
                else
                    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
                QTRY_VERIFY(qobject_cast<ProductBuyList *>(win->top()));
                QCOMPARE(win->nav()->depth(), depth + 1);
                QCOMPARE(win->top()->findChild<QLabel *>(QStringLiteral("appbarTitle"))->text(),
                         QString::fromStdString(kLongNames[chosen]));
                // Back on the grid, once it has read the categories again.
                QSignalSpy reloaded(screen, &AllArticoScreen::loaded);
                win->nav()->pop();
                QTRY_COMPARE(win->nav()->depth(), depth);
                QTRY_VERIFY(reloaded.size() >= 1);
                QVERIFY(grid->isVisible());
            }
            return;
        }

        auto *tiles = qobject_cast<ProductTileDelegate *>(grid->itemDelegate());
        QVERIFY(tiles);
        auto *screen = qobject_cast<ProductBuyList *>(win->top());
        QVERIFY(screen);
        ProductGridModel *model = screen->model();
        // A button is where the window shows it: its grey face at its edge, inside the tile's cell.
        auto buttonShown = [&](const QRect &button) {
            const QImage shown = viewport->grab().toImage();
            return cell.contains(button) && shown.pixelColor(button.left() + 3, button.center().y()) == greyLogo;
        };
        auto quantities = [&] {
            QList<qlonglong> q;
            for (int r = 0; r < model->rowCount(); ++r) q << shownQuantity(model, r);
            return q;
        };
        QList<qlonglong> expected(model->rowCount(), 0);

        const QRect plus = tiles->plusRect(cell);
        QVERIFY(buttonShown(plus));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, plus.center());
        expected[chosen] = 1;
        QCOMPARE(quantities(), expected);
        QCOMPARE(cart().lineCount(), 1);
        QCOMPARE(cart().productList->at(0).get(), model->productAt(chosen).get());

        const QRect minus = tiles->minusRect(cell);
        QVERIFY(buttonShown(minus));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, minus.center());
        expected[chosen] = 0;
        QCOMPARE(quantities(), expected);
        QCOMPARE(cart().lineCount(), 0);

        // Two quick clicks count twice, though the second comes as a double click.
        doubleClick(plus.center());
        expected[chosen] = 2;
        QCOMPARE(quantities(), expected);
        doubleClick(minus.center());
        expected[chosen] = 0;
        QCOMPARE(quantities(), expected);
        QCOMPARE(cart().lineCount(), 0);

        // A double click on the tile, on its name or on its picture, opens its article once.
        QSignalSpy opened(screen, &ProductBuyList::openDetail);
        doubleClick(tiles->nameRect(cell).center());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0][0].value<ProductPtr>().get(), model->productAt(chosen).get());
        QTRY_VERIFY(qobject_cast<ProductDetail *>(win->top()));
        win->nav()->pop();
        QTRY_COMPARE(win->top(), static_cast<QWidget *>(screen));
        doubleClick(tiles->pictureRect(cell).center());
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[1][0].value<ProductPtr>().get(), model->productAt(chosen).get());
        QCOMPARE(quantities(), expected);
    }

    // --- a large catalogue --------------------------------------------------------------------

    // A long answer shows its first rows while the rest is still being read, then grows to the
    // whole list by insertion (what is on screen stays); an entry that cannot be read after the
    // first rows takes them away again; a short answer arrives in one step.
    // Both orders of the two threads: the reading still going when the screen awaits it, and the
    // reading already over (a window thread busy elsewhere); the first rows come first either way.
    void firstRowsBeforeTheWholeList_data() {
        QTest::addColumn<int>("articles");
        QTest::addColumn<int>("badEntry");  // -1: none
        QTest::addColumn<bool>("readBeforeAwaited");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("message");
        for (const bool before : {false, true}) {
            const char *order = before ? ", read before awaited" : "";
            QTest::addRow("long answer%s", order)
                << 3000 << -1 << before << QStringList{"reset 100", "insert 3000"} << QString();
            QTest::addRow("unreadable entry after the first rows%s", order)
                << 3000 << 2500 << before << QStringList{"reset 100", "reset 0"} << QString("errore");
            QTest::addRow("short answer%s", order) << 80 << -1 << before << QStringList{"reset 80"} << QString();
        }
    }
    void firstRowsBeforeTheWholeList() {
        QFETCH(int, articles);
        QFETCH(int, badEntry);
        QFETCH(bool, readBeforeAwaited);
        QFETCH(QStringList, changes);
        QFETCH(QString, message);
        api::workerTesting::setFinishBeforeAwait(readBeforeAwaited);
        const std::string body = testsupport::repeated(
            entry("ART00000", "Articolo di prova", "12.50", nullptr), articles, [badEntry](nlohmann::json &item, int i) {
                item["codart"] = "ART" + std::to_string(100000 + i);
                if (i == badEntry) item["codart"] = 7;
            });
        api().script("GET", "/app/articoli", {.status = 200, .body = body});
        auto *screen = new AllArticoScreen(win->context());
        ModelChanges seen(screen->model());
        // When the rest of the answer is added, the first rows are already what shows: the list,
        // not the loader.
        bool listShownEarly = false;
        QObject::connect(screen->model(), &QAbstractItemModel::rowsInserted, screen,
                         [&] { listShownEarly = screen->currentPage() == screen->list(); });
        QSignalSpy loaded(screen, &AllArticoScreen::loaded);
        win->nav()->open(screen);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
        QCOMPARE(seen.log(), changes);
        // The rows an answer then takes back may have gone before the screen could show them.
        if (message.isEmpty()) QCOMPARE(listShownEarly, changes.front() == "reset 100");
        QCOMPARE(screen->messageLabel()->text(), message);
        QCOMPARE(screen->currentPage(), message.isEmpty() ? static_cast<QWidget *>(screen->list())
                                                          : static_cast<QWidget *>(screen->messageLabel()));
        QCOMPARE(screen->model()->rowCount(), message.isEmpty() ? articles : 0);
    }

    // 20,000 articles are read on a worker, not on the window's thread: held there, the reading
    // leaves the list empty and the loader up; let go, the rows come.
    void largeCatalogueIsReadOnAWorker() {
        constexpr int kArticles = 20000;
        const std::string body = testsupport::repeated(
            entry("ART00000", "Articolo di prova con un nome lungo", "12.50", nullptr), kArticles,
            [](nlohmann::json &item, int i) { item["codart"] = "ART" + std::to_string(100000 + i); });
        api().script("GET", "/app/articoli", {.status = 200, .body = body});
        api::workerTesting::setHeld(true);
        auto *screen = new AllArticoScreen(win->context());
        win->nav()->open(screen);
        removeModelTesters(screen);
        QTRY_VERIFY_WITH_TIMEOUT(api::workerTesting::held() > 0, 10000);
        QCOMPARE(screen->model()->rowCount(), 0);
        QVERIFY(screen->currentPage() != screen->list());
        api::workerTesting::setHeld(false);
        QTRY_COMPARE_WITH_TIMEOUT(screen->model()->rowCount(), kArticles, 30000);
    }
};

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"

// The customer's document screens against the demo API: the delivery note, invoice and loan
// tables, opening one delivery note and printing a period through the URL opener, and the
// product documents with their search and download buttons.
#include "Models/anagraModel.h"
#include "Models/ddtModel.h"
#include "Models/productModel.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/3_Clients/Documents/DDTListScreen.h"
#include "Screens/3_Clients/Documents/ProductsDocsListWindows.h"
#include "Screens/3_Clients/Invoice/InvoiceListScreen.h"
#include "Screens/3_Clients/LoanToUse/LoanListScreen.h"
#include "Screens/3_Clients/Order/PaymentOrder.h"
#include "constants.h"
#include "main.h"
#include "screenfixture.h"

#include <QHeaderView>
#include "testclock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

using namespace screentesting;
using testsupport::await;

namespace {

// The account init() logs in for every case. loanRows() questions the demo server under the same
// name, so the expected loans and the loans on screen belong to one customer.
const QString kCustomer = QStringLiteral("cliente@fieldora.demo");
const demoapi::HeaderList kJson{{"Content-Type", "application/json"}};

// Selects the screen in create() and the endpoint in pathOf(), so a new value needs a case in both
// switches, in the row builder of tableCellsStayInTheirCells() and a row in the data functions
// that go through the screens.
enum class Kind { Ddt, Invoices, Loans, ProductDocs };

// Builds one delivery note as the server sends it. The caller sets the key, the signed file's
// name, the delivery day and the amount; the rest is fixed, and deliveryCells() relies on it:
// numdoc 77 is expected as "77" and datadoc 2026-05-03 as "3-5-2026".
nlohmann::ordered_json ddt(const std::string &keydoc, const std::string &signedName, const std::string &datacons,
                           const std::string &importo) {
    return {{"conto", 1001},          {"keydoc", keydoc},  {"nomefilefirma", signedName},
            {"nomeCognome", nullptr}, {"annodoc", 2026},   {"numdoc", 77},
            {"seriedoc", "B"},        {"cons", "S"},       {"datadoc", "2026-05-03T00:00:00"},
            {"datacons", datacons},   {"importo", importo}};
}

// Amount and balance travel as text, as the server sends them. The fixed fields are the ones
// invoiceRows() expects on screen: year 2026, series A and number 2140 become "2026#A#2140", and
// 2026-11-30 becomes "30-11-2026".
nlohmann::ordered_json invoice(const std::string &importo, const std::string &saldo) {
    return {{"conto", 1001},   {"ragsoc", "Bar Centrale Srl"},   {"annodoc", 2026},         {"numdoc", 2140},
            {"seriedoc", "A"}, {"tipodoc", "Fattura differita"}, {"datadoc", "2026-11-30"}, {"importo", importo},
            {"saldo", saldo}};
}

// An empty sds, tds or moca means that the product lacks that document, and its cell then gets no
// button; productDocumentButtons() depends on this.
nlohmann::ordered_json product(const std::string &codart, const std::string &name, const std::string &sds,
                               const std::string &tds, const std::string &moca) {
    return {{"codart", codart}, {"descrizione", name}, {"esistenza", "10"}, {"listino", "2.5"},       {"sds", sds},
            {"tds", tds},       {"moca", moca},        {"codcla", "DET"},   {"desccla", "Detergenti"}};
}

std::string arrayOf(std::initializer_list<nlohmann::ordered_json> items) {
    // Starting from an explicit array keeps a single item a one-element list, so one note gives
    // "[{...}]" and not a bare object. An empty list would give "[]".
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto &i : items) a.push_back(i);
    return a.dump();
}

std::string pathOf(Kind kind) {
    switch (kind) {
    case Kind::Ddt: return "/app/ddt";
    case Kind::Invoices: return "/app/fatture";
    case Kind::Loans: return "/app/comodati";
    case Kind::ProductDocs: return "/app/articoli";
    }
    // Reached only by a value outside the enum; it also gives the function a return on every path.
    return {};
}

}  // namespace

// QFETCH and addColumn keep test values by their Qt meta-type, so Kind has to be declared before
// the class uses it as a column. The macro specialises a Qt template and therefore stands outside
// the anonymous namespace.
Q_DECLARE_METATYPE(Kind)

class TestDocumentScreens : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    // Time as the double-click checks see it. It moves only when a test calls advance(), so a test
    // can stand one millisecond before the limit without waiting for real time to pass.
    testsupport::TestClock clock;
    // Refers to the server inside fx. It is set once in initTestCase() and serves every case,
    // which is why data functions may already use it.
    testsupport::DemoServer *server = nullptr;
    // The current case's window, set anew by init(). Qt Test runs a data function before init(),
    // so data functions must not touch it.
    AppWindow *win = nullptr;
    // A directory of the case's own, so that the download tests can check for one file, or for
    // none at all, without seeing what another case saved.
    QString downloadsPath;

    demoapi::DemoApi &api() { return server->api(); }
    QWidget *window() { return win->window(); }

    CustomerTableScreen *create(Kind kind) {
        switch (kind) {
        case Kind::Ddt: return new DDTListScreen;
        case Kind::Invoices: return new InvoiceListScreen;
        case Kind::Loans: return new LoanListScreen;
        case Kind::ProductDocs: return new ProductsDocsListWindows;
        }
        return nullptr;
    }

    // Opens a screen on top of the customer home and waits until the customer's own rows (or
    // their failure) are on screen.
    template <typename Screen = CustomerTableScreen>
    Screen *open(Kind kind) {
        // The screen is given to the navigator without a parent, straight after it is built. The
        // tests hold only a plain pointer to it and never delete it.
        CustomerTableScreen *screen = create(kind);
        win->nav()->open(screen);
        // Not being busy is not enough: the screen first loads for account zero and may be idle
        // between that answer and the request for the stored customer. Only conto 1001 together
        // with idle means that the rows are the customer's. A timeout only warns, and the test's
        // own checks then decide.
        if (!QTest::qWaitFor([screen] { return screen->customer().conto == 1001 && !screen->busy(); }, 10000))
            qWarning("the customer's rows did not arrive");
        // Gives null when the requested Screen type does not fit the kind, which is why callers
        // check the pointer before they use it.
        return qobject_cast<Screen *>(screen);
    }

    // Picks a day in the date picker that the button opens; an invalid day cancels the picker.
    bool pickWith(QPushButton *button, QDate day) {
        // Returns false when no picker appears, when it does not close, or when the chosen day
        // does not reach the button, so a caller can wrap the whole step in one QVERIFY.
        click(button);
        auto *picker = visibleOverlay<DeliveryDatePicker>(window(), QStringLiteral("DeliveryDatePicker"));
        if (!picker) return false;
        // An invalid QDate serves as the order to cancel: datePickers() passes QDate() to press
        // "cancel", while any real day is selected and confirmed with "ok". Both buttons are found
        // by object name.
        const QString action = day.isValid() ? QStringLiteral("ok") : QStringLiteral("cancel");
        // The day must lie between the calendar's minimum and maximum date. Otherwise the calendar
        // does not take it as given and the button text waited for below never appears.
        if (day.isValid()) picker->calendar()->setSelectedDate(day);
        click(picker->findChild<QPushButton *>(action));
        if (!QTest::qWaitFor(
                [this] { return !visibleOverlay<DeliveryDatePicker>(window(), QStringLiteral("DeliveryDatePicker")); },
                10000))
            return false;
        // The screen takes the day once the picker's result has reached it.
        if (day.isValid())
            return QTest::qWaitFor([&] { return button->text() == day.toString(QStringLiteral("dd-MM-yyyy")); }, 10000);
        // A cancelled picker's result is one posted event; once it has been handled nothing else
        // is due.
        QTest::qWait(0);
        // For a cancelled picker this says only that it has closed. Whether the earlier day
        // survived is for the caller to check.
        return true;
    }

    // Clicks the cell, as the user clicks an action icon: the double-click time after any click
    // before it, so that the two are never taken for the halves of one double click.
    void clickCell(QTableView *table, int row, int column) {
        const QModelIndex index = table->model()->index(row, column);
        // Scrolling comes first because visualRect() answers in viewport coordinates: the centre
        // of a row that is out of sight would lie outside the viewport and the click would miss
        // it.
        table->scrollTo(index);
        clock.advance(QApplication::doubleClickInterval());
        // The click goes to the viewport, since an item view takes its mouse events there and the
        // rectangle is measured from there.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
    }

    // Reads the colour the model asks the view to draw the text in. A cell without one gives an
    // invalid QColor, which does not equal any of the expected colours.
    static QColor colorOf(const QAbstractItemModel *m, int row, int column) {
        return m->data(m->index(row, column), Qt::ForegroundRole).value<QColor>();
    }

private slots:
    // Runs once, before any data function, so openDocument_data() can already ask the server for a
    // note.
    void initTestCase() {
        fx.startSuite();
        server = &fx.server();
    }
    // Order matters. The clock is in place before the case starts, and the session and the
    // customer are stored before the window opens, so that the screens find them when they look.
    void init() {
        clock.install();
        fx.startCase();
        storeValidSession(*server, kCustomer);
        fx.storeCustomer(demoCustomer());
        downloadsPath = fx.useTemporaryDownloads();
        win = &fx.openWindow();
        // The home screen lies under every screen that open() adds, as it does for a user. It
        // sends requests of its own, so tests that count requests must filter them or clear the
        // record first.
        win->show(new ClientHomeScreenWindows(win->context()));
    }
    // Undoes init() in reverse: the case ends while the test clock is still installed, and only
    // then does the real time return.
    void cleanup() {
        fx.endCase();
        clock.uninstall();
    }
    void cleanupTestCase() { fx.endSuite(); }

    // --- what every table screen does ----------------------------------------------------------

    // Every list of documents leaves its columns room for what they hold, at the designed window
    // and on an 800 x 600 screen: no text cut to a stub (at 800 the product documents' three
    // button columns of 170 left the description nine letters).
    void columnsHoldTheirTexts_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QSize>("size");
        // Four kinds at two sizes give eight rows. addRow() formats the name printf-style, so each
        // row can be picked by a name such as "invoices, 800 x 600".
        for (const auto &[kind, name] : {std::pair{Kind::Ddt, "delivery notes"}, std::pair{Kind::Invoices, "invoices"},
                                         std::pair{Kind::Loans, "installed equipment"},
                                         std::pair{Kind::ProductDocs, "product documents"}}) {
            QTest::addRow("%s, 1200 x 800", name) << kind << QSize(1200, 800);
            QTest::addRow("%s, 800 x 600", name) << kind << QSize(800, 600);
        }
    }
    void columnsHoldTheirTexts() {
        QFETCH(Kind, kind);
        QFETCH(QSize, size);
        // The size is fixed before the screen opens, so its columns are laid out for this width
        // from the start.
        window()->setFixedSize(size);
        CustomerTableScreen *screen = open(kind);
        QVERIFY(screen->model()->rowCount() > 0);
        // Lets pending layout and resize events run; cells measured before that could still have
        // widths that do not last.
        QCoreApplication::processEvents();
        // Both helpers return a list of texts, and they are gathered before the check so that one
        // failure message names every fault at once.
        QStringList faults = cellsCutToAStub(screen->table());
        faults << misplacedWidgets(screen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The last column ends inside what the table shows.
        QHeaderView *header = screen->table()->horizontalHeader();
        const int last = screen->model()->columnCount() - 1;
        // Both sides are in viewport coordinates. In a viewport 780 wide, a last column starting
        // at 640 may be 140 wide, ending at 780; at 141 it would be cut off or need a scroll bar.
        QVERIFY(header->sectionViewportPosition(last) + header->sectionSize(last) <= screen->table()->viewport()->width());
    }

    void requestsAccountZeroFirst_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("delivery notes") << Kind::Ddt << "Elenco DDT";
        QTest::newRow("invoices") << Kind::Invoices << "Elenco Fatture";
        QTest::newRow("loans") << Kind::Loans << "Elenco Parco installato";
        QTest::newRow("product documents") << Kind::ProductDocs << "Documentazione Articoli";
    }
    void requestsAccountZeroFirst() {
        QFETCH(Kind, kind);
        QFETCH(QString, title);
        auto *screen = open(kind);
        QVERIFY(screen);
        QVERIFY(screen->model()->rowCount() > 0);
        QCOMPARE(screen->message(), QString());
        // Taken as a copy that can be changed, because requests which are not the screen's own are
        // struck from it below.
        auto requests = api().requestsTo("GET", pathOf(kind));
        // The customer home underneath asks for articles of its own.
        std::erase_if(requests, [kind](const demoapi::RecordedRequest &r) {
            // For product documents only queries that contain "documenti" count as the screen's.
            // For the other three kinds nothing is removed.
            return kind == Kind::ProductDocs && r.rawQuery().find("documenti") == std::string::npos;
        });
        // At least two, not exactly two: the test fixes which request comes first and which comes
        // last, and leaves room for more in between.
        QVERIFY(requests.size() >= 2);
        // The screen asks before the stored customer is read, then again for that customer.
        QVERIFY(requests.front().rawQuery().starts_with("conto=0"));
        QVERIFY(requests.back().rawQuery().starts_with("conto=1001"));
        // The title may be in any label at any depth below the screen, but its text has to match
        // exactly.
        bool titled = false;
        for (QLabel *l : screen->findChildren<QLabel *>()) titled = titled || l->text() == title;
        QVERIFY(titled);
    }

    void emptyFailureAndRefresh_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("delivery notes") << Kind::Ddt << "Non sono presenti ddt";
        QTest::newRow("invoices") << Kind::Invoices << "Non sono presenti fatture";
        QTest::newRow("loans") << Kind::Loans << "Non sono presenti articoli";
        QTest::newRow("product documents") << Kind::ProductDocs << "Non sono presenti articoli";
    }
    void emptyFailureAndRefresh() {
        QFETCH(Kind, kind);
        QFETCH(QString, emptyText);
        // Set before the screen opens because the one reply has to serve both loads, the one for
        // account zero and the one for the customer. An empty list is a success with its own text,
        // unlike the failure tested next.
        api().script("GET", pathOf(kind), {.status = 200, .headers = kJson, .body = "[]"});
        auto *screen = open(kind);
        QVERIFY(screen);
        QCOMPARE(screen->message(), emptyText);

        // One element that lacks a key fails the whole list.
        api().script("GET", pathOf(kind), {.status = 200, .headers = kJson, .body = "[{\"conto\":1001}]"});
        // Starts after the first load, so the error lines found below can only come from the
        // refresh.
        LogCapture log;
        click(screen->refreshButton());
        // Checked before the event loop runs again: the click itself must put the screen into its
        // loading state, not the arrival of the answer.
        QVERIFY(screen->loading());
        QTRY_COMPARE_WITH_TIMEOUT(screen->message(), QStringLiteral("errore"), 10000);
        // The error text may show before the screen is idle, and the next refresh should start
        // from an idle screen.
        QTRY_VERIFY(!screen->busy());
        QVERIFY(log.lines().filter(QStringLiteral("ERRORE ")).size() > 0);

        // Brings back the demo's own data, so the second refresh shows that a screen recovers from
        // a failure and removes its message.
        api().clearScripts();
        click(screen->refreshButton());
        QTRY_VERIFY_WITH_TIMEOUT(screen->model()->rowCount() > 0 && !screen->busy(), 10000);
        QCOMPARE(screen->message(), QString());
    }

    // --- delivery notes --------------------------------------------------------------------------

    void deliveryCells_data() {
        // Each row tests two independent rules, one for the delivery day and one for the amount.
        // An amount keeps the decimals it has but shows at least one: "15.25" stays "15.25 €" and
        // "120" becomes "120.0 €".
        QTest::addColumn<QString>("datacons");
        QTest::addColumn<QString>("importo");
        QTest::addColumn<QString>("deliveryCell");
        QTest::addColumn<QString>("totalCell");
        QTest::newRow("not delivered") << "2000-01-01T00:00:00"
                                       << "312.4"
                                       << "Non consegnato"
                                       << "312.4 €";
        QTest::newRow("delivered, no leading zeros") << "2026-05-04T09:30:00"
                                                     << "120"
                                                     << "4-5-2026"
                                                     << "120.0 €";
        // The whole year 2000 stands for "not delivered", not just its first day, and a date
        // without a time part is read as well.
        QTest::newRow("year 2000 at any time") << "2000-07-15"
                                               << "0.1"
                                               << "Non consegnato"
                                               << "0.1 €";
        // Before 2000 the cell stays blank: neither a day nor "Non consegnato".
        QTest::newRow("before 2000") << "1999-12-31"
                                     << "15.25"
                                     << ""
                                     << "15.25 €";
    }
    void deliveryCells() {
        QFETCH(QString, datacons);
        QFETCH(QString, importo);
        QFETCH(QString, deliveryCell);
        QFETCH(QString, totalCell);
        api().script("GET", "/app/ddt",
                     {.status = 200,
                      .headers = kJson,
                      .body = arrayOf({ddt("2026B77", "", datacons.toStdString(), importo.toStdString())})});
        auto *screen = open<DDTListScreen>(Kind::Ddt);
        QVERIFY(screen);
        QCOMPARE(screen->model()->rowCount(), 1);
        const DocumentTableModel *m = screen->model();
        QCOMPARE(m->textAt(0, 0), QStringLiteral("77"));
        QCOMPARE(m->textAt(0, 1), QStringLiteral("3-5-2026"));
        QCOMPARE(m->textAt(0, 2), deliveryCell);
        QCOMPARE(m->textAt(0, 3), totalCell);
        // Column 4 holds the print icon. It is there although the scripted note has no signed
        // file, because an unsigned note can be opened too.
        QVERIFY(m->rowAt(0).cells.at(4).hasAction());
    }

    void openDocument_data() {
        QTest::addColumn<QString>("signedName");
        QTest::addColumn<QString>("expectedPath");  // "signed": the link the server hands out
        // The demo's note 518 is unsigned; its key carries the year the demo dates it in.
        const QString unsignedPath =
            QStringLiteral("/app/ddt/get/") + QString::fromStdString(server->demoNote(518).at("keydoc").get<std::string>());
        QTest::newRow("unsigned") << "" << unsignedPath;
        QTest::newRow("only spaces") << "   " << unsignedPath;
        // A marker, not a file name: openDocument() sees it and picks the demo's signed note. The
        // real link is known only once the server has handed it out, so the test checks its folder
        // and not its full path.
        QTest::newRow("signed") << "signed"
                                << "signed";
    }
    void openDocument() {
        QFETCH(QString, signedName);
        QFETCH(QString, expectedPath);
        const std::string signedNote = server->demoNote(1139).at("nomefilefirma").get<std::string>();
        // Installed before the screen opens. It records addresses instead of starting a browser,
        // and true makes it able to launch.
        RecordingUrlOpener &opener = installUrlOpener(true);
        auto *screen = open<DDTListScreen>(Kind::Ddt);
        QVERIFY(screen);
        // The demo's notes: 1288 (row 0) waits for delivery, 1139 (row 3) is signed, 518 (row 9)
        // unsigned. A blank-only name is scripted over note 518.
        int row = signedName == QStringLiteral("signed") ? 3 : 9;
        if (signedName == QStringLiteral("   ")) {
            // Copied before the refresh replaces the list. Keeping the demo's key means that a
            // name made of blanks must lead to the same address as an empty one.
            const DDTDelivery note = screen->documents().at(9);
            api().script("GET", "/app/ddt",
                         {.status = 200,
                          .headers = kJson,
                          .body = arrayOf({ddt(note.keydoc.toStdString(), "   ", "2026-06-03T09:30:00", "98.75")})});
            click(screen->refreshButton());
            QTRY_VERIFY_WITH_TIMEOUT(screen->documents().size() == 1 && !screen->busy(), 10000);
            row = 0;
        }
        // Forgets the requests of loading, so the count of link requests below covers the click
        // alone.
        api().clearRequests();
        QSignalSpy done(screen, &DDTListScreen::documentActionDone);
        clickCell(screen->table(), row, 4);
        // The signal reports the end of the action whether or not something was opened, so the
        // checks after it, including those that expect nothing, do not run too early.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCOMPARE(opener.launched.size(), 1);
        const QUrl url = opener.launched.front();
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.authority(), config().apiHost);
        const auto linkRequests = api().requestsTo("GET", "/api/documenti");
        if (expectedPath == QStringLiteral("signed")) {
            QCOMPARE(linkRequests.size(), size_t(1));
            // The signed note's file name is sent to the server, which answers with the link; the
            // screen does not build that address from the name alone.
            QCOMPARE(linkRequests.front().rawQuery(), "nomeFileFirma=" + signedNote);
            QVERIFY(url.path().startsWith(QStringLiteral("/api/documenti/get/")));
            QVERIFY(url.path().size() > QStringLiteral("/api/documenti/get/").size());
        } else {
            // An unsigned note needs no such question: its address is made directly from the key.
            QCOMPARE(linkRequests.size(), size_t(0));
            QCOMPARE(url.path(), expectedPath);
        }
        // The bearer is offered to in-app views only; it never travels in the address.
        const Token session = await(userModel::fetchTokenFromPref());
        QVERIFY(!url.toString().contains(session.access));
        // The header is handed over beside the address as a single offer with a single entry, the
        // bearer of the session that is stored now.
        QCOMPARE(opener.offered.size(), 1);
        QCOMPARE(opener.offered.front().headers.size(), 1);
        QCOMPARE(opener.offered.front().headers.front().first, QByteArray("authorization"));
        QCOMPARE(opener.offered.front().headers.front().second, "Bearer " + session.access.toUtf8());
    }

    void openDocumentRefusedOrSignedOut() {
        RecordingUrlOpener &opener = installUrlOpener(false);
        auto *screen = open<DDTListScreen>(Kind::Ddt);
        QVERIFY(screen);
        LogCapture log;
        // Lives through both halves of the test, so the second action is awaited as count 2.
        QSignalSpy done(screen, &DDTListScreen::documentActionDone);
        clickCell(screen->table(), 9, 4);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QVERIFY(opener.launched.isEmpty());
        const QString expected =
            QStringLiteral("Could not launch ") + ddtModel::unsignedDocumentUrl(screen->documents().at(9).keydoc);
        // Written as it is: a line of its own, not an "ERRORE " of a request.
        QVERIFY2(log.lines().count(expected) == 1, qPrintable(log.lines().join('\n')));
        // And the customer is told.
        QCOMPARE(snackText(window()), QStringLiteral("Nessun browser disponibile: impossibile aprire il documento."));

        // Without a session nothing opens and nothing is said.
        QVERIFY(await(userModel::logout()));
        // Replaces the refusing opener with a willing one, so that an empty list now proves the
        // missing session stopped the action. The check below asks urlOpener() for the current
        // opener rather than using the reference taken at the start.
        installUrlOpener(true);
        // From the keyboard this time: Enter on a row opens its document.
        screen->table()->setFocus();
        // The current cell is in column 0, not on the icon: Enter acts for the whole row.
        screen->table()->setCurrentIndex(screen->model()->index(9, 0));
        QTest::keyClick(screen->table(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
        QVERIFY(static_cast<RecordingUrlOpener &>(urlOpener()).launched.isEmpty());
        QVERIFY(!visibleAlert(window()));
    }

    // A reader finds a document row with its texts and opens it with "press", as Enter does.
    void aReaderOpensADocument() {
        RecordingUrlOpener &opener = installUrlOpener(true);
        auto *screen = open<DDTListScreen>(Kind::Ddt);
        QVERIFY(screen);
        QSignalSpy done(screen, &DDTListScreen::documentActionDone);
        const QModelIndex row = screen->model()->index(2, 0);
        QAccessibleInterface *item = accessibleItemAt(screen->table(), row);
        QVERIFY(item);
        // The item of the first column is announced with the text that the cell shows, so a reader
        // hears the same note number that a sighted user sees.
        QCOMPARE(item->text(QAccessible::Name), screen->model()->textAt(2, 0));
        QVERIFY(pressAccessibly(screen->table(), row));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCOMPARE(opener.launched.size(), 1);
    }

    void doubleClickOpensOnce() {
        RecordingUrlOpener &opener = installUrlOpener(true);
        auto *screen = open<DDTListScreen>(Kind::Ddt);
        QVERIFY(screen);
        QSignalSpy done(screen, &DDTListScreen::documentActionDone);
        // Two clicks in a row on the print icon, as a double click delivers them.
        QWidget *viewport = screen->table()->viewport();
        // The place is worked out once and clicked directly, because clickCell() would move the
        // clock on and turn the two clicks into separate ones. Column 4 is the print icon.
        const QPoint at = screen->table()->visualRect(screen->model()->index(9, 4)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTRY_VERIFY_WITH_TIMEOUT(done.size() >= 1, 10000);
        // Every request either click started has been answered and handled.
        server->quiesce();
        QCOMPARE(done.size(), 1);
        QCOMPARE(opener.launched.size(), 1);
        // A second click that comes after the document has opened, but within the double-click
        // time of the first, opens nothing either; a click at that time opens it again.
        clock.advance(QApplication::doubleClickInterval() - 1);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        server->quiesce();
        QCOMPARE(done.size(), 1);
        QCOMPARE(opener.launched.size(), 1);
        clock.advance(1);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
        QCOMPARE(opener.launched.size(), 2);
    }

    // Whatever the server's link or key holds (blanks, "#", "%", quotes), the print icon opens
    // the document under its folder instead of silently doing nothing.
    void serverTextsStillOpen_data() {
        QTest::addColumn<bool>("signedCopy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        // The expected paths are written decoded, as a person would read them; the test decodes
        // the launched address in the same way before comparing.
        QTest::newRow("signed link with a blank") << true << "firmati/a b.pdf"
                                                  << "/api/documenti/get/firmati/a b.pdf";
        QTest::newRow("signed link with # and %") << true << "firmati/n#7 100%.pdf"
                                                  << "/api/documenti/get/firmati/n#7 100%.pdf";
        QTest::newRow("key with quotes and braces") << false << "DDT \"B\" {518}"
                                                    << "/app/ddt/get/DDT \"B\" {518}";
        // The steps upwards and the closing slash are dropped, so the address stays under the
        // documents folder: "../../users/login/" ends as "users/login" below it.
        QTest::newRow("link that climbs") << true << "../../users/login/"
                                          << "/api/documenti/get/users/login";
    }
    void serverTextsStillOpen() {
        QFETCH(bool, signedCopy);
        QFETCH(QString, text);
        QFETCH(QString, path);
        RecordingUrlOpener &opener = installUrlOpener(true);
        auto *screen = open<DDTListScreen>(Kind::Ddt);
        QVERIFY(screen);
        // signedCopy decides where the text under test goes. With a signed name the screen asks
        // for a link and the text is that link; with an empty name the text is the note's key.
        const std::string signedName = signedCopy ? "DDT_2026_B_00518_firmato.pdf" : "";
        const std::string key = signedCopy ? "DDT2026B00518" : text.toStdString();
        api().script(
            "GET", "/app/ddt",
            {.status = 200, .headers = kJson, .body = arrayOf({ddt(key, signedName, "2026-06-03T09:30:00", "98.75")})});
        if (signedCopy) {
            // Built with the JSON library so that characters special to JSON are escaped in the
            // reply and reach the screen unchanged.
            nlohmann::json answer;
            answer["link"] = text.toStdString();
            api().script("GET", "/api/documenti", {.status = 200, .headers = kJson, .body = answer.dump()});
        }
        // The screen is already showing the demo's notes, so the scripted note appears only after
        // a refresh, as the single row 0.
        click(screen->refreshButton());
        QTRY_VERIFY_WITH_TIMEOUT(screen->documents().size() == 1 && !screen->busy(), 10000);
        QSignalSpy done(screen, &DDTListScreen::documentActionDone);
        clickCell(screen->table(), 0, 4);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QCOMPARE(opener.launched.size(), 1);
        const QUrl url = opener.launched.front();
        QVERIFY(url.isValid());
        QCOMPARE(url.authority(), config().apiHost);
        // Fully decoded, so that "#" and "%" are compared as plain characters. If "n#7 100%.pdf"
        // were put in unescaped, the path would end at "n" and the rest would become a fragment,
        // which the last check rules out as well.
        QCOMPARE(url.path(QUrl::FullyDecoded), path);
        QVERIFY(!url.hasQuery());
        QVERIFY(!url.hasFragment());
    }

    void signedCopyWithoutLink() {
        // The server hands out no link for the signed copy: nothing opens and nothing is said.
        RecordingUrlOpener &opener = installUrlOpener(true);
        api().script("GET", "/api/documenti", {.status = 404, .headers = kJson, .body = "{}"});
        auto *screen = open<DDTListScreen>(Kind::Ddt);
        QVERIFY(screen);
        QSignalSpy done(screen, &DDTListScreen::documentActionDone);
        clickCell(screen->table(), 3, 4);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        // Exactly one request: the failed question for the link is not repeated, nor does the
        // unsigned address step in for it.
        QCOMPARE(api().requestsTo("GET", "/api/documenti").size(), size_t(1));
        QVERIFY(opener.launched.isEmpty());
        QVERIFY(!visibleAlert(window()));
        QVERIFY(!visibleSnackBar(window()));
    }

    void printPeriod_data() {
        QTest::addColumn<int>("startDaysAgo");  // -1: not chosen
        QTest::addColumn<int>("endDaysAgo");
        QTest::addColumn<bool>("valid");
        // The start must be strictly before the end, and both must be chosen. Each invalid row
        // breaks this in its own way; 5 and 5 days ago fails because equal days do not count as a
        // period.
        QTest::newRow("nothing chosen") << -1 << -1 << false;
        QTest::newRow("no end") << 30 << -1 << false;
        QTest::newRow("no start") << -1 << 3 << false;
        QTest::newRow("start equal to end") << 5 << 5 << false;
        QTest::newRow("start after end") << 3 << 30 << false;
        QTest::newRow("one day") << 1 << 0 << true;
        // This reaches the edge of the picker's range, which begins one year and one day before
        // today. That is 366 days back, or 367 when a 29 February lies between, so the day can be
        // picked in both cases.
        QTest::newRow("a year and a day back to today") << 366 << 0 << true;
    }
    void printPeriod() {
        QFETCH(int, startDaysAgo);
        QFETCH(int, endDaysAgo);
        QFETCH(bool, valid);
        RecordingUrlOpener &opener = installUrlOpener(true);
        auto *screen = open<DDTListScreen>(Kind::Ddt);
        QVERIFY(screen);
        QCOMPARE(screen->startButton()->text(), QStringLiteral("Seleziona"));
        QCOMPARE(screen->endButton()->text(), QStringLiteral("Seleziona"));
        const QDate today = testsupport::demoToday();
        // The marker -1 would give tomorrow here, but that day is neither picked nor compared: the
        // guards below skip it, and rows with a marker return before the address is checked.
        const QDate start = today.addDays(-startDaysAgo), end = today.addDays(-endDaysAgo);
        if (startDaysAgo >= 0) {
            QVERIFY(pickWith(screen->startButton(), start));
            QCOMPARE(screen->startButton()->text(), start.toString(QStringLiteral("dd-MM-yyyy")));
        }
        if (endDaysAgo >= 0) {
            QVERIFY(pickWith(screen->endButton(), end));
            QCOMPARE(screen->endButton()->text(), end.toString(QStringLiteral("dd-MM-yyyy")));
        }
        QSignalSpy done(screen, &DDTListScreen::documentActionDone);
        click(screen->printButton());
        // Invalid periods end here, with the message shown and nothing opened.
        if (!valid) {
            QTRY_COMPARE(alertText(window()), QStringLiteral("Seleziona un intervallo di date valido"));
            QVERIFY(opener.launched.isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
        QVERIFY(!visibleAlert(window()));
        QCOMPARE(opener.launched.size(), 1);
        // The buttons show days as dd-MM-yyyy, while the address carries ISO dates: 1 May 2026
        // reads 01-05-2026 on the button and 2026-05-01 in the path. The last part is the
        // customer's account.
        QCOMPARE(opener.launched.front().toString(),
                 QStringLiteral("https://%1/app/ddt/get/periodo/%2/%3/1001")
                     .arg(config().apiHost, start.toString(Qt::ISODate), end.toString(Qt::ISODate)));
        QCOMPARE(opener.offered.size(), 1);

        // Pressed again within the double-click time of the first press, after it has finished,
        // it prints nothing more; pressed at that time, it prints again.
        clock.advance(QApplication::doubleClickInterval() - 1);
        click(screen->printButton());
        // Lets anything the press may have started finish first; an unchanged count would
        // otherwise prove nothing.
        server->quiesce();
        QCOMPARE(done.size(), 1);
        QCOMPARE(opener.launched.size(), 1);
        clock.advance(1);
        click(screen->printButton());
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10000);
        QCOMPARE(opener.launched.size(), 2);
    }

    void datePickers() {
        auto *screen = open<DDTListScreen>(Kind::Ddt);
        QVERIFY(screen);
        const QDate today = testsupport::demoToday();
        click(screen->endButton());
        auto *picker = visibleOverlay<DeliveryDatePicker>(window(), QStringLiteral("DeliveryDatePicker"));
        QVERIFY(picker);
        // Today is the latest day that can be picked and also the one selected while no day has
        // been chosen, so pressing "ok" at once takes today.
        QCOMPARE(picker->calendar()->minimumDate(), today.addYears(-1).addDays(-1));
        QCOMPARE(picker->calendar()->maximumDate(), today);
        QCOMPARE(picker->calendar()->selectedDate(), today);
        QCOMPARE(picker->calendar()->locale().language(), QLocale::Italian);
        click(picker->findChild<QPushButton *>(QStringLiteral("ok")));
        QTRY_COMPARE(screen->endButton()->text(), today.toString(QStringLiteral("dd-MM-yyyy")));

        // Cancelling a later picker keeps the day chosen before.
        QVERIFY(pickWith(screen->endButton(), QDate()));
        // The stored day and the button's text are checked separately, since a cancelled picker
        // could disturb either one. The start button shows that the two days do not affect each
        // other.
        QCOMPARE(screen->endDate(), std::optional<QDate>(today));
        QCOMPARE(screen->endButton()->text(), today.toString(QStringLiteral("dd-MM-yyyy")));
        QCOMPARE(screen->startButton()->text(), QStringLiteral("Seleziona"));
    }

    // --- invoices and loans ------------------------------------------------------------------------

    void invoiceRows_data() {
        // The balance decides the colour: above zero it is red, zero reads "Saldato" however it is
        // written, and a negative one keeps its amount without red. Amounts get two decimals and
        // grouped thousands, so "1234.5" becomes "€1,234.50".
        QTest::addColumn<QString>("importo");
        QTest::addColumn<QString>("saldo");
        QTest::addColumn<QString>("amountCell");
        QTest::addColumn<QString>("balanceCell");
        QTest::addColumn<bool>("red");
        QTest::newRow("open balance") << "402.00"
                                      << "15.2"
                                      << "€402.00"
                                      << "€15.20" << true;
        QTest::newRow("paid") << "1234.5"
                              << "0"
                              << "€1,234.50"
                              << "Saldato" << false;
        QTest::newRow("paid, written 0.00") << "64.8"
                                            << "0.00"
                                            << "€64.80"
                                            << "Saldato" << false;
        // The minus sign goes before the currency sign, and a balance in the customer's favour is
        // not marked as open.
        QTest::newRow("credit note") << "-45"
                                     << "-45.00"
                                     << "-€45.00"
                                     << "-€45.00" << false;
        // The smallest open amount still counts as unpaid, so it must neither be rounded away nor
        // read as "Saldato".
        QTest::newRow("a cent open") << "10"
                                     << "0.01"
                                     << "€10.00"
                                     << "€0.01" << true;
    }
    void invoiceRows() {
        QFETCH(QString, importo);
        QFETCH(QString, saldo);
        QFETCH(QString, amountCell);
        QFETCH(QString, balanceCell);
        QFETCH(bool, red);
        api().script(
            "GET", "/app/fatture",
            {.status = 200, .headers = kJson, .body = arrayOf({invoice(importo.toStdString(), saldo.toStdString())})});
        auto *screen = open(Kind::Invoices);
        QVERIFY(screen);
        const DocumentTableModel *m = screen->model();
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->textAt(0, 0), QStringLiteral("2026#A#2140"));
        QCOMPARE(m->textAt(0, 1), QStringLiteral("30-11-2026"));
        QCOMPARE(m->textAt(0, 2), QStringLiteral("Fattura differita"));
        QCOMPARE(m->textAt(0, 3), amountCell);
        QCOMPARE(m->textAt(0, 4), balanceCell);
        const QColor expected = red ? TEXTSTYLE_FORM_RED_FIELD.color : TEXTSTYLE_FORM_FIELD.color;
        // The colour belongs to the whole row, so every column is compared and not just the
        // balance.
        for (int c = 0; c < m->columnCount(); ++c) QCOMPARE(colorOf(m, 0, c), expected);
    }

    void loanRows() {
        // The demo dates its loans back from its own day; the rows show the day of each, unpadded.
        const nlohmann::json demo = server->answerTo(kCustomer.toStdString(), QStringLiteral("app/comodati"),
                                                     {{QStringLiteral("conto"), {QStringLiteral("1001")}}});
        const auto shownDay = [&](std::size_t i) {
            // The first ten characters are the day without the time: "2026-03-14T00:00:00" gives
            // "2026-03-14", which is shown as "14-3-2026".
            const QString text = QString::fromStdString(demo.at(i).at("ultagg").get<std::string>()).left(10);
            return QDate::fromString(text, Qt::ISODate).toString(QStringLiteral("d-M-yyyy"));
        };
        auto *screen = open(Kind::Loans);
        QVERIFY(screen);
        const DocumentTableModel *m = screen->model();
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(m->textAt(0, 0), QStringLiteral("MAC0001"));
        QCOMPARE(m->textAt(0, 1), QStringLiteral("MACCHINA CAFFÈ ESPRESSO 2 GRUPPI"));
        QCOMPARE(m->textAt(1, 2), QStringLiteral("2"));
        QCOMPARE(m->textAt(0, 3), shownDay(0));
        QCOMPARE(m->textAt(2, 3), shownDay(2));
        // A date that cannot be read would make the expected text empty, and an equally empty cell
        // would then pass unnoticed. This rules that out for the third row.
        QVERIFY(!shownDay(2).isEmpty());
    }

    // --- product documents --------------------------------------------------------------------------

    // Cells with long texts and large amounts paint inside their cells, action icons included,
    // at either window width.
    void tableCellsStayInTheirCells_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1200, 800), QSize(800, 600)}) {
            // Adds the width to each row's name, because each kind appears once per size and the
            // names have to differ.
            const QByteArray wide = QByteArray::number(size.width()) + " wide";
            QTest::newRow("delivery notes, " + wide) << Kind::Ddt << size;
            QTest::newRow("invoices, " + wide) << Kind::Invoices << size;
            QTest::newRow("loans, " + wide) << Kind::Loans << size;
            QTest::newRow("product documents, " + wide) << Kind::ProductDocs << size;
        }
    }
    void tableCellsStayInTheirCells() {
        QFETCH(Kind, kind);
        QFETCH(QSize, size);
        window()->setFixedSize(size);
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        // Each kind gets 20 rows of oversized values. The counter keeps them distinct and, through
        // its remainders, mixes rows with and without a document.
        for (int i = 0; i < 20; ++i) {
            const std::string n = std::to_string(i);
            switch (kind) {
            case Kind::Ddt:
                // The day runs from 1 to 9 and starts again, so the "0" before it always gives two
                // digits: i = 8 gives 09 and i = 9 gives 01.
                rows.push_back(ddt("B-2026-0000" + n, i % 2 ? "firma " + n + ".png" : "",
                                   "2026-05-0" + std::to_string(1 + i % 9) + "T00:00:00", "123456789012.99"));
                break;
            case Kind::Invoices: {
                auto row = invoice("123456789012.99", "-98765432109.01");
                // Replaces the builder's short document type with a text far wider than its
                // column.
                row["tipodoc"] = "Fattura differita di fine mese con riepilogo dei documenti di trasporto";
                row["numdoc"] = 2140 + i;
                rows.push_back(row);
                break;
            }
            case Kind::Loans:
                rows.push_back({{"codart", "MACCHINACAFFEESPRESSO" + n},
                                {"descrizione",
                                 "MACCHINA CAFFÈ ESPRESSO 2 GRUPPI CON MACINADOSATORE, ADDOLCITORE E "
                                 "LAVATAZZINE IN COMODATO D'USO GRATUITO"},
                                {"quantita", 1234567890},
                                {"ultagg", "2026-03-14T00:00:00"}});
                break;
            case Kind::ProductDocs:
                // Odd rows have a long name that can wrap between words; even rows have one
                // unbroken word that cannot. Every third row, starting with the first, lacks its
                // tds file, so cells with and without an icon are both painted.
                rows.push_back(product("DETERGENTEPROFESSIONALE" + n,
                                       i % 2 ? "DETERGENTE PROFESSIONALE CONCENTRATO PER SUPERFICI DURE E PAVIMENTI "
                                               "IN GRES PORCELLANATO, TANICA DA 5 KG"
                                             : "SGRASSATOREUNIVERSALEALCALINOPERCAPPEFILTRIFORNIEPIASTRE",
                                       "sds " + n + ".pdf", i % 3 ? "tds " + n + ".pdf" : "", "moca " + n + ".pdf"));
                break;
            }
        }
        api().script("GET", pathOf(kind), {.status = 200, .headers = kJson, .body = rows.dump()});
        CustomerTableScreen *screen = open(kind);
        QVERIFY(screen);
        QTRY_COMPARE(screen->model()->rowCount(), 20);
        // The helper looks only at the cells in view, so it is run at the top of the list and
        // again after scrolling to the bottom.
        QStringList faults = paintedOutsideVisibleCells(screen->table());
        screen->table()->scrollToBottom();
        faults << paintedOutsideVisibleCells(screen->table());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void productSearch_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("nothing typed") << "" << QStringList{"DET1", "PAN2", "SAP3"};
        QTest::newRow("lower case") << "panno" << QStringList{"PAN2"};
        QTest::newRow("inside a name") << "pavimenti" << QStringList{"DET1"};
        // "ER" is found in DETERGENTE and in PER, but not in SAPONE LIQUIDO.
        QTest::newRow("mixed case, two names") << "ER" << QStringList{"DET1", "PAN2"};
        QTest::newRow("no match") << "xyz" << QStringList{};
    }
    void productSearch() {
        QFETCH(QString, typed);
        QFETCH(QStringList, codes);
        api().script("GET", "/app/articoli",
                     {.status = 200,
                      .headers = kJson,
                      .body = arrayOf(
                          {product("DET1", "DETERGENTE PER PAVIMENTI", "DET1 sds.pdf", "DET1 tds.pdf", "DET1 moca.pdf"),
                           product("PAN2", "PANNO MICROFIBRA PER VETRI", "PAN2 sds.pdf", "", ""),
                           product("SAP3", "SAPONE LIQUIDO", "", "SAP3 tds.pdf", "")})});
        auto *screen = open<ProductsDocsListWindows>(Kind::ProductDocs);
        QVERIFY(screen);
        typeInto(screen->searchField(), typed);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->busy(), 10000);
        QStringList shown;
        // Codes are read in the order of the table, so the comparison also fails when the filter
        // changes the order of the products.
        for (int r = 0; r < screen->model()->rowCount(); ++r) shown << screen->model()->textAt(r, 0);
        QCOMPARE(shown, codes);
        // A search without a match keeps the table and its titles; the empty text is for an empty answer.
        QCOMPARE(screen->message(), QString());
        QVERIFY(screen->table()->isVisible());
    }

    void productDocumentButtons() {
        api().script(
            "GET", "/app/articoli",
            {.status = 200,
             .headers = kJson,
             .body = arrayOf({product("PAN2", "PANNO MICROFIBRA", "PAN2 sds.pdf", "", ""),
                              product("DET1", "DETERGENTE", "DET1 sds.pdf", "DET1 tds.pdf", "DET1 moca.pdf")})});
        auto *screen = open<ProductsDocsListWindows>(Kind::ProductDocs);
        QVERIFY(screen);
        const DocumentTableModel *m = screen->model();
        // The title has a line break of its own, which lets a narrow button column carry it on two
        // lines.
        QCOMPARE(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Scheda di\nsicurezza"));
        QVERIFY(m->rowAt(0).cells.at(ProductsDocsListWindows::Sds).hasAction());
        QVERIFY(!m->rowAt(0).cells.at(ProductsDocsListWindows::Tds).hasAction());
        QVERIFY(!m->rowAt(0).cells.at(ProductsDocsListWindows::Moca).hasAction());
        for (int c : {ProductsDocsListWindows::Sds, ProductsDocsListWindows::Tds, ProductsDocsListWindows::Moca})
            QVERIFY(m->rowAt(1).cells.at(c).hasAction());

        // A click on an empty cell does nothing.
        RecordingUrlOpener &opener = installUrlOpener(true);
        api().clearRequests();
        clickCell(screen->table(), 0, ProductsDocsListWindows::Tds);
        // A click on an empty cell sends no signal to wait for, so the test waits until the server
        // has nothing left to answer and then checks that nothing happened.
        server->quiesce();
        QVERIFY(opener.launched.isEmpty());
        QVERIFY(api().requestsTo("GET", "/app/download/").empty());
    }

    void productDownload_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("openerAccepts");
        QTest::addColumn<QString>("snack");
        QTest::newRow("saved and opened") << 200 << true << "Download in corso..";
        QTest::newRow("error status") << 404 << true << "Errore durante il download";
        // The %1 is filled in by the test with the path of the saved file, which is known only
        // once the case has its own download directory.
        QTest::newRow("no application opens it") << 200 << false << "File salvato in %1\nNessun programma disponibile per aprirlo.";
    }
    void productDownload() {
        QFETCH(int, status);
        QFETCH(bool, openerAccepts);
        QFETCH(QString, snack);
        RecordingUrlOpener &opener = installUrlOpener(true);
        // The opener is able to launch but reports failure, so the attempt is still recorded
        // below. This differs from installUrlOpener(false), where the screen does not get as far
        // as launching.
        opener.accepts = openerAccepts;
        auto *screen = open<ProductsDocsListWindows>(Kind::ProductDocs);
        QVERIFY(screen);
        int row = -1;
        // Finds the first product with a safety sheet. shown() lists products in the order of the
        // table's rows, so the position found is also the row to click.
        for (int r = 0; r < screen->shown().size() && row < 0; ++r)
            if (!screen->shown().at(r)->sdsUrl.isEmpty()) row = r;
        QVERIFY(row >= 0);
        const ProductPtr p = screen->shown().at(row);
        // Only the failing case is scripted; otherwise the demo server delivers a real file.
        if (status != 200) api().script("GET", "/app/download/", {.status = status, .headers = kJson, .body = "{}"});
        QSignalSpy finished(screen, &ProductsDocsListWindows::downloadFinished);
        clickCell(screen->table(), row, ProductsDocsListWindows::Sds);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        const QString file = QDir(downloadsPath).filePath(p->sds);
        QCOMPARE(snackText(window()), snack.contains(QStringLiteral("%1")) ? snack.arg(QDir::toNativeSeparators(file)) : snack);
        if (status == 200) {
            // The file stays even when no application opens it.
            QVERIFY(QFile::exists(file));
            QCOMPARE(opener.launched.size(), 1);
            QCOMPARE(opener.launched.front(), QUrl::fromLocalFile(file));
            const Token session = await(userModel::fetchTokenFromPref());
            const auto sent = api().requestsTo("GET", "/app/download/");
            QVERIFY(!sent.empty());
            // The bearer is sent as a request header, as the screen fetches the file itself
            // instead of giving its address to a browser.
            QCOMPARE(sent.back().header("authorization").value_or(""), "Bearer " + session.access.toStdString());
        } else {
            // An error answer must not leave its body behind under the document's name.
            QVERIFY(!QFile::exists(file));
            QVERIFY(opener.launched.isEmpty());
        }
    }

    void productDownloadWithoutSession() {
        RecordingUrlOpener &opener = installUrlOpener(true);
        auto *screen = open<ProductsDocsListWindows>(Kind::ProductDocs);
        QVERIFY(screen);
        // The session ends after the rows have loaded, so there is still a button to click and
        // only the download itself meets the missing session.
        QVERIFY(await(userModel::logout()));
        api().clearRequests();
        QSignalSpy finished(screen, &ProductsDocsListWindows::downloadFinished);
        // The click needs a row with a document. On an empty cell no download would start and the
        // wait for its end would time out for the wrong reason.
        QVERIFY(!screen->shown().isEmpty() && !screen->shown().front()->sdsUrl.isEmpty());
        clickCell(screen->table(), 0, ProductsDocsListWindows::Sds);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY(api().requestsTo("GET", "/app/download/").empty());
        QVERIFY(opener.launched.isEmpty());
        // Without a session the download ends quietly: no message, unlike an error status, and no
        // file in the directory.
        QVERIFY(!visibleSnackBar(window()));
        QVERIFY(QDir(downloadsPath).isEmpty());
    }
};

// Supplies main() with the application object that the widgets need. The .moc file is included
// after the class because a Q_OBJECT class defined in a .cpp file has its generated code compiled
// in that same file.
QTEST_MAIN(TestDocumentScreens)
#include "tst_documentScreens.moc"

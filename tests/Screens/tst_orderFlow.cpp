// The order flow and the order history against the demo API: the new-order choice, the summary
// with its quantity dialog, the destination step, the payment step with its date picker, the
// body a sent order carries, the confirmation and the way home, failures while sending, the
// past orders table and copying a past order into the cart.
#include "Models/anagraModel.h"
#include "Models/orderModel.h"
#include "Screens/3_Clients/Artico/catalogueModels.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/3_Clients/ClientNavDrawer.h"
#include "Screens/3_Clients/Order/ConfirmOrder.h"
#include "Screens/3_Clients/Order/DestinationOrder.h"
#include "Screens/3_Clients/Order/OrderListScreen.h"
#include "Screens/3_Clients/Order/PaymentOrder.h"
#include "Screens/3_Clients/Order/ProcessBillWindows.h"
#include "Screens/3_Clients/Order/SelectOrderScreen.h"
#include "Services/versionAppServiceWindows.h"
#include "main.h"
#include "screenfixture.h"
#include "testclock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

using namespace screentesting;
using testsupport::await;

namespace {

// The account whose session init() stores before each test. The same name is given to
// server->answerTo() when a test needs the demo server's own history as raw material.
const QString kCustomer = QStringLiteral("cliente@fieldora.demo");

// Builds a new Product on the heap with each call, so two lines never share an object and pointer
// comparisons in the tests mean something. Left out, the category name stays empty, which the
// summary shows as "-----".
ProductPtr line(const QString &codart, const QString &name, double price, std::int64_t quantity,
                const QString &category = {}) {
    auto p = std::make_shared<Product>();
    p->codart = codart;
    p->name = name;
    p->price = price;
    p->quantita = quantity;
    p->category.name = category;
    return p;
}

// Looks through the whole widget tree below the given one and skips buttons that are not visible,
// so a hidden button with the same label is not taken for the one on show. Returns null when
// nothing matches.
QPushButton *buttonWithText(const QWidget *in, const QString &text) {
    for (QPushButton *b : in->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

// A past order in the server's form with the given lines.
nlohmann::ordered_json pastOrder(int number, const std::string &dataord, const std::string &totdoc,
                                 const nlohmann::ordered_json &righe) {
    // Each inner pair starts with a string, which is how nlohmann reads the outer braces as an
    // object rather than an array. The total is passed as text and the destination code is null;
    // conto is 1001, the customer that init() stores.
    return {{"annoord", 2024},
            {"serieord", "A"},
            {"numord", number},
            {"dataord", dataord},
            {"datacons", "2024-03-12T00:00:00"},
            {"totdoc", totdoc},
            {"conto", 1001},
            {"evaso", "Evaso"},
            {"codice_destinazione", nullptr},
            {"righe", righe}};
}

nlohmann::ordered_json riga(const std::string &codart, const std::string &name, const std::string &qty,
                            const std::string &price) {
    // Quantity and price are text here, such as "2.0" and "12.00", so the history tests also cover
    // turning them into numbers and back into the shorter forms on screen.
    return {{"codart", codart}, {"descrizione", name}, {"quantita", qty}, {"listino", price}};
}

}  // namespace

// Qt Test runs each private slot as one test, or once per row where a slot of the same name ending
// in _data exists, with init() before and cleanup() after every run. State carried by a test
// therefore has to be built inside that run; the server pointer is the one set for the whole
// suite.
class TestOrderFlow : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    // Borrowed from the fixture in initTestCase() and not owned here.
    testsupport::DemoServer *server = nullptr;
    // Set anew by init() for each run, so a window or screen pointer must not be kept from one
    // test to the next.
    AppWindow *win = nullptr;

    // These four are shorthands for objects owned elsewhere. cart() gives the shared order itself
    // and cartHandle() the shared pointer that screens take; the tests compare a screen's
    // order().get() with &cart() to prove that both lead to the same object.
    demoapi::DemoApi &api() { return server->api(); }
    QWidget *window() { return win->window(); }
    Order &cart() { return win->app()->cart(); }
    OrderPtr cartHandle() { return win->context().cart; }

    // Three lines whose total, 3 x 1.10 + 2 x 2.25 + 12.00, is a binary fraction a little off 19.80.
    void fillCart() {
        // The second line has no category, to reach the "-----" text, and the third has an
        // accented name, which must arrive unchanged in the posted JSON.
        cart().addProductQuantity(line("PAN0001", "Panno in microfibra blu", 1.10, 3, "Panni e spugne"));
        cart().addProductQuantity(line("DET0012", "Detergente pavimenti", 2.25, 2));
        cart().addProductQuantity(line("CAF0001", QStringLiteral("Caffè in grani"), 12.0, 1, "Caffetteria"));
    }

    // Opens the summary directly, without the catalogue steps before it. Those steps also write
    // the customer's codes into the cart, so a test that needs conto there sets it by hand.
    ProcessBillWindows *openSummary(OrderPtr order) {
        auto *screen = new ProcessBillWindows(win->context(), std::move(order));
        win->nav()->open(screen);
        return screen;
    }

    // The edit and delete buttons of a row are not widgets that could be found and clicked; the
    // delegate knows where they lie inside the row. visualRect() answers in viewport coordinates,
    // so the click has to go to the viewport and not to the list.
    void clickRowButton(ProcessBillWindows *screen, int row, bool edit) {
        auto *delegate = qobject_cast<BillRowDelegate *>(screen->list()->itemDelegate());
        QVERIFY(delegate);
        const QRect rect = screen->list()->visualRect(screen->model()->index(row));
        const QRect target = edit ? delegate->editRect(rect) : delegate->deleteRect(rect);
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, target.center());
    }

    // Null when no such dialog is visible, so the same call serves to check that it opened and,
    // polled, that it has closed.
    Overlay *editDialog() { return visibleOverlay(window(), QStringLiteral("EditQuantityDialog")); }
    DeliveryDatePicker *picker() {
        return visibleOverlay<DeliveryDatePicker>(window(), QStringLiteral("DeliveryDatePicker"));
    }

    // The screen reads the stored customer after it is opened, so this waits up to five seconds
    // until conto 1001 has arrived. A function that returns a value cannot use QVERIFY, which
    // returns without one; a timeout is therefore only logged, and the caller's own checks fail
    // afterwards.
    PaymentOrder *openPayment() {
        auto *screen = new PaymentOrder(win->context(), cartHandle());
        win->nav()->open(screen);
        if (!QTest::qWaitFor([screen] { return screen->customer().conto == 1001; }, 5000))
            qWarning("customer not read");
        return screen;
    }

    // Fixes the time from which the payment screen derives its delivery date: with 10 May 2026
    // set, the first day offered is 11 May.
    void setClock(const QDateTime &at) { server->setNow(at); }

private slots:
    // Runs once before the first test. The server is shared by the suite, while init() starts a
    // fresh case on it each time.
    void initTestCase() {
        fx.startSuite();
        server = &fx.server();
    }
    // The order matters: session and customer are stored before the window opens, because the
    // screens read them from storage. The codes 1001, 5 and 1 and the two names come back in later
    // checks of the cart, the payment screen and the posted order. The home screen goes in first,
    // so the navigator's depth is 1 at the start and again after each way home.
    void init() {
        fx.startCase();
        storeValidSession(*server, kCustomer);
        Anagra customer;
        customer.conto = 1001;
        customer.ragSoc = QStringLiteral("Bar Centrale Srl");
        customer.codPaga = 5;
        customer.tipoBF = 1;
        customer.descPaga = QStringLiteral("BONIFICO 30 GG DF");
        QVERIFY(await(anagraModel::saveAnagraPrefs(customer)));
        win = &fx.openWindow();
        win->show(new ClientHomeScreenWindows(win->context()));
    }
    // Runs after a failed test too, so the next run starts from a closed case.
    void cleanup() {
        fx.endCase();
    }
    void cleanupTestCase() { fx.endSuite(); }

    // --- the start of a new order ------------------------------------------------------------

    void newOrderChoice_data() {
        // The first column is the object name of the tile to press, the second the class name of
        // the screen that has to open.
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("opens");
        QTest::newRow("full catalogue") << "fullCatalogue"
                                        << "AllArticoScreen";
        QTest::newRow("regularly bought") << "recurringProducts"
                                          << "ArticoScreen";
    }
    void newOrderChoice() {
        // Walks from the home screen through both choices to the summary, mixing mouse and
        // keyboard, and checks what has been written into the cart at each stage.
        QFETCH(QString, tile);
        QFETCH(QString, opens);
        auto *home = qobject_cast<ClientHomeScreenWindows *>(win->top());
        QVERIFY(home);
        // The tile is pressed only once the home screen's gate has its answer; pressing earlier
        // would make the result depend on how fast the server replies.
        QTRY_VERIFY(home->gate()->answered());
        click(home->newOrderTile());
        QTRY_TOP_IS(*win, "SelectOrderScreen");
        auto *select = qobject_cast<SelectOrderScreen *>(win->top());
        QCOMPARE(select->catalogueTile()->text(), QString("Catalogo\ncompleto"));
        QCOMPARE(select->recurringTile()->text(), QString("Storico\nprodotti\nacquistati"));
        // Nothing is written into the cart before a catalogue is chosen.
        QCOMPARE(cart().conto, qint64(0));

        // The key goes to a tile that holds the focus, so this proves the choice can be made
        // without a mouse.
        select->findChild<QPushButton *>(tile)->setFocus();
        QTest::keyClick(select->findChild<QPushButton *>(tile), Qt::Key_Return);
        QTRY_TOP_IS(*win, opens);
        // The three codes come from the customer that init() stored and are written at the moment
        // a catalogue is chosen. conto was still 0 on the choice screen, so a change between the
        // two checks can only come from the tile.
        QCOMPARE(cart().conto, qint64(1001));
        QCOMPARE(cart().codpaga, qint64(5));
        QCOMPARE(cart().tipobf, qint64(1));

        // "Procedi" leads to the summary of the shared cart.
        auto *list = qobject_cast<AllArticoScreen *>(win->top());
        // The cast to AllArticoScreen has to succeed for both rows of data, so the ArticoScreen is
        // used here through the same interface. Its products arrive from the server, hence the
        // polling.
        QTRY_VERIFY(list->model()->rowCount() > 0);
        list->list()->setCurrentIndex(list->model()->index(0));
        // The plus key acts on the current row, which is why the index is set first. One press
        // puts one piece of the first product into the cart, and that is the single row the
        // summary shows below.
        QTest::keyClick(list->list(), Qt::Key_Plus);
        QVERIFY(list->proceedButton()->isEnabled());
        click(list->proceedButton());
        QTRY_TOP_IS(*win, "ProcessBillWindows");
        auto *summary = qobject_cast<ProcessBillWindows *>(win->top());
        QCOMPARE(summary->order().get(), &cart());
        QCOMPARE(summary->model()->rowCount(), 1);
        // Pointers are compared, not codes: the cart holds the very Product object of the
        // catalogue, so a quantity changed in the summary is changed for the catalogue as well.
        QCOMPARE(summary->model()->productAt(0).get(), list->model()->productAt(0).get());
    }

    // --- summary -----------------------------------------------------------------------------

    void summaryShowsLinesAndTotals() {
        // Reads the summary through its model and labels, with the three lines of fillCart() and
        // no input from the user.
        fillCart();
        auto *screen = openSummary(cartHandle());
        QCOMPARE(screen->model()->rowCount(), 3);
        const QModelIndex first = screen->model()->index(0);
        QCOMPARE(first.data().toString(), QString("Panno in microfibra blu"));
        QCOMPARE(first.data(BillModel::CategoryRole).toString(), QString("Panni e spugne"));
        // 3 x 1.10 is 3.3000000000000003 in binary, so the text must come from rounding to two
        // places, not from printing the double.
        QCOMPARE(first.data(BillModel::LineTotalRole).toString(), QString(QStringLiteral("€3.30")));
        QCOMPARE(screen->model()->index(1).data(BillModel::CategoryRole).toString(), QString("-----"));
        // The label counts lines, not pieces: the cart holds 3 + 2 + 1 = 6 pieces on 3 lines.
        QCOMPARE(screen->lineCountLabel()->text(), QString("Totale articoli: 3"));
        QCOMPARE(screen->totalLabel()->text(), QString(QStringLiteral("Totale provvisorio: 19.80 €")));
        QStringList headers;
        for (QLabel *h : screen->findChildren<QLabel *>(QStringLiteral("header"))) headers << h->text();
        QCOMPARE(headers, QStringList({"Descrizione", "Tot. riga", QStringLiteral("Quantità"), "Azioni"}));
    }

    // Long names, long category names, large totals and quantities stay inside their rows, at
    // either window width.
    void summaryRowsStayInTheirCells_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200 wide") << QSize(1200, 800);
        QTest::newRow("800 wide") << QSize(800, 600);
    }
    void summaryRowsStayInTheirCells() {
        QFETCH(QSize, size);
        // The size is fixed before the summary opens, so its first layout is already made for the
        // width under test.
        window()->setFixedSize(size);
        const QString names[] = {
            QStringLiteral(
                "Detergente professionale concentrato per superfici dure e pavimenti in gres, tanica da 5 kg"),
            QStringLiteral("Tovagliettecartaceeamericaneconstampapersonalizzataperristoranti"),
            QStringLiteral("Panno"),
        };
        // Names repeat every three rows and quantities every two, so the first six rows hold each
        // pairing of the two once and the next six repeat them. The category is taken one name
        // further on, so a long name meets a short category and the reverse. The odd rows have
        // line totals of about 121.9 billion. Codes run from ART1000 to ART1011, so there are
        // twelve separate lines.
        for (int i = 0; i < 12; ++i)
            cart().addProductQuantity(line(QStringLiteral("ART%1").arg(1000 + i), names[i % 3], 98765.43,
                                           i % 2 ? 1234567 : 1, names[(i + 1) % 3]));
        auto *screen = openSummary(cartHandle());
        QCOMPARE(screen->model()->rowCount(), 12);
        // The painting is checked at the top and again after scrolling to the bottom, so rows
        // reached only by scrolling are looked at too. Both lists of faults are joined into one
        // message.
        QStringList faults = paintedOutsideVisibleCells(screen->list());
        screen->list()->scrollToBottom();
        faults << paintedOutsideVisibleCells(screen->list());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        // The rows are no wider than the list shows: no column behind a horizontal scroll bar.
        QCoreApplication::processEvents();
        // A maximum of 0 means there is nothing to scroll to sideways. Item views may put off
        // their layout, so the pending events are run before the range is read.
        QCOMPARE(screen->list()->horizontalScrollBar()->maximum(), 0);
        QVERIFY(screen->list()->visualRect(screen->model()->index(0)).width() <= screen->list()->viewport()->width());
        // The footer holds the total and both buttons whole.
        const QStringList placement = misplacedWidgets(screen);
        QVERIFY2(placement.isEmpty(), qPrintable(placement.join('\n')));
        // The casts give the braced list a single element type, which a label and two buttons
        // would not have on their own. A width below the size hint would mean that the text is
        // cut.
        for (QWidget *w : {static_cast<QWidget *>(screen->totalLabel()), static_cast<QWidget *>(screen->cancelButton()),
                           static_cast<QWidget *>(screen->destinationButton())})
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
    }

    void editDialogStopsAtOne_data() {
        // Both rows run the same steps; the flag picks mouse or keyboard at each of them, so the
        // two ways cannot drift apart unnoticed.
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }
    void editDialogStopsAtOne() {
        QFETCH(bool, keyboard);
        fillCart();
        auto *screen = openSummary(cartHandle());
        // The pointer is kept because the dialog edits this same object: the tests below read the
        // new quantity from it while the dialog is still open.
        const ProductPtr product = screen->model()->productAt(1);  // 2 x 2.25
        if (keyboard) {
            screen->list()->setFocus();
            screen->list()->setCurrentIndex(screen->model()->index(1));
            // Return acts on the current row, so the focus and the index have to be set before it.
            QTest::keyClick(screen->list(), Qt::Key_Return);
        } else {
            clickRowButton(screen, 1, true);
        }
        // Checked without waiting: the dialog has to be open as soon as the key press or click has
        // been handled.
        Overlay *dialog = editDialog();
        QVERIFY(dialog);
        auto *minus = dialog->findChild<QPushButton *>(QStringLiteral("minus"));
        auto *plus = dialog->findChild<QPushButton *>(QStringLiteral("plus"));
        auto *quantity = dialog->findChild<QLabel *>(QStringLiteral("quantity"));
        QCOMPARE(quantity->text(), QString("2"));
        QVERIFY(minus->isEnabled());

        if (keyboard)
            QTest::keyClick(minus, Qt::Key_Space);
        else
            click(minus);
        // The product changes with the press itself, before the dialog is closed; there is no
        // separate step that applies the number.
        QCOMPARE(product->quantita, 1);
        QCOMPARE(quantity->text(), QString("1"));
        QVERIFY(!minus->isEnabled());
        // The cart follows each press.
        QCOMPARE(cart().total, 3.3 + 2.25 + 12.0);
        // At 1 neither the button nor a stray key press lowers it further.
        click(minus);
        // Qt gives a disabled button neither clicks nor keys, so the quantity stays at 1. The line
        // count below shows that lowering a quantity does not remove the line either; deleting is
        // a separate action.
        QTest::keyClick(minus, Qt::Key_Space);
        QCOMPARE(product->quantita, 1);
        QCOMPARE(cart().lineCount(), 3);

        if (keyboard)
            QTest::keyClick(plus, Qt::Key_Return);
        else
            click(plus);
        if (keyboard)
            QTest::keyClick(plus, Qt::Key_Return);
        else
            click(plus);
        // Two presses from 1 give 3, and the minus button is usable again as soon as the quantity
        // is above 1.
        QCOMPARE(product->quantita, 3);
        QVERIFY(minus->isEnabled());

        if (keyboard)
            pressEscape(dialog);
        else
            click(dialog->findChild<QPushButton *>(QStringLiteral("close")));
        // Both ways out, Escape and the close button, keep the quantity, since it was already
        // written with each press. The dialog may take a moment to go, hence the polling.
        QTRY_VERIFY(!editDialog());
        QCOMPARE(screen->model()->index(1).data(BillModel::QuantityRole).toLongLong(), 3);
        // 3.30 + 3 x 2.25 + 12.00 = 22.05, and the line itself is 6.75. The total is polled
        // because the summary may refresh its label a little after the dialog has closed.
        QTRY_COMPARE(screen->totalLabel()->text(), QString(QStringLiteral("Totale provvisorio: 22.05 €")));
        QCOMPARE(screen->model()->index(1).data(BillModel::LineTotalRole).toString(), QString(QStringLiteral("€6.75")));
    }

    void deleteRemovesTheLine_data() {
        // The mouse row presses the delete button inside the row, the other one uses the key on
        // the current row.
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("Delete key") << true;
    }
    void deleteRemovesTheLine() {
        QFETCH(bool, keyboard);
        fillCart();
        auto *screen = openSummary(cartHandle());
        // Taken before the deletion, as row 0 holds another product afterwards. The shared pointer
        // keeps the object alive so its quantity can still be read.
        const ProductPtr removed = screen->model()->productAt(0);
        if (keyboard) {
            screen->list()->setCurrentIndex(screen->model()->index(0));
            QTest::keyClick(screen->list(), Qt::Key_Delete);
        } else {
            clickRowButton(screen, 0, false);
        }
        // The removed product is set back to 0 as well as dropped from the cart. It can be the
        // catalogue's own object, which would otherwise go on showing the old quantity.
        QCOMPARE(removed->quantita, 0);
        QCOMPARE(cart().lineCount(), 2);
        QCOMPARE(screen->model()->rowCount(), 2);
        // The second line has moved up to row 0, and the total is what remains: 2 x 2.25 + 12.00 =
        // 16.50.
        QCOMPARE(screen->model()->productAt(0)->codart, QString("DET0012"));
        QCOMPARE(screen->lineCountLabel()->text(), QString("Totale articoli: 2"));
        QCOMPARE(screen->totalLabel()->text(), QString(QStringLiteral("Totale provvisorio: 16.50 €")));
    }

    void emptyCartStaysOnTheSummary() {
        // Deleting the last line must neither close the summary nor let an empty order go on to
        // the destination step.
        cart().addProductQuantity(line("PAN0001", "Panno", 1.0, 1));
        auto *screen = openSummary(cartHandle());
        clickRowButton(screen, 0, false);
        QCOMPARE(screen->model()->rowCount(), 0);
        // The button still reacts with no lines left: the press is answered with a message instead
        // of the next screen.
        click(screen->destinationButton());
        QTRY_COMPARE(alertText(window()), QString(QStringLiteral("Il carrello è vuoto.")));
        QCOMPARE(win->top(), screen);
        pressEscape(visibleAlert(window()));
        QTRY_VERIFY(!visibleAlert(window()));
        // Checked a second time because closing the alert must not leave the screen either.
        QCOMPARE(win->top(), screen);
    }

    void cancelGoesHomeKeepingTheCart_data() {
        // The first column is the label of the button pressed in the dialog, the second whether
        // that leads home.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("home");
        QTest::newRow("Conferma") << "Conferma" << true;
        QTest::newRow("Indietro") << "Indietro" << false;
    }
    void cancelGoesHomeKeepingTheCart() {
        QFETCH(QString, answer);
        QFETCH(bool, home);
        fillCart();
        auto *screen = openSummary(cartHandle());
        click(screen->cancelButton());
        // Leaving is asked first, so a single press on the cancel button changes nothing yet.
        Overlay *dialog = visibleOverlay(window(), QStringLiteral("CancelOrderDialog"));
        QVERIFY(dialog);
        QCOMPARE(messageOf(dialog), QString("Vuoi annullare l'ordine?"));
        click(buttonWithText(dialog, answer));
        if (home) {
            QTRY_TOP_IS(*win, "ClientHomeScreenWindows");
            // Depth 1 shows that the way home clears the screens below rather than putting a
            // second home screen on top of them.
            QCOMPARE(win->nav()->depth(), 1);
        } else {
            QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("CancelOrderDialog")));
            QCOMPARE(win->top(), screen);
        }
        // Holds for both answers: confirming leaves the order flow but does not empty the cart.
        QCOMPARE(cart().lineCount(), 3);
    }

    // --- destination -------------------------------------------------------------------------

    void destinationStep_data() {
        // The choice is an index into the two destinations the demo server returns for this
        // customer.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("telephone");  // typed over the destination's own; "-" keeps it
        QTest::addColumn<QString>("outcome");  // the screen on top, or the message shown
        QTest::newRow("first destination, its telephone") << 0 << "-"
                                                          << "PaymentOrder";
        QTest::newRow("second destination has no telephone") << 1 << "-"
                                                             << "Verificare il telefono";
        QTest::newRow("second destination, telephone typed") << 1 << "333 1234567"
                                                             << "PaymentOrder";
        QTest::newRow("telephone cleared") << 0 << ""
                                           << "Verificare il telefono";
    }
    void destinationStep() {
        QFETCH(int, choice);
        QFETCH(QString, telephone);
        QFETCH(QString, outcome);
        // Follows the step from the summary on and covers both outcomes: the cart is filled and
        // the payment screen opens, or the telephone is refused and the cart stays as it was.
        fillCart();
        // Set by hand because this test skips the catalogue choice that would write it. The
        // request checked below carries this number.
        cart().conto = 1001;
        auto *summary = openSummary(cartHandle());
        click(summary->destinationButton());
        QTRY_TOP_IS(*win, "DestinationOrder");
        auto *screen = qobject_cast<DestinationOrder *>(win->top());
        // The destinations are fetched once the screen is open, so the fields can be compared only
        // after both have arrived.
        QTRY_COMPARE(screen->destinations().size(), 2);
        QCOMPARE(api().requestsTo("GET", "/app/anagrafica").back().rawQuery(), std::string("conto=1001"));
        // The first destination is chosen and shown at once.
        QCOMPARE(screen->selector()->currentText(), QString("Bar Centrale - Chiosco Parco"));
        QCOMPARE(screen->addressField()->text(), QString("Viale Spazzoli 3"));
        QCOMPARE(screen->noteField()->hint(), QString("   note consegna ...."));
        // Name and postal code can be read but not edited; the telephone can be corrected here,
        // since it may be missing from the stored destination.
        QVERIFY(screen->nameField()->edit()->isReadOnly());
        QVERIFY(screen->postalCodeField()->edit()->isReadOnly());
        QVERIFY(!screen->telephoneField()->edit()->isReadOnly());

        // For index 0 this changes nothing, as the first destination is already chosen. For index
        // 1 the fields have to be filled again from the second one, which the comparisons below
        // check.
        screen->selector()->setCurrentIndex(choice);
        const Destination chosen = screen->destinations().at(choice);
        // The text box shows a no-break space as a plain one.
        QCOMPARE(screen->nameField()->text(), QString(chosen.descrizione).replace(QChar(0xA0), QLatin1Char(' ')));
        QCOMPARE(screen->townField()->text(), chosen.citta);
        QCOMPARE(screen->postalCodeField()->text(), chosen.cap);
        if (telephone != "-") {
            // The field is emptied first, or the typed number would be added to the existing one.
            // With an empty telephone nothing is typed afterwards, which leaves the field blank
            // and must be refused.
            screen->telephoneField()->edit()->clear();
            QTest::keyClicks(screen->telephoneField()->edit(), telephone);
        }
        // Edits of the address reach nothing that is sent.
        QTest::keyClicks(screen->addressField()->edit(), " bis");
        QTest::keyClicks(screen->noteField()->edit(), "Suonare al retro");
        click(screen->paymentButton());

        if (outcome == "PaymentOrder") {
            QTRY_TOP_IS(*win, "PaymentOrder");
            auto *payment = qobject_cast<PaymentOrder *>(win->top());
            QCOMPARE(payment->order().get(), &cart());
            // Only the telephone and the note are taken from the fields. The name still has its
            // no-break spaces and the address lacks the typed " bis", because both come from the
            // destination as the server sent it.
            QCOMPARE(cart().destinazione, chosen.codiceDestinazione);
            QCOMPARE(cart().destination.descrizione, chosen.descrizione);
            QCOMPARE(cart().destination.indirizzo, chosen.indirizzo);
            QCOMPARE(cart().destination.telefono, telephone == "-" ? chosen.telefono : telephone);
            QCOMPARE(cart().destination.note, QString("Suonare al retro"));
            // The note is kept twice, in the destination and on the order; the posted body carries
            // it as the order's "note".
            QCOMPARE(cart().note, QString("Suonare al retro"));
            // Company name and payment codes come from the stored customer. They are written at
            // this step too, so the order is complete even though no catalogue was chosen.
            QCOMPARE(cart().ragsoc, QString("Bar Centrale Srl"));
            QCOMPARE(cart().conto, qint64(1001));
            QCOMPARE(cart().codpaga, qint64(5));
            QCOMPARE(cart().tipobf, qint64(1));
        } else {
            // This refusal is shown at the telephone field itself, not in an alert.
            QTRY_COMPARE(screen->telephoneField()->errorText(), outcome);
            // Whatever the press started has run its course, and the screen is still there.
            server->quiesce();
            QCOMPARE(win->top(), screen);
            // The check comes before any writing: after a refusal neither the destination code nor
            // the note has reached the cart.
            QCOMPARE(cart().destinazione, qint64(0));
            QCOMPARE(cart().note, QString());
        }
    }

    void destinationFallbacks_data() {
        // One row makes the request fail, the other lets it succeed with an empty list, and the
        // two must lead to different results.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("server error: the placeholder") << 500 << "{}"
                                                       << "PaymentOrder";
        QTest::newRow("no destinations") << 200 << "[{\"destinazioni\":[]}]"
                                         << "Selezionare la destinazione";
    }
    void destinationFallbacks() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, outcome);
        // The script has to be in place before the screen is opened, because opening is what sends
        // the request.
        api().script("GET", "/app/anagrafica",
                     {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = body.toStdString()});
        fillCart();
        // A marker that neither outcome produces by itself: 0 afterwards means the placeholder was
        // written, 7 means the cart was left alone.
        cart().destinazione = 7;
        auto *screen = new DestinationOrder(win->context(), cartHandle());
        // The spy is attached before the screen opens, so the signal cannot be missed however
        // quickly the answer comes.
        QSignalSpy arrived(screen, &DestinationOrder::destinationsArrived);
        win->nav()->open(screen);
        QVERIFY(arrived.wait(5000));
        click(screen->paymentButton());
        if (outcome == "PaymentOrder") {
            // When the list cannot be read, the customer can still order: the screen offers one
            // stand-by entry, whose code is 0.
            QCOMPARE(screen->selector()->currentText(), QString("Sede principale"));
            QTRY_TOP_IS(*win, "PaymentOrder");
            QCOMPARE(cart().destinazione, qint64(0));
        } else {
            // An empty list is a valid answer and gets no placeholder. With nothing to choose the
            // press is stopped by a message and the cart keeps its 7.
            QCOMPARE(screen->selector()->count(), 0);
            QCOMPARE(screen->nameField()->text(), QString());
            QTRY_COMPARE(alertText(window()), outcome);
            QCOMPARE(win->top(), screen);
            QCOMPARE(cart().destinazione, qint64(7));
        }
    }

    // --- payment: date picker ----------------------------------------------------------------

    void datePickerLimitsMoveWithTheChoice() {
        // All dates below follow from this day: delivery is offered from the next one, 11 May.
        setClock(QDateTime(QDate(2026, 5, 10), QTime(12, 0)));
        fillCart();
        PaymentOrder *screen = openPayment();
        QCOMPARE(screen->dateButton()->text(), QString("11-05-2026"));
        QCOMPARE(screen->conditionsLabel()->text(), QString("BONIFICO 30 GG DF"));
        // Payment by card is shown but cannot be chosen.
        QVERIFY(!screen->cardButton()->isEnabled());

        click(screen->dateButton());
        DeliveryDatePicker *first = picker();
        QVERIFY(first);
        QCOMPARE(first->calendar()->locale().language(), QLocale::Italian);
        // The range starts tomorrow and ends 50 days after the date currently chosen: 11 May + 50
        // days is 30 June.
        QCOMPARE(first->calendar()->minimumDate(), QDate(2026, 5, 11));
        QCOMPARE(first->calendar()->maximumDate(), QDate(2026, 6, 30));
        QCOMPARE(first->calendar()->selectedDate(), QDate(2026, 5, 11));
        // A day past the end cannot be chosen.
        first->calendar()->setSelectedDate(QDate(2026, 7, 1));
        // QCalendarWidget moves a date outside its range to the nearest limit, so 1 July becomes
        // 30 June.
        QCOMPARE(first->calendar()->selectedDate(), QDate(2026, 6, 30));
        first->calendar()->setSelectedDate(QDate(2026, 6, 20));
        click(first->findChild<QPushButton *>(QStringLiteral("ok")));
        QTRY_COMPARE(screen->dateButton()->text(), QString("20-06-2026"));
        // A picked day is stored as local midnight, unlike the untouched default, which keeps the
        // time of day.
        QCOMPARE(screen->chosenDate(), values::DateTime::local(2026, 6, 20));

        click(screen->dateButton());
        DeliveryDatePicker *second = picker();
        QVERIFY(second);
        // The end has moved with the choice, 20 June + 50 days being 9 August, while the start is
        // still tomorrow and not the chosen day.
        QCOMPARE(second->calendar()->minimumDate(), QDate(2026, 5, 11));
        QCOMPARE(second->calendar()->maximumDate(), QDate(2026, 8, 9));
        QCOMPARE(second->calendar()->selectedDate(), QDate(2026, 6, 20));
        // Dismissed, the choice stays.
        second->calendar()->setSelectedDate(QDate(2026, 8, 1));
        pressEscape(second);
        QTRY_VERIFY(!picker());
        QTest::qWait(0);  // the picker's answer, posted as it closed, has reached the screen
        QCOMPARE(screen->dateButton()->text(), QString("20-06-2026"));
        QCOMPARE(screen->chosenDate(), values::DateTime::local(2026, 6, 20));
    }

    // --- sending -----------------------------------------------------------------------------

    void sentOrderBody_data() {
        // An invalid QDate stands for not opening the picker at all.
        QTest::addColumn<QDate>("picked");  // invalid: the date is not touched
        QTest::addColumn<QString>("datacons");
        // Untouched, the delivery time is the clock's time plus one day, down to the milliseconds;
        // picked, it is midnight of that day.
        QTest::newRow("date untouched") << QDate() << "2026-05-11 09:30:15.250";
        QTest::newRow("date picked") << QDate(2026, 5, 20) << "2026-05-20 00:00:00.000";
    }
    void sentOrderBody() {
        QFETCH(QDate, picked);
        QFETCH(QString, datacons);
        // The odd seconds and milliseconds make it visible if any part of the time is lost on the
        // way into the body.
        setClock(QDateTime(QDate(2026, 5, 10), QTime(9, 30, 15, 250)));
        // Goes through summary, destination and payment as a customer would, since each step adds
        // fields to the order that is compared at the end.
        fillCart();
        cart().conto = 1001;
        auto *summary = openSummary(cartHandle());
        click(summary->destinationButton());
        QTRY_TOP_IS(*win, "DestinationOrder");
        auto *destination = qobject_cast<DestinationOrder *>(win->top());
        QTRY_COMPARE(destination->destinations().size(), 2);
        QTest::keyClicks(destination->noteField()->edit(), "Consegnare dopo le 15");
        click(destination->paymentButton());
        QTRY_TOP_IS(*win, "PaymentOrder");
        auto *payment = qobject_cast<PaymentOrder *>(win->top());
        // The picker is looked up again for each use, because it exists only while it is open.
        if (picked.isValid()) {
            click(payment->dateButton());
            QVERIFY(picker());
            picker()->calendar()->setSelectedDate(picked);
            // Enter on the calendar confirms the day.
            QTest::keyClick(picker()->calendar()->findChild<QAbstractItemView *>(), Qt::Key_Return);
            QTRY_VERIFY(!picker());
            QTRY_COMPARE(payment->dateButton()->text(), picked.toString("dd-MM-yyyy"));
        }
        click(payment->sendButton());
        QTRY_TOP_IS(*win, "ConfirmOrder");
        auto *confirm = qobject_cast<ConfirmOrder *>(win->top());
        QCOMPARE(confirm->numberLabel()->text(), QString("1240"));
        QCOMPARE(messageOf(confirm), QString());
        QVERIFY(buttonWithText(confirm, "Torna alla home"));
        // The confirmation has no back button, so a sent order cannot be returned to and sent once
        // more from there.
        QVERIFY(!confirm->findChild<QToolButton *>(QStringLiteral("back")));

        const auto posted = api().requestsTo("POST", "/app/ordini/");
        QCOMPARE(posted.size(), size_t(1));
        // The body is compared as text, so the order of the keys and the form of the numbers count
        // too: prices are numbers, written 1.1 and 12.0, while the total is a string with exactly
        // two decimals. The destination travels as its code alone, without address or telephone.
        const QString expected =
            QStringLiteral(
                "{\"product_list\":["
                "{\"codart\":\"PAN0001\",\"descrizione\":\"Panno in microfibra blu\",\"prezzo\":1.1,\"quantita\":3},"
                "{\"codart\":\"DET0012\",\"descrizione\":\"Detergente pavimenti\",\"prezzo\":2.25,\"quantita\":2},"
                "{\"codart\":\"CAF0001\",\"descrizione\":\"Caffè in grani\",\"prezzo\":12.0,\"quantita\":1}],"
                "\"total\":\"19.80\",\"destinazione\":1,\"codpaga\":5,\"tipobf\":1,"
                "\"note\":\"Consegnare dopo le 15\",\"payment_type\":\"DEFAULT\",\"conto\":1001,"
                "\"ragsoc\":\"Bar Centrale Srl\",\"datacons\":\"%1\"}")
                .arg(datacons);
        QCOMPARE(QString::fromStdString(posted.front().body), expected);

        // The new order heads the customer's history.
        auto *history = new OrderListScreen(win->context());
        win->nav()->open(history);
        // The first column reads year#series#number, as in 2024#A#15, and section('#', 2) takes
        // the part after the second separator. The number must be the one the confirmation showed.
        QTRY_COMPARE(history->model()->index(0, 0).data().toString().section('#', 2), QString("1240"));
        QCOMPARE(history->model()->index(0, 4).data().toString(), QString("Da evadere"));
    }

    void backHomeEmptiesLinesAndNote() {
        // Fills every field that is checked with something other than its default, so a field that
        // is cleared can be told from one that is kept.
        fillCart();
        Destination chosen;
        chosen.descrizione = QStringLiteral("Bar Centrale - Chiosco Parco");
        chosen.codiceDestinazione = 1;
        cart().destination = chosen;
        cart().destinazione = 1;
        cart().note = QStringLiteral("Suonare al retro");
        cart().conto = 1001;
        cart().codpaga = 5;
        cart().tipobf = 1;
        // The confirmation is opened directly with a number; no order has to be sent to test the
        // way home.
        auto *confirm = new ConfirmOrder(win->context(), QStringLiteral("1240"));
        win->nav()->open(confirm);
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("sent"))->text(),
                 QString("Ordine inviato correttamente n."));
        confirm->homeButton()->setFocus();
        QTest::keyClick(confirm->homeButton(), Qt::Key_Return);
        QTRY_TOP_IS(*win, "ClientHomeScreenWindows");
        QCOMPARE(win->nav()->depth(), 1);
        // What belongs to one order goes: the lines, the total, the note and the destination code.
        // What describes the customer stays: conto and the payment codes. The destination record
        // itself is also kept, although its code on the order is back to 0.
        QCOMPARE(cart().lineCount(), 0);
        QCOMPARE(cart().total, 0.0);
        QCOMPARE(cart().note, QString());
        QCOMPARE(cart().destinazione, qint64(0));
        QCOMPARE(cart().conto, qint64(1001));
        QCOMPARE(cart().codpaga, qint64(5));
        QCOMPARE(cart().tipobf, qint64(1));
        QVERIFY(cart().destination == chosen);
    }

    void sendFailureKeepsTheScreen_data() {
        // The message tells the cases apart for the customer: a refusal means the order was not
        // entered, while without an answer it is merely not confirmed.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused with 400") << "refused"
                                          << "Errore inserimento ordine";
        QTest::newRow("no server") << "unreachable"
                                   << QStringLiteral(
                                          "Impossibile contattare il server: l'ordine non è stato confermato.");
        QTest::newRow("no answer in time")
            << "stall" << QStringLiteral("Impossibile contattare il server: l'ordine non è stato confermato.");
    }
    void sendFailureKeepsTheScreen() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // Gives the delivery time checked below a known value: one day later at the same hour.
        setClock(QDateTime(QDate(2026, 5, 10), QTime(9, 0)));
        fillCart();
        cart().conto = 1001;
        cart().ragsoc = QStringLiteral("Bar Centrale Srl");
        cart().note = QStringLiteral("Suonare al retro");
        PaymentOrder *screen = openPayment();
        // A copy of the suite's settings, changed for two of the failures and replaced by the
        // original before the second attempt.
        Config c = fx.suiteConfig();
        if (failure == "refused") {
            api().script("POST", "/app/ordini/",
                         {.status = 400,
                          .headers = {{"Content-Type", "application/json"}},
                          .body = "{\"error\":\"Campo mancante o non valido: total\"}"});
        } else if (failure == "unreachable") {
            // Port 1 on the local machine, where no server is expected to listen, makes the
            // connection fail without touching the demo server.
            c.apiHost = QStringLiteral("127.0.0.1:1");
        } else {
            // The server takes the request but does not answer, so the app's own time limit has to
            // end it; 400 ms keeps the test short.
            api().script("POST", "/app/ordini/", {.stall = true});
            c.requestTimeoutMs = 400;
        }
        // Applied after the payment screen has read its customer, so the failure hits the sending
        // and not the opening.
        setConfig(c);
        LogCapture log;
        // Attached before the click, like every spy here, so a quick failure is not missed.
        QSignalSpy finished(screen, &PaymentOrder::sendFinished);
        click(screen->sendButton());
        // The button stays usable while the request runs.
        QVERIFY(screen->sendButton()->isEnabled());
        // The wait is far longer than the 400 ms limit, so a slow machine does not turn a correct
        // failure into a timeout of the test.
        QVERIFY(finished.wait(8000));
        QTRY_COMPARE(alertText(window()), message);
        QCOMPARE(win->top(), screen);
        QCOMPARE(cart().lineCount(), 3);
        QCOMPARE(cart().note, QString("Suonare al retro"));
        // Payment type and delivery time are written into the cart before the request goes out and
        // stay there when it fails; the rest of the cart is unchanged.
        QCOMPARE(cart().paymentType, QString("DEFAULT"));
        QVERIFY(cart().deliveryOn.has_value());
        QCOMPARE(values::localDateTimeText(*cart().deliveryOn), QString("2026-05-11 09:00:00.000"));
        // When the server could not be reached or did not answer, the log must hold a line that
        // starts with "ERRORE ". For an order refused with 400 no such line is asked for.
        if (failure != "refused") {
            bool logged = false;
            for (const QString &l : LogCapture::lines()) logged = logged || l.startsWith("ERRORE ");
            QVERIFY2(logged, qPrintable(LogCapture::lines().join('\n')));
        }

        // Once the alert is closed the same screen sends again.
        click(buttonWithText(visibleAlert(window()), "ok"));
        QTRY_VERIFY(!visibleAlert(window()));
        // All three are undone before sending again: the scripted answer, the request still held
        // by the server, and the changed host or time limit. With one of them left, the second
        // attempt could fail for the first one's reason.
        api().clearScripts();
        api().releaseStalls();
        setConfig(fx.suiteConfig());
        click(screen->sendButton());
        QTRY_TOP_IS(*win, "ConfirmOrder");
        // The number is the same 1240 that an order gets at the first try, so the failed attempt
        // used none up.
        QCOMPARE(qobject_cast<ConfirmOrder *>(win->top())->orderNumber(), QString("1240"));
    }

    // One press, one order: a second press while the first send runs posts nothing more.
    void doublePressSendsOneOrder() {
        // The send button stays enabled during a request, as sendFailureKeepsTheScreen() checks,
        // so the repeat has to be stopped by the screen itself. This test shows that it is.
        fillCart();
        cart().conto = 1001;
        PaymentOrder *screen = openPayment();
        // The answer takes a moment, as a real server's does.
        api().script("POST", "/app/ordini/",
                     {.status = 201,
                      .headers = {{"Content-Type", "application/json"}},
                      .body = R"({"order":"1240"})",
                      .hold = true});
        // Two clicks and a key press follow one another while the answer is held back, so the
        // later two arrive during the first send.
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
        screen->sendButton()->setFocus();
        QTest::keyClick(screen->sendButton(), Qt::Key_Space);
        // The answer is let go only after the first post has reached the server; otherwise there
        // might be nothing to release yet.
        QTRY_VERIFY(!api().requestsTo("POST", "/app/ordini/").empty());
        api().releaseStalls();
        QTRY_TOP_IS(*win, "ConfirmOrder");
        // Waits for the server to come to rest before counting, so a late second post would still
        // be seen.
        server->quiesce();
        QCOMPARE(api().requestsTo("POST", "/app/ordini/").size(), size_t(1));
    }

    // Payment terms that wrap are shown whole, with the height their lines need.
    void paymentTermsShownWhole_data() {
        QTest::addColumn<QString>("terms");
        QTest::newRow("demo terms") << "RIMESSA DIRETTA 30 GG";
        QTest::newRow("long terms")
            << "RIMESSA DIRETTA 30 GG DATA FATTURA FINE MESE CON SCONTO CASSA DEL DUE PER CENTO "
               "SU PAGAMENTI ANTICIPATI ENTRO DIECI GIORNI";
    }
    void paymentTermsShownWhole() {
        QFETCH(QString, terms);
        // The stored customer is read, changed in one field and saved again before the screen
        // opens, since the payment screen takes its terms from there.
        Anagra customer = await(anagraModel::readStoredAnagra()).value_or(Anagra{});
        customer.descPaga = terms;
        QVERIFY(await(anagraModel::saveAnagraPrefs(customer)));
        fillCart();
        PaymentOrder *screen = openPayment();
        QTRY_COMPARE(screen->conditionsLabel()->text(), terms);
        // The new text can change the label's height; the layout has to settle before it is
        // measured.
        QApplication::processEvents();
        const QString clipped = clippedTextOf(screen->conditionsLabel());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
        // The buttons below are still on the screen.
        const QRect send(screen->sendButton()->mapTo(window(), QPoint(0, 0)), screen->sendButton()->size());
        QVERIFY(window()->rect().contains(send));
    }

    // --- order history -----------------------------------------------------------------------

    void historyStates_data() {
        // A failed request reads the same as an empty history, while an answer that arrives but
        // cannot be understood shows "errore".
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("no orders") << 200 << "[]"
                                   << "Non sono presenti ordini";
        QTest::newRow("server error") << 500 << "{}"
                                      << "Non sono presenti ordini";
        QTest::newRow("bad date")
            << 200
            << "[{\"annoord\":2024,\"serieord\":\"A\",\"numord\":1,\"dataord\":\"05/03/2024\","
               "\"datacons\":\"2024-03-12\",\"totdoc\":\"80\",\"conto\":1001,\"evaso\":\"Evaso\",\"righe\":[]}]"
            << "errore";
        QTest::newRow("missing total")
            << 200
            << "[{\"annoord\":2024,\"serieord\":\"A\",\"numord\":1,\"dataord\":\"2024-03-05\","
               "\"datacons\":\"2024-03-12\",\"conto\":1001,\"evaso\":\"Evaso\",\"righe\":[]}]"
            << "errore";
    }
    void historyStates() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        // In the two broken answers a single order has a date in another form or no total. That is
        // enough to leave the table empty: no partly read list is shown.
        api().script("GET", "/app/ordini",
                     {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = body.toStdString()});
        auto *screen = new OrderListScreen(win->context());
        win->nav()->open(screen);
        // Right after opening, before any answer, the screen already reports that it is loading.
        QVERIFY(screen->loading());
        QTRY_COMPARE(screen->message(), message);
        QCOMPARE(screen->model()->rowCount(), 0);
    }

    void historyKeepsRowsWhileRefreshing() {
        auto *screen = new OrderListScreen(win->context());
        win->nav()->open(screen);
        // All three conditions are needed. The screen asks once before its customer is known and
        // again afterwards, so rows alone could belong to a moment when the second request is
        // still running.
        QTRY_VERIFY_WITH_TIMEOUT(screen->customer().conto == 1001 && !screen->busy() && screen->model()->rowCount() > 0,
                                 10000);
        const int rows = screen->model()->rowCount();
        // The same history again, answered late.
        const nlohmann::json same = server->answerTo(kCustomer.toStdString(), QStringLiteral("app/ordini"),
                                                     {{QStringLiteral("conto"), {QStringLiteral("1001")}}});
        // Holding the answer keeps the refresh unfinished for as long as the checks below need.
        api().script("GET", "/app/ordini",
                     {.status = 200,
                      .headers = {{"Content-Type", "application/json"}},
                      .body = same.dump(),
                      .hold = true});
        // Forgets the requests made on opening, so the next one seen is the refresh.
        api().clearRequests();
        click(screen->refreshButton());
        QTRY_VERIFY(!api().requestsTo("GET", "/app/ordini").empty());
        // busy() tells that a request is running and loading() that there is nothing to show yet;
        // a refresh sets the first without the second.
        QVERIFY(screen->busy());
        // Unlike the document lists, the history keeps its rows until the new answer arrives.
        QVERIFY(!screen->loading());
        QCOMPARE(screen->model()->rowCount(), rows);
        api().releaseStalls();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->busy(), 10000);
        QVERIFY(!screen->loading());
        QCOMPARE(screen->model()->rowCount(), rows);
        QCOMPARE(screen->message(), QString());
    }

    // 5,000 past orders are read on a worker, not on the window's thread: held there, the reading
    // leaves the table empty; let go, it fills.
    void largeHistoryIsReadOnAWorker() {
        constexpr int kOrders = 5000;
        // One order of the demo server's own answer serves as the pattern, so the large body has
        // the form the app really receives.
        const nlohmann::json demo = server->answerTo(kCustomer.toStdString(), QStringLiteral("app/ordini"),
                                                     {{QStringLiteral("conto"), {QStringLiteral("1001")}}});
        QVERIFY(demo.is_array() && !demo.empty());
        // The copies differ in their number, 10000 to 14999, so they are separate orders and not
        // one repeated.
        const std::string body = testsupport::repeated(demo.front(), kOrders,
                                                       [](nlohmann::json &item, int i) { item["numord"] = 10000 + i; });
        api().script("GET", "/app/ordini",
                     {.status = 200,
                      .headers = {{"Content-Type", "application/json"}},
                      .body = body});
        // Held before the screen opens, or the worker could finish before it is stopped.
        api::workerTesting::setHeld(true);
        auto *screen = new OrderListScreen(win->context());
        win->nav()->open(screen);
        // Taken off before the 5,000 rows arrive, so the table fills without the testers checking
        // along.
        removeModelTesters(screen);
        // The empty table proves something only once the answer has reached the worker; before
        // that it would be empty in any case.
        QTRY_VERIFY_WITH_TIMEOUT(api::workerTesting::held() > 0, 10000);
        QCOMPARE(screen->model()->rowCount(), 0);
        // Letting the worker go is the only change between the empty table and the full one.
        api::workerTesting::setHeld(false);
        QTRY_COMPARE_WITH_TIMEOUT(screen->model()->rowCount(), kOrders, 30000);
    }

    void historyTableAndDuplicate_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("three lines") << 3;
        QTest::newRow("no lines") << 0;
    }
    void historyTableAndDuplicate() {
        QFETCH(int, lines);
        nlohmann::ordered_json righe = nlohmann::ordered_json::array();
        if (lines == 3) {
            // These lines come to 4 x 1.10 + 2 x 12.00 + 9.75 = 38.15, while the order below
            // states a total of 80. The difference shows later which of the two a screen is using.
            righe.push_back(riga("PAN0001", "Panno in microfibra blu", "4.0", "1.10"));
            righe.push_back(riga("DET0012", "Detergente pavimenti", "2.0", "12.00"));
            righe.push_back(riga("CAF0001", "Caffè in grani", "1.0", "9.75"));
        }
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        // The two orders write their date differently, one as a plain day and one with a time;
        // both forms must be accepted.
        list.push_back(pastOrder(15, "2024-03-05", "80", righe));
        list.push_back(pastOrder(14, "2024-02-01T00:00:00", "125.50", nlohmann::ordered_json::array()));
        api().script("GET", "/app/ordini",
                     {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = list.dump()});
        // A line already in the cart is replaced by the past order's lines.
        cart().addProductQuantity(line("OLD0001", "Vecchio", 1.0, 9));

        auto *home = qobject_cast<ClientHomeScreenWindows *>(win->top());
        click(home->findChild<QToolButton *>(QStringLiteral("menu")));
        QVERIFY(home->clientDrawer()->isOpen());
        // The history is reached the way a customer does it, through the drawer of the home
        // screen.
        QVERIFY(home->clientDrawer()->entry("Ordini")->isEnabled());
        click(home->clientDrawer()->entry("Ordini"));
        QTRY_TOP_IS(*win, "OrderListScreen");
        auto *screen = qobject_cast<OrderListScreen *>(win->top());
        QTRY_COMPARE(screen->customer().conto, qint64(1001));
        QTRY_COMPARE(screen->model()->rowCount(), 2);
        // The first drawing asks before the stored customer is read, the next with its number.
        // (The two requests run side by side, so either may reach the server first.)
        QTRY_VERIFY(api().requestsTo("GET", "/app/ordini").size() >= 2);
        // The queries are searched as a set, without relying on their order.
        std::vector<std::string> queries;
        for (const auto &r : api().requestsTo("GET", "/app/ordini")) queries.push_back(r.rawQuery());
        QVERIFY(std::find(queries.begin(), queries.end(), "conto=0") != queries.end());
        QVERIFY(std::find(queries.begin(), queries.end(), "conto=1001") != queries.end());

        QStringList headers;
        for (int c = 0; c < 5; ++c)
            headers << screen->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(headers, QStringList({"# Id", "data ordine", "Data Consegna", "Totale ord.", "Status"}));
        QStringList first;
        for (int c = 0; c < 5; ++c) first << screen->model()->index(0, c).data().toString();
        // The id joins year, series and number. Days and months have no leading zero, so
        // 2024-03-05 reads 5-3-2024, and the total is printed as a number: "80" becomes 80.0 and,
        // in the next row, "125.50" becomes 125.5.
        QCOMPARE(first, QStringList({"2024#A#15", "5-3-2024", "12-3-2024", "80.0", "Evaso"}));
        QCOMPARE(screen->model()->index(1, 3).data().toString(), QString("125.5"));

        // Enter on the first row opens its lines.
        screen->table()->setFocus();
        screen->table()->setCurrentIndex(screen->model()->index(0, 0));
        QTest::keyClick(screen->table(), Qt::Key_Return);
        Overlay *detail = visibleOverlay(window(), QStringLiteral("OrderDetailDialog"));
        QVERIFY(detail);
        auto *table = detail->findChild<QTableWidget *>(QStringLiteral("lines"));
        // An order without lines still shows one row, which is blank.
        QCOMPARE(table->rowCount(), lines == 3 ? 3 : 1);
        if (lines == 3) {
            QCOMPARE(table->item(1, 0)->text(), QString("Detergente pavimenti"));
            // The texts from the server are shortened: the quantity "2.0" reads 2 and the price
            // "12.00" reads 12.0.
            QCOMPARE(table->item(1, 1)->text(), QString("2"));
            QCOMPARE(table->item(1, 2)->text(), QString("12.0"));
        } else {
            // An empty cell of a QTableWidget may have no item at all, so the null pointer counts
            // as blank.
            QVERIFY(!table->item(0, 0) || table->item(0, 0)->text().isEmpty());
        }
        click(detail->findChild<QPushButton *>(QStringLiteral("duplicate")));
        // The cart holds a line: replacing it is asked first.
        Overlay *replace = nullptr;
        // The extra parentheses allow an assignment inside the macro, which repeats it until a
        // dialog is found; the pointer is then ready for use below.
        QTRY_VERIFY((replace = visibleOverlay(window(), QStringLiteral("ReplaceCartDialog"))));
        click(replace->findChild<QPushButton *>(QStringLiteral("act")));
        QTRY_TOP_IS(*win, "ProcessBillWindows");
        auto *summary = qobject_cast<ProcessBillWindows *>(win->top());
        const OrderPtr past = screen->orderAt(0);
        QVERIFY(past);
        // The summary works on the past order itself and not on the shared cart, which is why it
        // can show another total than the cart's.
        QCOMPARE(summary->order().get(), past.get());
        QCOMPARE(summary->model()->rowCount(), lines);
        QCOMPARE(summary->lineCountLabel()->text(), QString("Totale articoli: %1").arg(lines));
        // The summary shows the document total; the cart computes its own from the lines.
        QCOMPARE(summary->totalLabel()->text(), QString(QStringLiteral("Totale provvisorio: 80.00 €")));
        QCOMPARE(cart().lineCount(), lines);
        // The cart takes over the list by pointer, without copying it, so from here on a change to
        // its lines is a change to the past order's too.
        QCOMPARE(cart().productList.get(), past->productList.get());
        QCOMPARE(cart().conto, qint64(1001));

        // With no lines to copy the old cart line is gone as well, so going on is refused as for
        // any empty cart, and the run ends here.
        if (lines == 0) {
            click(summary->destinationButton());
            QTRY_COMPARE(alertText(window()), QString(QStringLiteral("Il carrello è vuoto.")));
            return;
        }
        // Back home, the drawer counts the copied lines, and "Carrello" opens them again.
        click(summary->cancelButton());
        click(buttonWithText(visibleOverlay(window(), QStringLiteral("CancelOrderDialog")), "Conferma"));
        QTRY_TOP_IS(*win, "ClientHomeScreenWindows");
        auto *newHome = qobject_cast<ClientHomeScreenWindows *>(win->top());
        click(newHome->findChild<QToolButton *>(QStringLiteral("menu")));
        // The drawer counts lines, 3, and not pieces, which would be 4 + 2 + 1 = 7.
        QCOMPARE(newHome->clientDrawer()->cartEntryText(), QString("Carrello +3"));
        click(newHome->clientDrawer()->entry("Carrello"));
        QTRY_TOP_IS(*win, "ProcessBillWindows");
        auto *again = qobject_cast<ProcessBillWindows *>(win->top());
        // Opened from the drawer, the summary is given the cart itself, so it now shows the sum of
        // the lines, 38.15, in place of the document's 80.00.
        QCOMPARE(again->order().get(), &cart());
        QCOMPARE(again->model()->rowCount(), 3);
        QCOMPARE(
            again->totalLabel()->text(),
            QString(QStringLiteral("Totale provvisorio: %1 €")).arg(values::twoDecimals(4 * 1.10 + 2 * 12.0 + 9.75)));
    }

    // The order's lines open with a double click too, and the dialog opens on its harmless
    // button: a reflex Enter closes it and leaves the cart alone.
    void orderDetailOpensOnChiudi() {
        // The test clock is not advanced here, so the press of a double click cannot grow into the
        // long press that also opens a row.
        testsupport::TestClock clock;
        clock.install();
        // With lines in the cart, an Enter that landed on the duplicate button would not go
        // unnoticed.
        fillCart();
        auto *screen = new OrderListScreen(win->context());
        win->nav()->open(screen);
        QTRY_COMPARE(screen->customer().conto, qint64(1001));
        // The demo server keeps eight orders for this customer; with all of them in the table, the
        // rows no longer move under the click.
        QTRY_VERIFY(screen->model()->rowCount() == 8);
        const QRect cell = screen->table()->visualRect(screen->model()->index(1, 1));
        QTest::mouseDClick(screen->table()->viewport(), Qt::LeftButton, {}, cell.center());
        Overlay *detail = nullptr;
        QTRY_VERIFY((detail = visibleOverlay(window(), QStringLiteral("OrderDetailDialog"))));
        // The focus decides what Enter does, so it has to rest on the close button and not on the
        // one that copies the order.
        QCOMPARE(QApplication::focusWidget(), detail->findChild<QPushButton *>(QStringLiteral("close")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("OrderDetailDialog")));
        QCOMPARE(cart().lineCount(), 3);
        QCOMPARE(win->top(), screen);
    }

    // Duplicating into a cart that holds lines asks first; "Annulla" keeps the cart.
    void duplicateAsksBeforeReplacingTheCart() {
        fillCart();
        auto *screen = new OrderListScreen(win->context());
        win->nav()->open(screen);
        QTRY_COMPARE(screen->customer().conto, qint64(1001));
        QTRY_VERIFY(screen->model()->rowCount() == 8);
        // A copy of the list, not another pointer to it: a pointer would follow a change to the
        // list and compare equal to itself.
        const ProductList before = *cart().productList;
        screen->table()->setFocus();
        screen->table()->setCurrentIndex(screen->model()->index(0, 0));
        QTest::keyClick(screen->table(), Qt::Key_Return);
        Overlay *detail = visibleOverlay(window(), QStringLiteral("OrderDetailDialog"));
        QVERIFY(detail);
        click(detail->findChild<QPushButton *>(QStringLiteral("duplicate")));
        Overlay *replace = nullptr;
        QTRY_VERIFY((replace = visibleOverlay(window(), QStringLiteral("ReplaceCartDialog"))));
        // Here too the focus starts on the button that changes nothing, so Enter keeps the cart.
        QCOMPARE(QApplication::focusWidget(), replace->findChild<QPushButton *>(QStringLiteral("keep")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("ReplaceCartDialog")));
        QCOMPARE(*cart().productList, before);
        QCOMPARE(win->top(), screen);
    }

    void detailCloseAsksAgain() {
        // Long presses are timed by this clock, so the test can stop one millisecond before the
        // limit without really waiting.
        testsupport::TestClock clock;
        clock.install();
        auto *screen = new OrderListScreen(win->context());
        win->nav()->open(screen);
        QTRY_COMPARE(screen->customer().conto, qint64(1001));
        QTRY_VERIFY(screen->model()->rowCount() == 8);
        // Requests left over from opening have to be finished before they are counted, or one of
        // them would pass for the request made on closing.
        server->quiesce();
        const size_t before = api().requestsTo("GET", "/app/ordini").size();
        // A press held on a row opens it; released a millisecond short, it opens nothing.
        const QRect cell = screen->table()->visualRect(screen->model()->index(1, 1));
        QTest::mousePress(screen->table()->viewport(), Qt::LeftButton, {}, cell.center());
        // One millisecond short of the limit the button is released. The clock then runs on for a
        // full period, which shows that releasing ends the press rather than leaving it to fire
        // later.
        clock.advance(OrderListScreen::kLongPressMs - 1);
        QTest::mouseRelease(screen->table()->viewport(), Qt::LeftButton, {}, cell.center());
        clock.advance(OrderListScreen::kLongPressMs);
        QVERIFY(!visibleOverlay(window(), QStringLiteral("OrderDetailDialog")));
        QTest::mousePress(screen->table()->viewport(), Qt::LeftButton, {}, cell.center());
        // The second press is held: nothing happens at the limit less one, and the next
        // millisecond opens the dialog while the button is still down.
        clock.advance(OrderListScreen::kLongPressMs - 1);
        QVERIFY(!visibleOverlay(window(), QStringLiteral("OrderDetailDialog")));
        clock.advance(1);
        QVERIFY(visibleOverlay(window(), QStringLiteral("OrderDetailDialog")));
        // The release comes after the dialog has opened and must not close it, which the lookup
        // that follows relies on.
        QTest::mouseRelease(screen->table()->viewport(), Qt::LeftButton, {}, cell.center());
        Overlay *detail = visibleOverlay(window(), QStringLiteral("OrderDetailDialog"));
        const OrderPtr second = screen->orderAt(1);
        // The dialog has to show the order of the row that was pressed, the second, so its lines
        // are counted against orderAt(1).
        QCOMPARE(detail->findChild<QTableWidget *>(QStringLiteral("lines"))->rowCount(),
                 int(second->productList->size()));
        click(detail->findChild<QPushButton *>(QStringLiteral("close")));
        QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("OrderDetailDialog")));
        // Closing the lines asks the server for the history again, exactly once more than before.
        QTRY_COMPARE(api().requestsTo("GET", "/app/ordini").size(), before + 1);
        // Looking at an order copies nothing: the cart, empty at the start of this test, is still
        // empty.
        QCOMPARE(cart().lineCount(), 0);
        QCOMPARE(win->top(), screen);
    }
};

// Supplies main(), with the QApplication the widgets need. The class is declared in a source file
// and not in a header, so the generated moc code has to be included below it for Q_OBJECT to link.
QTEST_MAIN(TestOrderFlow)
#include "tst_orderFlow.moc"

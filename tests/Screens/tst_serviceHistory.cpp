// The technician's history and tools against the demo API: the closed calls with their years and
// search, a closed call corrected with "Modifica" and its pictures, the technical readings, the
// article chooser and the service scanner.
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/multiSelect.h"
#include "GlobalWidgets/tickDialog.h"
#include "Platform/imageCache.h"
#include "Screens/5_Service/ArticoServiceAll.h"
#include "Screens/5_Service/DetailService.h"
#include "Screens/5_Service/DetailServiceClosed.h"
#include "Screens/5_Service/ScanService.h"
#include "Screens/5_Service/ServiceClosedList.h"
#include "Screens/5_Service/ServiceHomeScreen.h"
#include "Screens/5_Service/TecnicalInfoService.h"
#include "Screens/5_Service/ViewPictureScreen.h"
#include "main.h"
#include "screenfixture.h"
#include "servicetesting.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace screentesting;
using namespace servicetesting;
using testsupport::await;

namespace {

const QString kTechnician = QStringLiteral("tecnico@fieldora.demo");
// These paths serve twice: to script an answer before a screen asks, and to look up the requests
// the demo API recorded. A lookup finds a request whatever its query, which the tests read apart
// through rawQuery().
const std::string kClosedPath = "/service/elenco-chiamate-chiuse/";
const std::string kSavePath = "/service/salva-service/";
const std::string kArticlesPath = "/service/elenco-articoli";

// How many lines of dark (value) text the band of image holds: runs of rows with dark pixels,
// apart from one another by rows without any.
int darkLines(const QImage &image) {
    // A line is counted at its first dark row, and inLine carries the state of the row above. Rows
    // light, dark, dark, light, dark give 2: the third row continues a run, the fifth starts a new
    // one.
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool dark = false;
        for (int x = 0; x < image.width() && !dark; ++x) {
            const QColor c = image.pixelColor(x, y);
            // All three channels must be below 0x50 (80), so coloured or light grey text does not
            // count. The inner loop stops at the first such pixel, as one is enough to mark the
            // row.
            dark = c.red() < 0x50 && c.green() < 0x50 && c.blue() < 0x50;
        }
        if (dark && !inLine) ++lines;
        inLine = dark;
    }
    return lines;
}

// Reads the model row by row, so the names come in the order shown. A search that narrows the
// model narrows this list too, which is how searchIgnoresCase sees its effect.
QStringList shownDestinations(const ServiceClosedList *list) {
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row) names << list->model()->callAt(row)->nomedest;
    return names;
}

// An offered article as the server lists them.
nlohmann::json offered(const std::string &codart, const std::string &descrizione, const std::string &prezzo) {
    // The price travels as text, such as "48.50", not as a JSON number.
    return {{"codart", codart}, {"descrizione", descrizione}, {"prezzo", prezzo}};
}

// An article as a call already holds it. The same code may be held once for each azione
// ("sostituzione" or "installazione"), and the quantity tests rely on those being separate
// entries. The description just repeats the code.
ArticoService held(const QString &codart, std::int64_t quantita, double prezzo, const QString &azione) {
    ArticoService a;
    a.codart = codart;
    a.descrizione = codart;
    a.quantita = quantita;
    a.prezzo = prezzo;
    a.azione = azione;
    return a;
}

}  // namespace

// Each case runs between init() and cleanup() on the shared fixture. A case scripts the answers it
// needs, then uses one of the open helpers, which signs the technician in, shows the screen and
// waits for its content. Scripting after the helper would be too late, as the first request has
// gone out by then. The checks then read the widgets, the call object that the screen works on,
// and the requests the demo API recorded.
class TestServiceHistory : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    // Points at the window the fixture opened and does not own it. It is null until
    // startAsTechnician() runs, so window() and api checks on the screen need that call first.
    AppWindow *win = nullptr;

    demoapi::DemoApi &api() { return fx.api(); }
    QWidget *window() { return win->window(); }

    template <typename Screen>
    Screen *openScreen(Screen *screen) {
        return win->show(screen);
    }

    // The session is stored before the window opens, so that the window starts with the technician
    // already signed in.
    void startAsTechnician() {
        fx.storeSession(kTechnician);
        win = &fx.openWindow();
    }

    // The spy is attached before the list is shown, so the signal cannot be missed. A timeout only
    // warns, because QVERIFY returns without a value and cannot be used in a function that returns
    // one; the caller's own checks then fail.
    ServiceClosedList *openClosedList() {
        startAsTechnician();
        auto *list = new ServiceClosedList(win->context());
        QSignalSpy loaded(list, &ServiceClosedList::loaded);
        win->show(list);
        if (!QTest::qWaitFor([&] { return loaded.count() > 0; }, 10000)) qWarning("the closed calls never arrived");
        return list;
    }

    // The screen reports its selections and its pictures apart, in no order this helper relies on:
    // it waits for three selectionsLoaded and at least one picturesLoaded. Acting on the form
    // sooner could meet choices that are still being filled in.
    DetailServiceClosed *openClosedDetail(ServiceCsPtr call) {
        startAsTechnician();
        auto *detail = new DetailServiceClosed(win->context(), std::move(call));
        QSignalSpy selections(detail, &DetailServiceClosed::selectionsLoaded);
        QSignalSpy pictures(detail, &DetailServiceClosed::picturesLoaded);
        win->show(detail);
        if (!QTest::qWaitFor([&] { return selections.count() >= 3 && pictures.count() > 0; }, 10000))
            qWarning("the closed call never settled");
        return detail;
    }

    // The kind is the azione given to the articles counted in this chooser. As with the other
    // helpers, the article list has to be scripted before this is called, if the test needs known
    // articles.
    ArticoServiceAll *openArticles(ServiceCsPtr call, const QString &kind) {
        startAsTechnician();
        auto *screen = new ArticoServiceAll(std::move(call), kind);
        QSignalSpy loaded(screen, &ArticoServiceAll::loaded);
        win->show(screen);
        if (!QTest::qWaitFor([&] { return loaded.count() > 0; }, 10000)) qWarning("the articles never arrived");
        return screen;
    }

    // A closed call of the demo as the server holds it.
    ServiceCsPtr closedCall(bool withPictures) {
        // The fetch below goes to the server without a window, so the session has to be in place
        // by itself first.
        fx.storeSession(kTechnician);
        // With withPictures true, a call with attachments has isEmpty() false, and false != true
        // selects it; with withPictures false, a call without attachments gives true != false and
        // is selected.
        for (const ServiceCsPtr &c : await(serivceModel::fetchClosedServices({})))
            if (c->urlallegati.isEmpty() != withPictures) return c;
        // Null when no call of the demo matches.
        return {};
    }

private slots:
    void initTestCase() { fx.startSuite(); }
    void init() { fx.startCase(); }
    // Qt Test runs this after a failed check too, since a failing QVERIFY or QCOMPARE just returns
    // from the test function. The pointer is cleared so that the next case cannot reach the window
    // of this one.
    void cleanup() {
        fx.endCase();
        win = nullptr;
    }
    void cleanupTestCase() { fx.endSuite(); }

    // The closed calls read last still open without an answer from the server, under the banner
    // with the time they were read; the answer of the server, when it comes, has no banner.
    void closedCallsReadWithoutAConnection() {
        // This first list has to finish loading while the server still answers: what it read is
        // what the second list falls back on.
        ServiceClosedList *online = openClosedList();
        QVERIFY(online->keptBanner()->isHidden());
        const int shown = online->model()->rowCount();
        QVERIFY(shown > 0);

        Config c = config();
        // Port 1 of the local machine, where a connection is expected to be refused. The address
        // changes only now, with the window open and the first list read.
        c.apiHost = QStringLiteral("127.0.0.1:1");
        setConfig(c);
        // A second list is made because the first already has its answer; the new one has to ask
        // for itself and fail.
        auto *offline = new ServiceClosedList(win->context());
        QSignalSpy loaded(offline, &ServiceClosedList::loaded);
        win->show(offline);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
        QCOMPARE(offline->bodyState(), QStringLiteral("list"));
        QCOMPARE(offline->model()->rowCount(), shown);
        QVERIFY(offline->keptBanner()->isVisible());
        // Checks the form of the sentence, not the moment: the date and time are those of the run.
        // The hour part accepts any two digits from 00 to 29.
        const QRegularExpression when(QStringLiteral(
            R"(^Senza connessione: assistenze lette il \d\d-\d\d-\d{4} alle [0-2]\d:[0-5]\d\.$)"));
        QVERIFY2(when.match(offline->keptBanner()->text()).hasMatch(), qPrintable(offline->keptBanner()->text()));
    }

    // With nothing kept for that choice, a failure on the way is still "errore".
    void closedCallsWithNothingKeptShowTheError() {
        // openClosedList() does not fit here, as the address must change after the window opens
        // and before the list is made. No list has loaded in this case, so there is nothing to
        // fall back on.
        startAsTechnician();
        Config c = config();
        c.apiHost = QStringLiteral("127.0.0.1:1");
        setConfig(c);
        auto *list = new ServiceClosedList(win->context());
        QSignalSpy loaded(list, &ServiceClosedList::loaded);
        win->show(list);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 20000);
        QCOMPARE(list->bodyState(), QStringLiteral("message"));
        QCOMPARE(list->messageLabel()->text(), QStringLiteral("errore"));
        QVERIFY(list->keptBanner()->isHidden());
    }

    // Every control of the closed calls' screens, content loaded, has a name a screen reader can
    // say.
    void everyControlIsNamed_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("closed calls") << "ServiceClosedList";
        QTest::newRow("closed call detail") << "DetailServiceClosed";
        QTest::newRow("technical data") << "TecnicalInfoService";
        QTest::newRow("article chooser") << "ArticoServiceAll";
    }
    void everyControlIsNamed() {
        QFETCH(QString, screen);
        // The row names are the screens' class names. The last branch serves
        // "TecnicalInfoService", which is opened through the navigator on top of a DetailService.
        if (screen == "ServiceClosedList") {
            openClosedList();
        } else if (screen == "DetailServiceClosed") {
            openClosedDetail(closedCall(false));
        } else if (screen == "ArticoServiceAll") {
            openArticles(callFrom(openCall(0, "A")), QStringLiteral("sostituzione"));
        } else {
            ServiceCsPtr call = callFrom(openCall(0, "A"));
            startAsTechnician();
            win->show(new DetailService(win->context(), call));
            win->nav()->open(new TecnicalInfoService(call));
            QTRY_TOP_IS(*win, screen);
        }
        // Waits until no request is under way, then lets the widgets handle what arrived, so that
        // controls made from late answers are checked too.
        fx.server().quiesce();
        QCoreApplication::processEvents();
        const QStringList unnamed = unnamedControls(window());
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("\n") + unnamed.join(QLatin1Char('\n'))));
    }

    // --- closed list ------------------------------------------------------------------------------

    void closingTimes_data() {
        QTest::addColumn<QString>("closed");
        QTest::addColumn<QString>("shown");
        // Two blanks stand between date and time. The hour is checked just after midnight, where a
        // shift by a time zone would also change the day, and with a "Z" that must not move 15:45.
        // Text that is no date gives the fallback 01-01-2000 00:00.
        QTest::newRow("after midnight") << "2024-02-02T00:15:00" << "02-02-2024  00:15";
        QTest::newRow("afternoon, written with Z") << "2023-10-06T15:45:00Z" << "06-10-2023  15:45";
        QTest::newRow("unreadable") << "ieri" << "01-01-2000  00:00";
    }
    void closingTimes() {
        QFETCH(QString, closed);
        QFETCH(QString, shown);
        // The date goes in as JSON text, so the case covers the reading of the call as well as the
        // formatting.
        nlohmann::json j = openCall(0, "C");
        j["datachia_chiusura"] = closed.toStdString();
        const ServiceCsPtr call = callFrom(j);
        // A date written with "Z" shows the time as written, as every date of the application.
        QCOMPARE(serviceOpenList::closingText(call->datachia_chiusura), shown);
    }

    void yearsAreSentInTheOrderTicked_data() {
        QTest::addColumn<QList<int>>("toggled");  // offsets from this year, in click order
        QTest::addColumn<QString>("query");  // "" : no "years" at all
        const int y = testsupport::demoToday().year();
        // The list starts with this year ticked. Clicking offsets 3 and 1 adds y - 3 and then y -
        // 1 behind it, so the query follows the clicks and is not sorted.
        QTest::newRow("two more years") << QList<int>{3, 1}
                                        << QStringLiteral("years=%1&years=%2&years=%3").arg(y).arg(y - 3).arg(y - 1);
        // One click on this year unticks the sole choice, and the request goes out with no query
        // at all.
        QTest::newRow("none ticked") << QList<int>{0} << QString();
        // The first click removes this year, the second adds y - 2, and the third puts this year
        // back at the end: y - 2, then y.
        QTest::newRow("this year ticked again last") << QList<int>{0, 2, 0}
                                                     << QStringLiteral("years=%1&years=%2").arg(y - 2).arg(y);
    }
    void yearsAreSentInTheOrderTicked() {
        QFETCH(QList<int>, toggled);
        QFETCH(QString, query);
        ServiceClosedList *list = openClosedList();
        const int year = testsupport::demoToday().year();
        QCOMPARE(list->offeredYears(), (QList<int>{year, year - 1, year - 2, year - 3, year - 4}));
        QCOMPARE(list->chosenYears(), QList<int>{year});
        // Drops the request of the first load, so that the single one counted below is the one the
        // dialog caused.
        api().clearRequests();
        click(list->filterButton());
        TickDialog *dialog = nullptr;
        // The assignment inside the condition is run again at every try, so dialog is set as soon
        // as the overlay is visible. The inner parentheses keep it one expression for the macro.
        QTRY_VERIFY((dialog = visibleOverlay<TickDialog>(window(), "TickDialog")));
        // Layout requests still waiting in the queue are handled now, so the check boxes are in
        // their final places before they are clicked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (int offset : toggled) click(dialog->findChild<QCheckBox *>(QStringLiteral("year%1").arg(year - offset)));
        // Made after the ticks and before the dialog closes: exactly one load must follow, however
        // many years were clicked.
        QSignalSpy loaded(list, &ServiceClosedList::loaded);
        click(dialog->closeButton());
        QTRY_COMPARE(snackText(window()), QStringLiteral("Caricamento in corso. Attendere"));
        QCOMPARE(visibleSnackBar(window())->durationMs(), 3000);
        QTRY_COMPARE(loaded.count(), 1);
        const auto sent = api().requestsTo("GET", kClosedPath);
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(QString::fromStdString(sent[0].rawQuery()), query);
    }

    // The years come from the calendar when the list is made: the last minute of a year offers
    // that year and asks for it, the first minute of the next one the new year, even while the
    // demo's data (and so what the server answers) is of another day.
    void yearsFollowTheCalendar_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("year");
        QTest::newRow("31 December, 23:59") << QDateTime(QDate(2030, 12, 31), QTime(23, 59, 59, 999)) << 2030;
        QTest::newRow("1 January, 00:00") << QDateTime(QDate(2031, 1, 1), QTime(0, 0)) << 2031;
        QTest::newRow("29 February") << QDateTime(QDate(2028, 2, 29), QTime(23, 59, 30)) << 2028;
    }
    void yearsFollowTheCalendar() {
        QFETCH(QDateTime, now);
        QFETCH(int, year);
        // The clock is set before the list is made, because the list takes its years at that
        // moment.
        fx.server().setNow(now);
        ServiceClosedList *list = openClosedList();
        QCOMPARE(list->offeredYears(), (QList<int>{year, year - 1, year - 2, year - 3, year - 4}));
        QCOMPARE(list->chosenYears(), QList<int>{year});
        const auto sent = api().requestsTo("GET", kClosedPath);
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(QString::fromStdString(sent[0].rawQuery()), QStringLiteral("years=%1").arg(year));

        // The clock passing midnight does not change a list already open: its years are those of
        // the day it was made on, and the filter offers them.
        fx.server().setNow(now.addSecs(60));
        click(list->filterButton());
        TickDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleOverlay<TickDialog>(window(), "TickDialog")));
        for (int i = 0; i < 5; ++i) {
            const QCheckBox *tick = dialog->findChild<QCheckBox *>(QStringLiteral("year%1").arg(year - i));
            QVERIFY2(tick, qPrintable(QStringLiteral("no tick for %1").arg(year - i)));
            // Only the newest year, i == 0, is ticked when the dialog opens on an untouched list.
            QCOMPARE(tick->isChecked(), i == 0);
        }
        // A dialog that read the clock again would offer 2031 in the first row, where the list was
        // made in 2030.
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("year%1").arg(year + 1)));
    }

    void dismissingTheFilterAsksNothing() {
        ServiceClosedList *list = openClosedList();
        // The opening of the list has already sent one request to this path, which would otherwise
        // spoil the check for none at the end.
        api().clearRequests();
        click(list->filterButton());
        TickDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleOverlay<TickDialog>(window(), "TickDialog")));
        clickOutside(dialog);
        QTRY_VERIFY(!visibleOverlay<TickDialog>(window(), "TickDialog"));
        // A request the closing had started would be on record once nothing is under way.
        fx.server().quiesce();
        QVERIFY(api().requestsTo("GET", kClosedPath).empty());
    }

    void searchIgnoresCase() {
        nlohmann::json calls = nlohmann::json::array();
        for (const char *name : {"Bar Centrale", "Zanzibar", "Hotel Ravaldino"}) {
            // The size of the array so far serves as the call's number, giving 0, 1 and 2, so the
            // three calls are made apart from one another.
            nlohmann::json c = openCall(int(calls.size()), "C");
            c["nomedest"] = name;
            calls.push_back(c);
        }
        api().script("GET", kClosedPath, demoapi::Scripted{200, kJson, calls.dump()});
        ServiceClosedList *list = openClosedList();
        QCOMPARE(shownDestinations(list).size(), 3);
        api().clearRequests();
        QTest::keyClicks(list->searchField(), QStringLiteral("BAR"));
        // "BAR" matches the start of "Bar Centrale" and the end of "Zanzibar", in spite of the
        // case, and does not occur in "Hotel Ravaldino". The matches keep the order of the server.
        QCOMPARE(shownDestinations(list), (QStringList{"Bar Centrale", "Zanzibar"}));
        // The search asks the server nothing.
        QVERIFY(api().requestsTo("GET", kClosedPath).empty());
        // Emptying the field brings back the calls that the search had hidden, without a new load.
        list->searchField()->clear();
        QCOMPARE(shownDestinations(list).size(), 3);
    }

    // Closed calls' cards, with their date and technician lines, paint inside their rows with
    // long texts, at either window width.
    void closedCardsStayInTheirCells_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200 wide") << QSize(1200, 800);
        QTest::newRow("800 wide") << QSize(800, 600);
    }
    void closedCardsStayInTheirCells() {
        QFETCH(QSize, size);
        nlohmann::json calls = nlohmann::json::array();
        for (int n = 0; n < 8; ++n) {
            nlohmann::json c = longCall(n, "C");
            c["datachia_chiusura"] = "2024-03-05T23:59:00";
            calls.push_back(c);
        }
        api().script("GET", kClosedPath, demoapi::Scripted{200, kJson, calls.dump()});
        ServiceClosedList *list = openClosedList();
        window()->setFixedSize(size);
        // The resize reaches the list through the layout. Measuring before the list has its new
        // width would check cells of the old one.
        QTRY_COMPARE(list->width(), size.width());
        QCOMPARE(list->model()->rowCount(), 8);
        // The check covers the cells in view, so it is made at the top and once more after
        // scrolling to the end, and the faults of both are joined.
        QStringList faults = paintedOutsideVisibleCells(list->list());
        list->list()->scrollToBottom();
        faults << paintedOutsideVisibleCells(list->list());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A closed card has room for all its lines: the subject gets the three it may take.
    void closedCardShowsThreeLinesOfSubject() {
        nlohmann::json c = openCall(0, "C");
        c["nomedest"] = "BAR CENTRALE";
        c["citta"] = "CESENA";  // no accent: an accent above a line would count as a line of its own
        // Five blocks of 40 capitals with blanks between them make 204 characters, enough for the
        // subject to fill its three lines. With a shorter subject the count below would fall short
        // of 8.
        c["oggetto"] = std::string(40, 'M') + " " + std::string(40, 'W') + " " + std::string(40, 'H') + " " +
                       std::string(40, 'N') + " " + std::string(40, 'E');
        c["datachia_chiusura"] = "2024-03-05T10:00:00";
        api().script("GET", kClosedPath, demoapi::Scripted{200, kJson, nlohmann::json::array({c}).dump()});
        ServiceClosedList *list = openClosedList();
        QCOMPARE(list->model()->rowCount(), 1);
        // The picture is cut to the rectangle of row 0, so nothing painted elsewhere in the
        // viewport adds to the count.
        const QRect cell = list->list()->visualRect(list->model()->index(0, 0));
        const QImage card = list->list()->viewport()->grab(cell).toImage();
        // Destination, two of address, three of subject, date, technician.
        QCOMPARE(darkLines(card), 8);
    }

    void closedListStates_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        // A refusal and an empty list give the same sentence; a body that cannot be read as JSON
        // gives "errore" even with status 200.
        QTest::newRow("refused") << 500 << "{}" << "Non sono presenti assistenze";
        QTest::newRow("not json") << 200 << "<html>" << "errore";
        QTest::newRow("empty") << 200 << "[]" << "Non sono presenti assistenze";
    }
    void closedListStates() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        // The headers are those of JSON in all three rows, so "<html>" fails by its content and
        // not by its declared type.
        api().script("GET", kClosedPath, demoapi::Scripted{status, kJson, body.toStdString()});
        ServiceClosedList *list = openClosedList();
        QCOMPARE(list->bodyState(), QStringLiteral("message"));
        QCOMPARE(list->messageLabel()->text(), message);
    }

    void cardOpensTheClosedDetail() {
        ServiceClosedList *list = openClosedList();
        QVERIFY(list->model()->rowCount() > 0);
        const QRect first = list->list()->visualRect(list->model()->index(0, 0));
        // A row is the height of the card plus the gap between cards. If the two constants and the
        // delegate disagreed, clicks computed from the rows could land between cards.
        QCOMPARE(first.height(), serviceOpenList::ContainerList::kClosedHeight + serviceOpenList::ContainerList::kGap);
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, first.center());
        QTRY_TOP_IS(*win, "DetailServiceClosed");
        // Compares the pointers: the detail works on the very call object the list holds, not on a
        // second one with equal values.
        QCOMPARE(static_cast<DetailServiceClosed *>(win->top())->call(), list->model()->callAt(0));
    }

    // --- closed detail ---------------------------------------------------------------------------

    void closedDetailStartsFromTheCall() {
        nlohmann::json j = openCall(0, "C");
        // The work is kept as one text with " # " between the items; the form splits it into two
        // choices, without the blanks around the sign.
        j["cucina"] = "Lavastoviglie # Dosatori";
        j["multi_tecnico"] = true;
        j["nostriprod"] = false;
        j["tempo_impiegato"] = 75;
        j["note"] = "Impianto funzionante";
        DetailServiceClosed *detail = openClosedDetail(callFrom(j));
        ServiceReportForm *form = detail->form();
        QCOMPARE(form->kitchenField()->choices(), (QStringList{"Lavastoviglie", "Dosatori"}));
        QVERIFY(form->roomsField()->choices().isEmpty());
        QVERIFY(form->multiTechnicianTick()->isChecked());
        QVERIFY(!form->ownProductsTick()->isChecked());
        QCOMPARE(form->minutesField()->text(), QStringLiteral("75"));
        QCOMPARE(form->customerNotes()->toPlainText(), QStringLiteral("Impianto funzionante"));
        // View mode: nothing but the selections can be changed.
        for (QWidget *w : std::initializer_list<QWidget *>{form->installButton(), form->multiTechnicianTick(),
                                                           detail->updateButton()})
            QVERIFY(!w->isEnabled());
        // The minutes field is checked for read-only and not for disabled, while the kitchen
        // selection stays enabled even in view mode.
        QVERIFY(form->minutesField()->isReadOnly());
        QVERIFY(form->kitchenField()->isEnabled());
        click(detail->editButton());
        QVERIFY(detail->editing());
        QVERIFY(detail->updateButton()->isEnabled());
        QVERIFY(!form->minutesField()->isReadOnly());
        // The same button turns editing off again, and the update button has to follow it both
        // ways.
        click(detail->editButton());
        QVERIFY(!detail->editing());
        QVERIFY(!detail->updateButton()->isEnabled());
    }

    void modificaKeepsTheMultiTechnicianWork_data() {
        QTest::addColumn<int>("status");  // 0: the demo's own
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("alert");
        QTest::newRow("saved") << 0 << "Service aggiornato." << "";
        // A row fills either the notice or the alert, and the empty one is not checked.
        QTest::newRow("refused") << 500 << "" << "Aggiornamento del service non riuscito.\nRiprovare.";
    }
    void modificaKeepsTheMultiTechnicianWork() {
        QFETCH(int, status);
        QFETCH(QString, notice);
        QFETCH(QString, alert);
        if (status) api().script("PUT", kSavePath, demoapi::Scripted{status, kJson, "{}"});
        // Taken from the demo and not made from JSON, so the row answered by the demo itself saves
        // a call that the server holds.
        ServiceCsPtr call = closedCall(false);
        QVERIFY(call);
        // These values are set on the object before the form is built from it. The test does not
        // touch them in the form, so the request must carry them back as they are.
        call->multiTecnico = true;
        call->nostriprod = false;
        // At least one piece of work has to be chosen: without it the update would stop at the
        // alert seen in modificaNeedsWorkAndTime and send nothing.
        call->cucina = QStringLiteral("Lavastoviglie");
        DetailServiceClosed *detail = openClosedDetail(call);
        click(detail->editButton());
        detail->form()->customerNotes()->setPlainText(QStringLiteral("Ricontrollato il dosatore"));
        QSignalSpy updated(detail, &DetailServiceClosed::updated);
        click(detail->updateButton());
        // The second click comes while the first save is still under way. It must add no request,
        // as the single PUT and the single updated signal show.
        click(detail->updateButton());
        // The signal comes after a refusal as well as after a save, since both rows wait for it.
        QTRY_VERIFY_WITH_TIMEOUT(updated.count() == 1, 10000);
        const auto sent = api().requestsTo("PUT", kSavePath);
        QCOMPARE(sent.size(), 1u);
        const auto body = nlohmann::json::parse(sent[0].body);
        // The save names this field "multitec", whereas a call is read with "multi_tecnico".
        QCOMPARE(body["multitec"].get<bool>(), true);
        QCOMPARE(body["nostriprod"].get<bool>(), false);
        QCOMPARE(body["note"].get<std::string>(), std::string("Ricontrollato il dosatore"));
        if (!notice.isEmpty()) QTRY_COMPARE(snackText(window()), notice);
        if (!alert.isEmpty()) QTRY_COMPARE(alertText(window()), alert);
        // Editing stays on after either outcome, so a refused correction keeps its text and can be
        // sent again.
        QVERIFY(detail->editing());
    }

    void modificaNeedsWorkAndTime() {
        nlohmann::json j = openCall(0, "C");
        // With the time given, the missing work is the one thing left to stop the update, and the
        // alert has to name it before anything is sent.
        j["tempo_impiegato"] = 30;
        DetailServiceClosed *detail = openClosedDetail(callFrom(j));
        click(detail->editButton());
        click(detail->updateButton());
        QTRY_COMPARE(alertText(window()), serviceReport::kChooseWork);
        QVERIFY(api().requestsTo("PUT", kSavePath).empty());
    }

    void pictures_data() {
        QTest::addColumn<bool>("withPictures");
        QTest::newRow("with pictures") << true;
        QTest::newRow("without") << false;
    }
    void pictures() {
        QFETCH(bool, withPictures);
        Config c = config();
        // The demo API serves the pictures itself, over HTTPS with its own CA.
        setConfig(c);
        ServiceCsPtr call = closedCall(withPictures);
        QVERIFY(call);
        DetailServiceClosed *detail = openClosedDetail(call);
        // The button stays usable without pictures; the property tells the two cases apart, and
        // the viewer then opens with none.
        QCOMPARE(detail->picturesButton()->property("hasPictures").toBool(), withPictures);
        click(detail->picturesButton());
        QTRY_TOP_IS(*win, "ViewPictureScreen");
        auto *screen = static_cast<ViewPictureScreen *>(win->top());
        QCOMPARE(screen->pictures().size(), withPictures ? 2 : 0);
        for (NetworkImage *picture : screen->pictures()) {
            QCOMPARE(picture->url().scheme(), QStringLiteral("https"));
            // The call keeps paths such as "service/...", and the address puts "/media/" in front
            // of them.
            QVERIFY(picture->url().path().startsWith(QStringLiteral("/media/service/")));
            QTRY_COMPARE_WITH_TIMEOUT(picture->state(), ImageLoader::State::Ready, 10000);
        }
    }

    // A picture is shown whole, fitted to the screen: a portrait photo keeps its top and bottom.
    void picturesShowWhole() {
        // A portrait of 300 by 600 with a red band in rows 0 to 39 and a blue one in rows 560 to
        // 599. If the picture were cropped to a centred square, rows 150 to 449 would remain and
        // both bands would be lost.
        QImage portrait(300, 600, QImage::Format_RGB32);
        portrait.fill(Qt::white);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 300; ++x) {
                portrait.setPixelColor(x, y, Qt::red);
                portrait.setPixelColor(x, 599 - y, Qt::blue);
            }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        portrait.save(&buffer, "PNG");
        // PNG loses no colour, so the bands arrive as they were painted. This path is the one the
        // viewer asks for once "/media/" precedes the path given to the call below.
        api().script("GET", "/media/service/31000/verticale.png",
                     demoapi::Scripted{200, {{"Content-Type", "image/png"}}, png.toStdString()});
        ServiceCsPtr call = callFrom(openCall(0, "C"));
        call->urlallegati = {QStringLiteral("service/31000/verticale.png")};
        startAsTechnician();
        auto *screen = win->show(new ViewPictureScreen(call));
        QCOMPARE(screen->pictures().size(), 1);
        NetworkImage *picture = screen->pictures().first();
        QTRY_COMPARE_WITH_TIMEOUT(picture->state(), ImageLoader::State::Ready, 10000);
        const QImage shown = picture->grab().toImage();
        int red = 0;
        int blue = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor p = shown.pixelColor(x, y);
                // Scaling may blend the edge of a band with the white beside it, so clear red and
                // blue are counted with some tolerance and not by exact colour.
                if (p.red() > 200 && p.green() < 60 && p.blue() < 60) ++red;
                if (p.blue() > 200 && p.red() < 60 && p.green() < 60) ++blue;
            }
        QVERIFY2(red > 0 && blue > 0, qPrintable(QStringLiteral("red %1, blue %2").arg(red).arg(blue)));
        // Whole on screen, not taller than what the screen shows.
        QVERIFY(picture->height() <= screen->height());
    }

    void pictureAddressesKeepTheirText() {
        // Unescaped, "#" would start the fragment and "?" the query, leaving a path that ends at
        // "foto 1". The whole name must stay in the path.
        const QUrl url = serivceModel::pictureUrl(QStringLiteral("service/24010/foto 1#a?.jpg"));
        QCOMPARE(url.path(), QStringLiteral("/media/service/24010/foto 1#a?.jpg"));
        QVERIFY(url.query().isEmpty());
        QVERIFY(url.fragment().isEmpty());
        QCOMPARE(url.host(), QUrl(QStringLiteral("https://") + config().apiHost).host());
    }

    // --- technical readings ------------------------------------------------------------------------

    void technicalReadings_data() {
        QTest::addColumn<bool>("probric");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<bool>("saved");
        // saved equals probric unless the tick is cleared by hand, so saving the other readings
        // must not drop a flag that was already there.
        QTest::newRow("flag kept") << true << false << true;
        QTest::newRow("flag cleared on purpose") << true << true << false;
        QTest::newRow("no flag") << false << false << false;
    }
    void technicalReadings() {
        QFETCH(bool, probric);
        QFETCH(bool, untick);
        QFETCH(bool, saved);
        nlohmann::json j = openCall(0, "A");
        j["probric"] = probric;
        j["matricole"] = "LV-2291";
        ServiceCsPtr call = callFrom(j);
        startAsTechnician();
        // The detail is opened first so that the readings have a screen to return to when they
        // close.
        win->show(new DetailService(win->context(), call));
        auto *screen = new TecnicalInfoService(call);
        QSignalSpy popped(win->nav(), &Navigator::popped);
        win->nav()->open(screen);
        QTRY_TOP_IS(*win, "TecnicalInfoService");
        QCOMPARE(screen->recurringTick()->isChecked(), probric);
        QCOMPARE(screen->field(QStringLiteral("matricole"))->toPlainText(), QStringLiteral("LV-2291"));
        if (untick) click(screen->recurringTick());
        // An emptied field has to clear the value of the call; keeping the old "LV-2291" would
        // make it impossible to remove a reading.
        screen->field(QStringLiteral("matricole"))->clear();
        screen->field(QStringLiteral("duracqua"))->setPlainText(QStringLiteral("12 °f"));
        click(screen->saveButton());
        QTRY_COMPARE(popped.count(), 1);
        // The second argument of popped is the result the screen closed with: true after a save,
        // and invalid when it is left by the keyboard.
        QCOMPARE(popped[0][1].value<QVariant>().toBool(), true);
        QCOMPARE(call->probric, saved);
        QCOMPARE(call->matricole, QString());
        QCOMPARE(call->duracqua, QStringLiteral("12 °f"));
        QTRY_TOP_IS(*win, "DetailService");
    }

    // Escape and the window's back keys leave "Dati tecnici" without keeping what was typed.
    void technicalReadingsLeftByTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Key and modifiers travel through the table as plain integers and are turned back into
        // Qt's types at the key click.
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Back key") << int(Qt::Key_Back) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    void technicalReadingsLeftByTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        nlohmann::json j = openCall(0, "A");
        j["matricole"] = "LV-2291";
        ServiceCsPtr call = callFrom(j);
        startAsTechnician();
        win->show(new DetailService(win->context(), call));
        auto *screen = new TecnicalInfoService(call);
        QSignalSpy popped(win->nav(), &Navigator::popped);
        win->nav()->open(screen);
        QTRY_TOP_IS(*win, "TecnicalInfoService");
        QPlainTextEdit *serial = screen->field(QStringLiteral("matricole"));
        // The editor must hold the focus, since the point is that the keys leave the screen even
        // while a text field receives them.
        serial->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), serial);
        // Changes the field so that there is something to lose: the call must still read "LV-2291"
        // afterwards.
        QTest::keyClicks(serial, QStringLiteral("-B"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_TOP_IS(*win, "DetailService");
        QCOMPARE(popped.count(), 1);
        QVERIFY(!popped[0][1].value<QVariant>().isValid());
        QCOMPARE(call->matricole, QStringLiteral("LV-2291"));
    }

    // --- articles ----------------------------------------------------------------------------------

    void quantityRules() {
        QList<ArticoService> articoli{held(QStringLiteral("RIC0031"), 1, 48.5, QStringLiteral("sostituzione"))};
        QList<ArticoService> offer;
        for (const char *code : {"RIC0031", "DOS0007"}) {
            ArticoService a;
            a.codart = QString::fromLatin1(code);
            a.prezzo = code[0] == 'R' ? 48.5 : 12;
            offer.append(a);
        }
        const QString kind = QStringLiteral("installazione");
        // Copies into the offer the quantities the call holds for this kind. RIC0031 is held once,
        // but for "sostituzione", so its offered row stays at 0.
        articoService::showCallQuantities(offer, articoli, kind);
        // Held only for the other kind: the offered one keeps its own quantity.
        QCOMPARE(offer[0].quantita, 0);
        // No entry has this code together with this kind, so a second one is added, and the entry
        // for "sostituzione" keeps its quantity of 1.
        articoService::increase(offer[0], articoli, kind);
        QCOMPARE(articoli.size(), 2);
        QCOMPARE(articoli[1].azione, kind);
        QCOMPARE(articoli[0].quantita, 1);
        // "-" at 0 changes only the kind.
        offer[1].azione = QStringLiteral("sostituzione");
        articoService::decrease(offer[1], articoli, kind);
        QCOMPARE(offer[1].azione, kind);
        QCOMPARE(offer[1].quantita, 0);
        QCOMPARE(articoli.size(), 2);
        // Both kinds count.
        QCOMPARE(articoService::total(articoli), 97.0);
        // Back to 0: gone from the call.
        articoService::decrease(offer[0], articoli, kind);
        QCOMPARE(articoli.size(), 1);
        QCOMPARE(articoli[0].azione, QStringLiteral("sostituzione"));
    }

    void articleChooser() {
        api().script("GET", kArticlesPath,
                     demoapi::Scripted{200, kJson,
                                       nlohmann::json::array({offered("RIC0031", "Pompa peristaltica 24V", "48.50"),
                                                              offered("DOS0007", "Dosatore brillantante", "1200.00")})
                                           .dump()});
        ServiceCsPtr call = callFrom(openCall(0, "A"));
        // Held for the other kind than the one the chooser is opened for, so it counts in the
        // total but not in the row's quantity.
        call->articoli = {held(QStringLiteral("RIC0031"), 1, 48.5, QStringLiteral("sostituzione"))};
        ArticoServiceAll *screen = openArticles(call, QStringLiteral("installazione"));
        QCOMPARE(screen->rows().size(), 2);
        QCOMPARE(screen->totalLabel()->text(), QStringLiteral("€48.50"));
        click(screen->rows()[1]->findChild<QToolButton *>(QStringLiteral("piu")));
        QCOMPARE(screen->rows()[1]->findChild<QLabel *>(QStringLiteral("quantita"))->text(), QStringLiteral("1"));
        // 48.50 for the article already held plus 1200.00 for the one just added, written with a
        // comma for the thousands.
        QCOMPARE(screen->totalLabel()->text(), QStringLiteral("€1,248.50"));
        QTest::keyClicks(screen->searchField(), QStringLiteral("POMPA"));
        QVERIFY(screen->rows()[0]->isVisible());
        // The search hides rows and does not remove them, so the indexes still point at the same
        // articles after it.
        QVERIFY(!screen->rows()[1]->isVisible());
        click(screen->rows()[0]->findChild<QToolButton *>(QStringLiteral("piu")));
        // The three entries are RIC0031 for "sostituzione", DOS0007 for "installazione" and now
        // RIC0031 for "installazione". The "-" that follows brings the last back to 0 and takes it
        // off the call.
        QCOMPARE(call->articoli.size(), 3);
        click(screen->rows()[0]->findChild<QToolButton *>(QStringLiteral("meno")));
        QCOMPARE(call->articoli.size(), 2);
        // "-" at 0: nothing is added.
        click(screen->rows()[0]->findChild<QToolButton *>(QStringLiteral("meno")));
        QCOMPARE(call->articoli.size(), 2);
        QCOMPARE(screen->totalLabel()->text(), QStringLiteral("€1,248.50"));
        // The quantities are the call's already: the cancel icon closes without handing the call
        // back, and says no more than that.
        QVERIFY(!screen->cancelButton()->accessibleName().contains(QStringLiteral("senza salvare")));
        QVERIFY(!screen->cancelButton()->toolTip().contains(QStringLiteral("senza salvare")));
    }

    void saveButtonFollowsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("size");
        // The two rows sit on either side of the limit: at 500 the button is 140 wide, from 501 it
        // is 130. The height does not change.
        QTest::newRow("500 wide") << 500 << QSize(140, 50);
        QTest::newRow("501 wide") << 501 << QSize(130, 50);
    }
    void saveButtonFollowsTheWidth() {
        QFETCH(int, width);
        QFETCH(QSize, size);
        ArticoServiceAll *screen = openArticles(callFrom(openCall(0, "A")), QStringLiteral("sostituzione"));
        // The width changes with the chooser already open, so the button has to follow a resize
        // and not just the width it was made at.
        window()->setFixedSize(width, 800);
        QTRY_COMPARE(screen->saveButton()->size(), size);
    }

    void articlesFromTheReport_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("Salva") << true;
        QTest::newRow("cancel") << false;
    }
    void articlesFromTheReport() {
        QFETCH(bool, save);
        ServiceCsPtr call = callFrom(openCall(0, "A"));
        startAsTechnician();
        auto *detail = win->show(new DetailService(win->context(), call));
        click(detail->installButton());
        QTRY_TOP_IS(*win, "ArticoServiceAll");
        auto *screen = static_cast<ArticoServiceAll *>(win->top());
        // The chooser comes to the top before its articles arrive, so the first row has to be
        // waited for.
        QTRY_VERIFY(!screen->rows().isEmpty());
        click(screen->rows()[0]->findChild<QToolButton *>(QStringLiteral("piu")));
        // The cast gives both arms of the choice the common type QWidget pointer, as the two
        // buttons may be of different classes.
        click(save ? static_cast<QWidget *>(screen->saveButton()) : screen->cancelButton());
        QTRY_TOP_IS(*win, "DetailService");
        // Changed as counted, whichever way the chooser closed.
        QCOMPARE(call->articoli.size(), 1);
        // The kind comes from the button pressed on the report: installButton() opens the chooser
        // for "installazione".
        QCOMPARE(call->articoli[0].azione, QStringLiteral("installazione"));
    }

    // --- home ---------------------------------------------------------------------------------------

    void homeTilesOpenTheirScreens_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("screen");
        QTest::newRow("closed") << "closedTile" << "ServiceClosedList";
        QTest::newRow("scan") << "scanTile" << "ScanService";
    }
    void homeTilesOpenTheirScreens() {
        QFETCH(QString, tile);
        QFETCH(QString, screen);
        startAsTechnician();
        auto *home = win->show(new ServiceHomeScreen(win->context()));
        // The tiles are found by object name, so renaming one in the home screen breaks the lookup
        // here.
        click(home->findChild<QPushButton *>(tile));
        QTRY_TOP_IS(*win, screen);
    }
};

// Qt Test calls the private slots in the order they are declared, pairing each with the slot of
// the same name ending in _data. The moc file is included below because the Q_OBJECT class is
// defined in this source and not in a header.
QTEST_MAIN(TestServiceHistory)
#include "tst_serviceHistory.moc"

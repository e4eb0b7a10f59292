// The two product detail screens against the demo API: texts and documents as the product has
// them, adding to the shared cart, the desktop save into the downloads folder with the bearer and
// the system opener, and the compact rows following a slow download of the background manager.
#include "GlobalWidgets/appbars.h"
#include "Models/anagraModel.h"
#include "Models/orderModel.h"
#include "Models/productModel.h"
#include "Models/values.h"
#include "Platform/downloads.h"
#include "Screens/3_Clients/Artico/ProductDetail.h"
#include "Screens/3_Clients/Artico/ProductDetailWindows.h"
#include "Screens/3_Clients/Artico/catalogueModels.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "Screens/3_Clients/Widgets/DownloadListItem.h"
#include "constants.h"
#include "main.h"
#include "screenfixture.h"

#include <QDateTime>
#include <QFileInfo>

#include <QDirIterator>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

using namespace screentesting;
using testsupport::await;

namespace {

// The account that init() stores the session for. compactStartTwiceQueuesOnce() issues its own
// tokens for the same one, so the refreshed session belongs to the same user as the one it
// replaces.
const QString kCustomer = QStringLiteral("cliente@fieldora.demo");
// The body scriptDocument() gives with status 200. compactRowsFollowSlowDownload() compares the
// saved file with it byte for byte, so a lost or doubled part of a resumed transfer shows as a
// difference.
const std::string kPdf = "%PDF-1.4\n% Fieldora test document\n%%EOF\n";

// A detergent as the catalogue sends it, with the documents asked for (file names the demo knows).
ProductPtr detergent(bool sds, bool tds, bool moca) {
    auto p = std::make_shared<Product>();
    p->codart = QStringLiteral("DET0012");
    p->name = QStringLiteral("Detergente pavimenti 5 kg");
    p->description = QStringLiteral("Detergente neutro per pavimenti");
    p->esistenza = 12;
    p->price = 12.5;
    // A document that was not asked for leaves both its file name and its link untouched, and the
    // screens then offer no control for it. With all three flags false the wide and the compact
    // screen show their "noDocuments" label instead.
    if (sds) {
        p->sds = QStringLiteral("SDS_DET0012.pdf");
        p->sdsUrl = productModel::documentLink("SDS", p->sds);
    }
    if (tds) {
        p->tds = QStringLiteral("TDS_DET0012.pdf");
        p->tdsUrl = productModel::documentLink("TDS", p->tds);
    }
    if (moca) {
        p->moca = QStringLiteral("MOCA_DET0012.pdf");
        p->mocaUrl = productModel::documentLink("MOCA", p->moca);
    }
    return p;
}

// The search covers the whole widget tree below the screen. A label that is not there gives a
// marker text and no null pointer, so the comparison in the case fails with the name of the
// missing label and the run goes on.
QString textOf(QWidget *screen, const QString &name) {
    auto *l = screen->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

// The control of this name the row shows now (replaced ones are hidden until they are deleted).
template <typename T>
T *shown(QWidget *in, const QString &name) {
    // isVisible() also needs every parent up to the window to be shown, so a row on a window that
    // is not on display yields null even though its controls exist. That is why the cases open the
    // screen before they look for a control.
    for (T *w : in->findChildren<T *>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// Clicks the button of this name the row shows now; false when it shows none.
bool clickShown(QWidget *row, const QString &name) {
    // The button is looked up afresh at each call. A row swaps its controls when the status of its
    // task changes, so a pointer kept from an earlier state can refer to a button that is hidden
    // and about to be deleted.
    QToolButton *button = shown<QToolButton>(row, name);
    if (!button) return false;
    click(button);
    return true;
}

// The text of the label of this name the row shows now.
QString shownText(QWidget *row, const QString &name) {
    const QLabel *label = shown<QLabel>(row, name);
    return label ? label->text() : QStringLiteral("<no %1 shown>").arg(name);
}

// Looks only at the folder itself, not at subfolders, and includes hidden files so that a leftover
// under a dotted name is listed too. The iterator promises no order, hence the sort before callers
// compare the list.
QStringList filesIn(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) out << QFileInfo(it.next()).fileName();
    out.sort();
    return out;
}

// A file that is missing or cannot be read gives an empty array, the same as an empty file.
// Callers therefore compare with content that is not empty, which fails in both situations.
QByteArray contentOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Qt Test calls the private slots: the two suite slots once per run, and init() and cleanup()
// around every case and every row of its _data slot. Each row therefore starts with its own stored
// session, downloads folder and window, and nothing a row leaves in the cart or on the stack is
// meant to reach the next one.
class TestProductDetail : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    // Borrowed from the fixture and null until the slots set them: the server once in
    // initTestCase(), the window anew in each init(). The fixture takes both down, so the cases
    // never delete them.
    testsupport::DemoServer *server = nullptr;
    AppWindow *win = nullptr;
    // Absolute file names in the cases are built from this folder. It is replaced in each init(),
    // so a path worked out in one row must not be kept for another.
    QString downloadsPath;

    demoapi::DemoApi &api() { return server->api(); }
    // Goes through the window at every call, so a case reads the cart of the app it is running in
    // and not one remembered from the case before.
    Order &cart() { return win->app()->cart(); }

    template <typename Screen>
    Screen *open(Screen *screen) {
        // Opening may finish later than the call, so the helper runs the event loop for up to 5
        // seconds until the screen is on top. QVERIFY cannot be used in a function that returns a
        // value, so a timeout only leaves a warning and the checks of the case fail afterwards.
        win->nav()->open(screen);
        if (!QTest::qWaitFor([&] { return win->top() == screen; }, 5000)) qWarning("screen not on top");
        return screen;
    }

    // held: the server keeps the answer until the case releases it (releaseStalls()).
    void scriptDocument(int status, bool held = false) {
        // Status 200 goes out as a PDF with kPdf as its body; any other status goes out as JSON
        // with a short detail text, so a client that saved an error body would leave a file the
        // cases can find. The script covers the path of all document types, since the type and
        // file name travel in the query.
        demoapi::Scripted s;
        s.status = status;
        s.headers = {{"Content-Type", status == 200 ? "application/pdf" : "application/json"}};
        s.body = status == 200 ? kPdf : std::string("{\"detail\":\"no\"}");
        s.hold = held;
        api().script("GET", "/app/download/", s);
    }

private slots:
    void initTestCase() {
        fx.startSuite();
        server = &fx.server();
    }
    void init() {
        // The session, the customer and the downloads folder are set before the window opens, so
        // what the app reads while starting is already there. A case that needs another store
        // content, such as no session or an expired token, changes it afterwards and before
        // opening its screen.
        fx.startCase();
        storeValidSession(*server, kCustomer);
        fx.storeCustomer(demoCustomer());
        downloadsPath = fx.useTemporaryDownloads(true);
        win = &fx.openWindow();
    }
    void cleanup() { fx.endCase(); }
    void cleanupTestCase() { fx.endSuite(); }

    // --- texts -------------------------------------------------------------------------------

    void texts_data() {
        // The rows fix two rules. Any stock above zero counts as available, and the price keeps at
        // least one decimal without being padded to two: 7 is written 7.0, while 12.5 stays 12.5.
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("esistenza");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("wideTitle");
        QTest::addColumn<QString>("availability");
        QTest::addColumn<QString>("priceText");
        QTest::newRow("in stock") << "Detergente" << 3.0 << 12.5 << "Detergente"
                                  << "Disponibile"
                                  << "Prezzo - €12.5";
        QTest::newRow("none in stock") << "Detergente" << 0.0 << 7.0 << "Detergente"
                                       << "Non disponibile"
                                       << "Prezzo - €7.0";
        // Half a unit must still read as available. Turning the stock into a whole number before
        // the comparison would make 0.5 into 0 and fail here.
        QTest::newRow("half in stock") << "Detergente" << 0.5 << 0.1 << "Detergente"
                                       << "Disponibile"
                                       << "Prezzo - €0.1";
        // A negative stock is treated like an empty one. The price of this row shows that both
        // decimals of 1000.25 are kept and that no thousands separator is put in.
        QTest::newRow("negative stock") << "Detergente" << -2.0 << 1000.25 << "Detergente"
                                        << "Non disponibile"
                                        << "Prezzo - €1000.25";
        // Only the wide layout trims the name, so the column holds the title expected there; for
        // the compact layout texts() compares with the untrimmed name.
        QTest::newRow("blanks around the name") << "  Detergente 5 kg  " << 1.0 << 3.0 << "Detergente 5 kg"
                                                << "Disponibile"
                                                << "Prezzo - €3.0";
    }
    void texts() {
        QFETCH(QString, name);
        QFETCH(double, esistenza);
        QFETCH(double, price);
        QFETCH(QString, wideTitle);
        QFETCH(QString, availability);
        QFETCH(QString, priceText);
        auto product = detergent(true, false, false);
        product->name = name;
        product->esistenza = esistenza;
        product->price = price;
        // Both layouts are checked against the same product within one row. The pop at the end of
        // the loop takes the first screen off before the second is opened.
        for (bool wide : {true, false}) {
            // The two screens are different classes, and the conditional operator needs one common
            // type, hence the casts to AppScreen.
            AppScreen *screen = wide ? static_cast<AppScreen *>(new ProductDetailWindows(win->context(), product))
                                     : static_cast<AppScreen *>(new ProductDetail(win->context(), product));
            open(screen);
            // The compact layout shows the name exactly as the server sent it.
            QCOMPARE(textOf(screen, QStringLiteral("name")), wide ? wideTitle : name);
            QCOMPARE(textOf(screen, QStringLiteral("availability")), availability);
            QCOMPARE(textOf(screen, QStringLiteral("price")), priceText);
            QCOMPARE(textOf(screen, QStringLiteral("code")), QStringLiteral("Cod. DET0012"));
            QCOMPARE(textOf(screen, QStringLiteral("description")), product->description);
            QCOMPARE(qobject_cast<QLabel *>(screen->appbar()->titleWidget())->text(), QStringLiteral("Dettaglio"));
            const QColor colour =
                screen->findChild<QLabel *>(QStringLiteral("availability"))->palette().color(QPalette::WindowText);
            // Comparing two truth values checks both directions at once: the label must be red at
            // a stock of 0 or -2 and must not be red at 0.5 or 3.
            QCOMPARE(colour == redLogo, esistenza <= 0);
            win->nav()->pop();
        }
    }

    // The catalogue's longest name keeps to three lines in both layouts and both window sizes:
    // it is set smaller until it fits them, and where even that is not enough the last line ends
    // in an ellipsis with the whole name as the tooltip. Nothing is cut off unannounced.
    void longNameKeepsToThreeLines_data() {
        // The last column says whether the entire name has to be visible. Only the wide layout at
        // 800 x 600 may shorten it; the other three combinations must fit every word into the
        // three lines.
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whole");
        QTest::newRow("wide, 1200 x 800") << true << QSize(1200, 800) << true;
        QTest::newRow("wide, 800 x 600") << true << QSize(800, 600) << false;
        QTest::newRow("compact, 1200 x 800") << false << QSize(1200, 800) << true;
        QTest::newRow("compact, 800 x 600") << false << QSize(800, 600) << true;
    }
    void longNameKeepsToThreeLines() {
        QFETCH(bool, wide);
        QFETCH(QSize, size);
        QFETCH(bool, whole);
        auto product = detergent(true, true, true);
        product->name = QStringLiteral(
            "Carrello professionale multiuso per la pulizia e la sanificazione di ambienti sanitari e alberghieri con "
            "due secchi da 25 l, strizzatore a rulli, portasacco da 120 l e coperchio");
        // The size is fixed before the screen is opened, so the layout and the choice of the font
        // size happen at the width under test and not at the one the window opened with.
        win->window()->setFixedSize(size);
        AppScreen *screen = wide ? static_cast<AppScreen *>(new ProductDetailWindows(win->context(), product))
                                 : static_cast<AppScreen *>(new ProductDetail(win->context(), product));
        open(screen);
        // Pending layout and resize events run here. Without them the height of the label could
        // still be the one from before the final layout.
        QCoreApplication::processEvents();
        auto *name = screen->findChild<QLabel *>(QStringLiteral("name"));
        QVERIFY(name);
        // text() must still return the full name even when the last line on display ends in an
        // ellipsis, so shortening is a matter of painting and not of changing the label's text.
        QCOMPARE(name->text(), product->name);
        // Measured in the label's own font, which may have been made smaller. With a line spacing
        // of 20 a height of 79 passes and 80 fails: three lines and some margin fit, a fourth line
        // does not.
        QVERIFY2(name->height() < 4 * name->fontMetrics().lineSpacing(),
                 qPrintable(QStringLiteral("%1 high at %2 a line").arg(name->height()).arg(name->fontMetrics().lineSpacing())));
        const QString clipped = clippedTextOf(name);
        if (whole) {
            QCOMPARE(clipped, QString());
        } else {
            QVERIFY(!clipped.isEmpty());
            QVERIFY(name->property("elidesOnPurpose").toBool());
            QCOMPARE(name->toolTip(), product->name);
        }
        // The whole screen is checked as well, because a long name that keeps to its own lines
        // could still push its neighbours out of place. The faults are joined into the failure
        // message.
        const QStringList faults = misplacedWidgets(screen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void documentControls_data() {
        // Two text columns are needed because the layouts name the same document differently: the
        // wide button for the third document says "Scheda MOCA" while the compact row says
        // "Dichiarazione MOCA". The order in each list counts, since the lists are compared as
        // they stand.
        QTest::addColumn<bool>("sds");
        QTest::addColumn<bool>("tds");
        QTest::addColumn<bool>("moca");
        QTest::addColumn<QStringList>("tooltips");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("all three") << true << true << true
                                   << QStringList{"Scheda di sicurezza", "Scheda tecnica", "Scheda MOCA"}
                                   << QStringList{"Scheda di sicurezza", "Scheda tecnica", "Dichiarazione MOCA"};
        QTest::newRow("technical only") << false << true << false << QStringList{"Scheda tecnica"}
                                        << QStringList{"Scheda tecnica"};
        QTest::newRow("safety and food contact")
            << true << false << true << QStringList{"Scheda di sicurezza", "Scheda MOCA"}
            << QStringList{"Scheda di sicurezza", "Dichiarazione MOCA"};
        QTest::newRow("none") << false << false << false << QStringList{} << QStringList{};
    }
    void documentControls() {
        QFETCH(bool, sds);
        QFETCH(bool, tds);
        QFETCH(bool, moca);
        QFETCH(QStringList, tooltips);
        QFETCH(QStringList, rows);
        auto product = detergent(sds, tds, moca);
        auto *wide = open(new ProductDetailWindows(win->context(), product));
        QStringList shownTips;
        for (QToolButton *b : wide->downloadButtons()) shownTips << b->toolTip();
        QCOMPARE(shownTips, tooltips);
        auto *none = wide->findChild<QLabel *>(QStringLiteral("noDocuments"));
        // The notice has to exist exactly when there are no buttons. Comparing the two conditions
        // catches a missing notice as well as one that is shown beside documents.
        QCOMPARE(none != nullptr, tooltips.isEmpty());
        if (none) QCOMPARE(none->text(), QStringLiteral("Non ci sono allegati disponibili"));

        // The compact screen is opened on top of the wide one, which stays on the stack. The
        // checks go through the returned pointers, so the screen below does not get in the way.
        auto *compact = open(new ProductDetail(win->context(), product));
        QStringList shownRows;
        for (DownloadListItem *r : compact->rows()) {
            shownRows << r->findChild<QLabel *>(QStringLiteral("name"))->text();
            // Every row starts as not downloaded, with its start button.
            QVERIFY(shown<QToolButton>(r, QStringLiteral("start")));
        }
        QCOMPARE(shownRows, rows);
        QCOMPARE(compact->findChild<QLabel *>(QStringLiteral("noDocuments")) != nullptr, rows.isEmpty());
    }

    // --- cart --------------------------------------------------------------------------------

    void addToCartUpdatesCartAndListFooter() {
        // The spy is connected before the list is opened, so a load that finishes quickly is still
        // counted. This is also why the list is pushed directly and not through the open() helper.
        auto *list = new AllArticoScreen(win->context());
        QSignalSpy loaded(list, &AllArticoScreen::loaded);
        win->nav()->open(list);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() >= 1, 10000);
        QVERIFY(list->model()->rowCount() > 0);
        ProductPtr product;
        // Takes the first article that is not blocked, because a blocked one has a disabled button
        // and could not be added. The second loop condition ends the search as soon as one is
        // found.
        for (int r = 0; r < list->model()->rowCount() && !product; ++r)
            if (!list->model()->productAt(r)->bloccato) product = list->model()->productAt(r);
        QVERIFY(product);
        // A long press in the list opens the wide detail.
        emit list->openDetail(product);
        QTRY_TOP_IS(*win, "ProductDetailWindows");
        auto *detail = qobject_cast<ProductDetailWindows *>(win->top());
        QCOMPARE(detail->addButton()->text(), QStringLiteral("Aggiungi"));
        QVERIFY(detail->addButton()->isEnabled());
        click(detail->addButton());
        QTRY_COMPARE(alertText(win->window()), QStringLiteral("Prodotto inserito nel\ncarrello"));
        QCOMPARE(cart().lineCount(), 1);
        QCOMPARE(cart().productList->at(0)->codart, product->codart);
        QCOMPARE(cart().productList->at(0)->quantita, 1);
        QCOMPARE(detail->addButton()->text(), QStringLiteral("In carrello"));
        QVERIFY(!detail->addButton()->isEnabled());
        QVERIFY(detail->addButton()->styleSheet().contains(greyLogo.name()));
        // The notice is answered before the next click, so that the back button is pressed on a
        // window without an alert over it.
        visibleAlert(win->window())->finish(true);

        click(detail->appbar()->findChild<QToolButton *>(QStringLiteral("back")));
        QTRY_TOP_IS(*win, "AllArticoScreen");
        // The line has quantity 1, so the total in the list's footer is simply the price of the
        // article. It also shows that the list and the detail screen work on the same cart.
        QCOMPARE(list->totalLabel()->text(), values::euroCurrency(product->price));
        QVERIFY(list->proceedButton()->isEnabled());
    }

    void cartControlFollowsCartAndBlock_data() {
        // Every combination of layout and block has its own row, because both screens have to
        // follow the cart by the same rules.
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("wide") << false << false;
        QTest::newRow("wide blocked") << false << true;
        QTest::newRow("compact") << true << false;
        QTest::newRow("compact blocked") << true << true;
    }
    void cartControlFollowsCartAndBlock() {
        QFETCH(bool, compact);
        QFETCH(bool, blocked);
        auto product = detergent(false, false, false);
        product->bloccato = blocked;
        // Held as the common base class, so the rest of the case is the same whichever screen the
        // button came from.
        QAbstractButton *add = nullptr;
        if (compact)
            add = open(new ProductDetail(win->context(), product))->addButton();
        else
            add = open(new ProductDetailWindows(win->context(), product))->addButton();
        // Red while not in the cart; a blocked article cannot be pressed.
        QVERIFY(add->styleSheet().contains(redLogo.name()));
        QCOMPARE(add->isEnabled(), !blocked);
        click(add);
        QTest::qWait(0);  // whatever the click posted has run
        // In the blocked rows the click lands on a disabled button and must leave the cart empty;
        // in the others it adds exactly one line and raises the notice, which is then closed.
        QCOMPARE(cart().lineCount(), blocked ? 0 : 1);
        if (!blocked) {
            QTRY_VERIFY(visibleAlert(win->window()));
            visibleAlert(win->window())->finish(true);
        }
        // A cart line of the same code from elsewhere turns the control grey at once.
        auto other = std::make_shared<Product>(*product);
        // A separate copy with the same code, so the screen's own product is untouched and the
        // change can reach the button only through the cart. In the blocked rows this becomes the
        // first line of the cart; in the others the line from the click already exists.
        other->quantita = 3;
        cart().addProductQuantity(other);
        QVERIFY(add->styleSheet().contains(greyLogo.name()));
        QVERIFY(!add->isEnabled());
        // Removing it makes the control red again.
        other->quantita = 0;
        // The quantity handed over replaces the old one, so 0 takes the line out. Setting the
        // field alone tells the cart nothing; this call is what makes it report the change.
        cart().addProductQuantity(other);
        QVERIFY(add->styleSheet().contains(redLogo.name()));
        // Emptying the cart brings back the colour in all rows, but the button becomes usable
        // again only for an article that is not blocked.
        QCOMPARE(add->isEnabled(), !blocked);
    }

    void backClosesWithTrue_data() {
        QTest::addColumn<bool>("compact");
        QTest::newRow("wide") << false;
        QTest::newRow("compact") << true;
    }
    void backClosesWithTrue() {
        QFETCH(bool, compact);
        // Something to go back to: the last screen of the stack is never closed.
        win->show(new AppScreen);
        auto product = detergent(true, false, false);
        AppScreen *screen = compact ? static_cast<AppScreen *>(new ProductDetail(win->context(), product))
                                    : static_cast<AppScreen *>(new ProductDetailWindows(win->context(), product));
        // Empty until the screen has closed, which keeps "still open" apart from a screen that
        // closed with an empty or false value.
        std::optional<QVariant> result;
        // push() resumes its caller only when the screen is closed, so it is awaited in a
        // coroutine while the case goes on to click. The pointers are passed as parameters and not
        // captured, because parameters are copied into the coroutine's frame while captures would
        // live in the lambda object.
        auto pushing = [](Navigator *nav, QWidget *s, std::optional<QVariant> *out) -> QCoro::Task<void> {
            QVariant v = co_await nav->push(s);
            out->emplace(v);
        };
        auto running = pushing(win->nav(), screen, &result);
        QTRY_VERIFY(win->top() == screen);
        click(screen->appbar()->findChild<QToolButton *>(QStringLiteral("back")));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, QVariant(true));
    }

    // --- wide documents ----------------------------------------------------------------------

    void wideSavesWithBearerAndOpens() {
        auto &opener = installUrlOpener(true);
        const QString target = QDir(downloadsPath).absoluteFilePath(QStringLiteral("SDS_DET0012.pdf"));
        {
            // A file of the same name is put there first. The download has to replace its content,
            // and the later listing with a single PDF shows that no numbered copy was saved beside
            // it.
            QFile earlier(target);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier copy of the sheet");
        }
        auto *detail = open(new ProductDetailWindows(win->context(), detergent(true, true, false)));
        // Connected before the click, because the signal marks the end of the whole sequence:
        // request, saving and the attempt to open. Waiting for it lets the checks below run
        // without polling.
        QSignalSpy finished(detail, &ProductDetailWindows::downloadFinished);
        click(detail->findChild<QToolButton *>(QStringLiteral("download_sds")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(opener.launched, QList<QUrl>{QUrl::fromLocalFile(target)});
        QCOMPARE(snackText(win->window()), QStringLiteral("Download in corso.."));
        QCOMPARE(contentOf(target).left(5), QByteArray("%PDF-"));
        QVERIFY(!contentOf(target).contains("earlier copy"));
        QCOMPARE(filesIn(downloadsPath).filter(QStringLiteral(".pdf")), QStringList{QStringLiteral("SDS_DET0012.pdf")});
        const auto requests = api().requestsTo("GET", "/app/download/");
        QCOMPARE(requests.size(), size_t(1));
        // Read back from the store and compared with the header the server received, so the
        // request must have used the stored access token and not merely some bearer.
        const Token session = await(userModel::fetchTokenFromPref());
        QCOMPARE(requests[0].header("authorization").value_or(""), "Bearer " + session.access.toStdString());
        // The query is the one productModel::documentLink() put into the product's link, with the
        // type first and the file name second. The screen must send it unchanged.
        QCOMPARE(requests[0].rawQuery(), std::string("tipo=SDS&file=SDS_DET0012.pdf"));
    }

    void wideFailuresShowError_data() {
        // The second column chooses the opener and so also the kind of failure: with true the
        // transfer itself fails, with false the file arrives and only opening it fails.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("opens");
        QTest::newRow("404") << 404 << true;
        QTest::newRow("401") << 401 << true;
        QTest::newRow("saved but the system cannot open it") << 200 << false;
    }
    void wideFailuresShowError() {
        QFETCH(int, status);
        QFETCH(bool, opens);
        scriptDocument(status);
        // Answers no to both questions but records what launch() was asked. The case expects one
        // entry there, so the app has to try launching even though canLaunch() says it is not
        // possible.
        struct Refusing : UrlOpener {
            QList<QUrl> asked;
            bool canLaunch(const QUrl &) override { return false; }
            bool launch(const QUrl &u) override {
                asked << u;
                return false;
            }
        };
        Refusing *refusing = nullptr;
        RecordingUrlOpener *recording = nullptr;
        if (opens)
            recording = &installUrlOpener(true);
        else {
            auto r = std::make_unique<Refusing>();
            // The plain pointer is taken before the move, since the unique_ptr is empty
            // afterwards. From then on the platform owns the opener, and the case may only look at
            // it while it stays installed.
            refusing = r.get();
            platform().urlOpener = std::move(r);
        }
        // Created before the click so that the message about the failed launch is caught; lines
        // logged earlier would not be in it.
        LogCapture log;
        auto *detail = open(new ProductDetailWindows(win->context(), detergent(false, true, false)));
        QSignalSpy finished(detail, &ProductDetailWindows::downloadFinished);
        click(detail->findChild<QToolButton *>(QStringLiteral("download_tds")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        if (opens) {
            QCOMPARE(snackText(win->window()), QStringLiteral("Errore durante il download"));
        } else {
            // Saved is saved: the notice says where, and apart from that that nothing opened it.
            const QString saved = QDir::toNativeSeparators(QDir(downloadsPath).absoluteFilePath(QStringLiteral("TDS_DET0012.pdf")));
            QCOMPARE(snackText(win->window()),
                     QStringLiteral("File salvato in %1\nNessun programma disponibile per aprirlo.").arg(saved));
            QVERIFY(QFile::exists(saved));
        }
        if (opens) {
            QVERIFY(recording->launched.isEmpty());
            // After a refused transfer there must be nothing with this name in the folder, neither
            // an error body saved as a PDF nor a partial file.
            QCOMPARE(filesIn(downloadsPath).filter(QStringLiteral("TDS")), QStringList());
        } else {
            const QUrl file =
                QUrl::fromLocalFile(QDir(downloadsPath).absoluteFilePath(QStringLiteral("TDS_DET0012.pdf")));
            QCOMPARE(refusing->asked, QList<QUrl>{file});
            QVERIFY(log.lines().join('\n').contains(QStringLiteral("Could not launch ") + file.toString()));
        }
        // The screen stays usable: a second press asks again.
        click(detail->findChild<QToolButton *>(QStringLiteral("download_tds")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
        QCOMPARE(api().requestsTo("GET", "/app/download/").size(), size_t(2));
    }

    void wideWithoutSessionAsksNothing() {
        // Takes away the session that init() stored. The press must still end with
        // downloadFinished, or the screen would look busy for good, but no request goes out,
        // nothing is opened and no notice appears.
        server->resetStore();
        auto &opener = installUrlOpener(true);
        auto *detail = open(new ProductDetailWindows(win->context(), detergent(true, false, false)));
        QSignalSpy finished(detail, &ProductDetailWindows::downloadFinished);
        click(detail->findChild<QToolButton *>(QStringLiteral("download_sds")));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(api().requestsTo("GET", "/app/download/").size(), size_t(0));
        QVERIFY(opener.launched.isEmpty());
        QCOMPARE(snackText(win->window()), QString());
    }

    // --- compact rows ------------------------------------------------------------------------

    void compactRowsFollowSlowDownload() {
        auto &opener = installUrlOpener(true);
        // The answer is held back, which keeps the transfer in the running state for as long as
        // the checks on the pause button and the 0% text need.
        scriptDocument(200, true);
        LogCapture log;
        auto product = detergent(true, false, false);
        auto *detail = open(new ProductDetail(win->context(), product));
        QCOMPARE(detail->rows().size(), 1);
        QCOMPARE(detail->tasks().size(), 1);
        DownloadListItem *row = detail->rows()[0];
        // The pointer is shared with the screen, so the status and id read below are the live ones
        // that the manager's callbacks update. It also keeps the record readable after the screen
        // has been popped.
        const TaskPtr task = detail->tasks()[0];
        QCOMPARE(task->link, product->sdsUrl);
        QCOMPARE(task->status, DownloadTaskStatus::Undefined);
        QVERIFY(!task->taskId);
        QVERIFY(log.lines().contains(QStringLiteral("No tasks were retrieved from the database.")));
        // Tapping a row that has not been downloaded does nothing.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 30));
        QVERIFY(opener.launched.isEmpty());

        QVERIFY(clickShown(row, QStringLiteral("start")));
        QTRY_COMPARE_WITH_TIMEOUT(task->status, DownloadTaskStatus::Running, 10000);
        QVERIFY(task->taskId);
        QVERIFY(shown<QToolButton>(row, QStringLiteral("pause")));
        QCOMPARE(shownText(row, QStringLiteral("percent")), QStringLiteral("0%"));
        QVERIFY(row->findChild<QProgressBar *>(QStringLiteral("progress"))->isVisible());
        QVERIFY(log.lines().join('\n').contains(
            QStringLiteral("Callback on UI isolate: task (%1) is in status (2)").arg(*task->taskId)));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 30));
        QVERIFY(opener.launched.isEmpty());

        // A copy of the id, because resuming gives the task a new one and the shared record will
        // then no longer hold this value.
        const QString firstId = *task->taskId;
        // The server holds its answer: the pause comes while the transfer is under way.
        QTRY_COMPARE(api().requestsTo("GET", "/app/download/").size(), size_t(1));
        QVERIFY(clickShown(row, QStringLiteral("pause")));
        QTRY_COMPARE_WITH_TIMEOUT(task->status, DownloadTaskStatus::Paused, 10000);
        QVERIFY(shown<QToolButton>(row, QStringLiteral("resume")));
        QVERIFY(shown<QToolButton>(row, QStringLiteral("cancel")));
        // While the download is paused nothing may exist under the final name, so a user cannot
        // come across half a document.
        QVERIFY(!QFileInfo::exists(QDir(downloadsPath).filePath(QStringLiteral("SDS_DET0012.pdf"))));

        // The new answer is not held and has to be scripted before the press on resume, otherwise
        // the second request would wait like the first.
        scriptDocument(200);
        QVERIFY(clickShown(row, QStringLiteral("resume")));
        // Waiting for the new id first ties the Complete status that follows to the resumed
        // transfer and not to anything left from the paused one.
        QTRY_VERIFY_WITH_TIMEOUT(task->taskId && *task->taskId != firstId, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(task->status, DownloadTaskStatus::Complete, 10000);
        QCOMPARE(task->progress, 100);
        QCOMPARE(shownText(row, QStringLiteral("state")), QStringLiteral("Apri"));
        QVERIFY(shown<QToolButton>(row, QStringLiteral("delete")));
        // The bar is not removed from the finished row but only hidden, so it is looked up
        // directly and its visibility checked.
        QVERIFY(!row->findChild<QProgressBar *>(QStringLiteral("progress"))->isVisible());
        const QString saved = QDir(downloadsPath).absoluteFilePath(QStringLiteral("SDS_DET0012.pdf"));
        QCOMPARE(contentOf(saved), QByteArray::fromStdString(kPdf));
        // Every request, the resumed one too, carried a bearer.
        for (const auto &r : api().requestsTo("GET", "/app/download/"))
            QVERIFY(r.header("authorization").value_or("").rfind("Bearer ey", 0) == 0);

        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 30));
        QCOMPARE(opener.launched, QList<QUrl>{QUrl::fromLocalFile(saved)});

        // A later opening of the screen finds the finished download.
        win->nav()->pop();
        auto *again = open(new ProductDetail(win->context(), product));
        QCOMPARE(again->tasks().size(), 1);
        QCOMPARE(again->rows().size(), 1);
        QCOMPARE(again->tasks()[0]->status, DownloadTaskStatus::Complete);
        // The new screen has built its own task from what the manager stored. The same id shows
        // that it found the earlier download again and did not queue another.
        QCOMPARE(again->tasks()[0]->taskId, task->taskId);
        DownloadListItem *row2 = again->rows()[0];
        QVERIFY(shown<QToolButton>(row2, QStringLiteral("delete")));

        // Delete: the file goes and the row starts over.
        QVERIFY(clickShown(row2, QStringLiteral("delete")));
        QTRY_VERIFY(shown<QToolButton>(row2, QStringLiteral("start")));
        QVERIFY(!QFileInfo::exists(saved));
        QVERIFY(!again->tasks()[0]->taskId);
        // Deleting has to clear all three places: the file on disk, the id in the screen's task
        // and the manager's stored record. A record left behind would make the next opening offer
        // a file that is gone.
        QVERIFY(downloadManager().loadTasks().isEmpty());
    }

    // "Start" pressed twice while the token is being refreshed queues the document once.
    void compactStartTwiceQueuesOnce() {
        installUrlOpener(true);
        const std::string email = kCustomer.toStdString();
        // Both tokens are dated from this one moment: the expired one ended 60 seconds ago, the
        // fresh one is good for another 600, which outlasts the waits in the case.
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        // An expired access token: the press first waits for a refresh, which takes a moment.
        const nlohmann::ordered_json expired{{"access", api().issueAccessToken(email, now - 60)},
                                             {"refresh", api().issueRefreshToken(email)}};
        // Overwrites the session init() stored. It must be in place before the press, because the
        // press is what reads the token and finds that it has run out.
        server->memory().put(StoreKey::Token, QString::fromStdString(expired.dump()));
        const nlohmann::ordered_json fresh{{"access", api().issueAccessToken(email, now + 600)},
                                           {"refresh", api().issueRefreshToken(email)}};
        const demoapi::Scripted refreshed{
            .status = 200, .headers = {{"Content-Type", "application/json"}}, .body = fresh.dump()};
        // The same answer twice, once held and once not. The held one keeps the first refresh open
        // so that both presses fall into the wait.
        demoapi::Scripted held = refreshed;
        held.hold = true;
        api().script("POST", "/users/token/refresh/", held);
        scriptDocument(200);
        auto *detail = open(new ProductDetail(win->context(), detergent(true, false, false)));
        QCOMPARE(detail->rows().size(), 1);
        QCOMPARE(detail->tasks().size(), 1);
        DownloadListItem *row = detail->rows()[0];
        // Looked up once and pressed twice, so both clicks reach the same button even if the row
        // would already offer another control after the first.
        QToolButton *start = shown<QToolButton>(row, QStringLiteral("start"));
        QVERIFY(start);
        QTest::mouseClick(start, Qt::LeftButton);
        QTest::mouseClick(start, Qt::LeftButton);
        // Both presses came while the server held the refresh; a later refresh is answered at once.
        QTRY_VERIFY(!api().requestsTo("POST", "/users/token/refresh/").empty());
        api().script("POST", "/users/token/refresh/", refreshed);
        api().releaseStalls();
        QTRY_COMPARE_WITH_TIMEOUT(detail->tasks()[0]->status, DownloadTaskStatus::Complete, 10000);
        // The counts are taken only after the server has been allowed to come to rest. A second
        // download started by the second press might otherwise still be on its way when the first
        // reports Complete.
        server->quiesce();
        QCOMPARE(downloadManager().loadTasks().size(), 1);
        QCOMPARE(api().requestsTo("GET", "/app/download/").size(), size_t(1));
    }

    // A saved file is opened only when it is a document or a picture; anything that the system
    // would run is kept in the downloads folder and the notice says where it is.
    void onlyDocumentsAreOpened_data() {
        // The file name alone decides, since scriptDocument() serves the same PDF for every row.
        // The comparison ignores case, and a name without an extension is not opened.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("opened");
        QTest::newRow("pdf") << "SDS_DET0012.pdf" << true;
        QTest::newRow("PDF in capitals") << "SDS_DET0012.PDF" << true;
        QTest::newRow("word") << "SDS_DET0012.docx" << true;
        QTest::newRow("picture") << "SDS_DET0012.png" << true;
        QTest::newRow("exe") << "SDS_DET0012.exe" << false;
        QTest::newRow("bat") << "SDS_DET0012.bat" << false;
        QTest::newRow("cmd") << "SDS_DET0012.cmd" << false;
        QTest::newRow("lnk") << "SDS_DET0012.lnk" << false;
        QTest::newRow("js") << "SDS_DET0012.js" << false;
        QTest::newRow("desktop") << "SDS_DET0012.desktop" << false;
        QTest::newRow("sh") << "SDS_DET0012.sh" << false;
        // The last extension counts: this name ends in .exe, so the .pdf before it must not make
        // it pass as a document.
        QTest::newRow("pdf then exe") << "SDS_DET0012.pdf.exe" << false;
        QTest::newRow("no extension") << "SDS_DET0012" << false;
    }
    void onlyDocumentsAreOpened() {
        QFETCH(QString, fileName);
        QFETCH(bool, opened);
        auto &opener = installUrlOpener(true);
        scriptDocument(200);
        // The helper knows only its fixed file names, so the product starts without documents and
        // gets the name and link of the row. Both have to be set from the same name, because the
        // request carries the one in the link.
        auto product = detergent(false, false, false);
        product->sds = fileName;
        product->sdsUrl = productModel::documentLink("SDS", fileName);
        const QString target = QDir(downloadsPath).absoluteFilePath(fileName);

        // The desktop layout saves and opens at once.
        auto *wide = open(new ProductDetailWindows(win->context(), product));
        QSignalSpy finished(wide, &ProductDetailWindows::downloadFinished);
        click(wide->findChild<QToolButton *>(QStringLiteral("download_sds")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        // Checked for every row, because a file that will not be opened is still saved in full.
        QVERIFY(QFileInfo::exists(target));
        if (opened) {
            QCOMPARE(opener.launched, QList<QUrl>{QUrl::fromLocalFile(target)});
            QCOMPARE(snackText(win->window()), QStringLiteral("Download in corso.."));
        } else {
            QVERIFY(opener.launched.isEmpty());
            QVERIFY2(snackText(win->window()).contains(QDir::toNativeSeparators(target)),
                     qPrintable(snackText(win->window())));
        }

        // The compact layout's finished row: a tap opens it, or says where it is.
        QVERIFY(QFile::remove(target));
        opener.launched.clear();
        auto *compact = open(new ProductDetail(win->context(), product));
        QCOMPARE(compact->rows().size(), 1);
        QCOMPARE(compact->tasks().size(), 1);
        DownloadListItem *row = compact->rows()[0];
        QVERIFY(clickShown(row, QStringLiteral("start")));
        QTRY_COMPARE_WITH_TIMEOUT(compact->tasks()[0]->status, DownloadTaskStatus::Complete, 10000);
        QVERIFY(QFileInfo::exists(target));
        // Calls the handler for a tapped row directly, so the decision to open is tested apart
        // from where on the row a click lands.
        compact->tapTask(compact->tasks()[0]);
        if (opened) {
            QCOMPARE(opener.launched, QList<QUrl>{QUrl::fromLocalFile(target)});
        } else {
            QVERIFY(opener.launched.isEmpty());
            QVERIFY2(snackText(win->window()).contains(QDir::toNativeSeparators(target)),
                     qPrintable(snackText(win->window())));
            // The manager refuses as well when it is asked without the screen, so the rule does
            // not depend on the caller having checked the file name first.
            QVERIFY(!downloadManager().open(*compact->tasks()[0]->taskId));
            QVERIFY(opener.launched.isEmpty());
        }
    }

    void compactFailedDownloadShowsErrorAndWritesNothing() {
        auto &opener = installUrlOpener(true);
        // The refused answer carries a JSON body. It must turn the task to Failed and must not be
        // saved under the document's name.
        scriptDocument(404);
        auto *detail = open(new ProductDetail(win->context(), detergent(false, true, false)));
        QCOMPARE(detail->rows().size(), 1);
        QCOMPARE(detail->tasks().size(), 1);
        DownloadListItem *row = detail->rows()[0];
        QVERIFY(clickShown(row, QStringLiteral("start")));
        QTRY_COMPARE_WITH_TIMEOUT(detail->tasks()[0]->status, DownloadTaskStatus::Failed, 10000);
        QCOMPARE(shownText(row, QStringLiteral("state")), QStringLiteral("Errore"));
        QVERIFY(shown<QToolButton>(row, QStringLiteral("retry")));
        QCOMPARE(filesIn(downloadsPath).filter(QStringLiteral("pdf")), QStringList());
        // A failed row reacts to a tap with an error notice, unlike a row that has not been
        // started, which stays silent.
        detail->tapTask(detail->tasks()[0]);
        QCOMPARE(snackText(win->window()), QStringLiteral("Errore apertura file."));
        QVERIFY(opener.launched.isEmpty());

        // Scripted before the press on retry. The same row then has to go from Failed to Complete,
        // so a failure does not leave the task unusable.
        scriptDocument(200);
        QVERIFY(clickShown(row, QStringLiteral("retry")));
        QTRY_COMPARE_WITH_TIMEOUT(detail->tasks()[0]->status, DownloadTaskStatus::Complete, 10000);
        QVERIFY(QFileInfo::exists(QDir(downloadsPath).filePath(QStringLiteral("TDS_DET0012.pdf"))));
    }

    void compactSecondScreenTakesThePort() {
        auto product = detergent(true, false, false);
        auto *first = open(new ProductDetail(win->context(), product));
        // Both screens register under this one name for the callbacks of the download manager, so
        // the newer registration takes the place of the older.
        auto *firstPort = portRegistry::lookupPortByName(QString::fromLatin1(kDownloaderPortName));
        QVERIFY(firstPort);
        auto *second = open(new ProductDetail(win->context(), product));
        auto *secondPort = portRegistry::lookupPortByName(QString::fromLatin1(kDownloaderPortName));
        QVERIFY(secondPort && secondPort != firstPort);
        // Closing the older screen leaves the newer one's registration alone.
        delete first;
        // The older screen has just been destroyed while the newer one is open. Had it cleared the
        // name without checking whose port is registered, the newer screen would receive no more
        // progress.
        QCOMPARE(portRegistry::lookupPortByName(QString::fromLatin1(kDownloaderPortName)), secondPort);
        win->nav()->pop();
        // Polled, because a popped screen may be destroyed only after the event loop has run, and
        // the registration goes with it.
        QTRY_COMPARE(portRegistry::lookupPortByName(QString::fromLatin1(kDownloaderPortName)), nullptr);
        Q_UNUSED(second);
    }

    // --- the row on its own ------------------------------------------------------------------

    void rowShowsEveryState_data() {
        // All rows use a progress of 42, yet only the running and paused states may show it, as a
        // percentage and as a bar. The other states show a word, or nothing at all for a task that
        // was never started.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<QStringList>("tooltips");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bar");
        QTest::newRow("undefined") << int(DownloadTaskStatus::Undefined) << true << QStringList{"Start"} << "" << false;
        QTest::newRow("enqueued") << int(DownloadTaskStatus::Enqueued) << true << QStringList{} << "Attendi" << false;
        QTest::newRow("running") << int(DownloadTaskStatus::Running) << true << QStringList{"Pause"} << "42%" << true;
        QTest::newRow("paused with cancel")
            << int(DownloadTaskStatus::Paused) << true << QStringList{"Riprendi", "Annulla"} << "42%" << true;
        // Without a handler for cancelling, the paused row must leave the cancel button out and
        // not show one that does nothing.
        QTest::newRow("paused without cancel")
            << int(DownloadTaskStatus::Paused) << false << QStringList{"Riprendi"} << "42%" << true;
        QTest::newRow("complete") << int(DownloadTaskStatus::Complete) << true << QStringList{"Elimina"} << "Apri"
                                  << false;
        // The button of a canceled row carries the same tooltip as the cancel button of a paused
        // one but reports through the general action handler, which the expected calls further
        // down take into account.
        QTest::newRow("canceled") << int(DownloadTaskStatus::Canceled) << true << QStringList{"Annulla"} << "Annullato"
                                  << false;
        QTest::newRow("failed") << int(DownloadTaskStatus::Failed) << true << QStringList{"Aggiorna"} << "Errore"
                                << false;
    }
    void rowShowsEveryState() {
        QFETCH(int, status);
        QFETCH(bool, withCancel);
        QFETCH(QStringList, tooltips);
        QFETCH(QString, text);
        QFETCH(bool, bar);
        auto task = std::make_shared<TaskInfo>();
        task->name = QStringLiteral("Scheda tecnica");
        task->status = DownloadTaskStatus(status);
        task->progress = 42;
        QList<QString> calls;
        // Makes a handler that notes its own name. The list is captured by reference so that all
        // three handlers write to one sequence; the name is captured by value, because the
        // parameter is gone by the time the handler runs.
        auto record = [&calls](const QString &what) { return [&calls, what](const TaskPtr &) { calls << what; }; };
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        auto *row = new DownloadListItem(
            ItemHolder{task->name, task}, record("tap"), record("action"),
            withCancel ? DownloadListItem::Action(record("cancel")) : DownloadListItem::Action(), &holder);
        layout->addWidget(row);
        holder.show();
        // The row stands in a bare window without navigator or manager. It has to be on display
        // first, since the checks below rely on isVisible() and on mouse events reaching the
        // widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QCOMPARE(row->height(), 60);
        QStringList tips;
        QList<QToolButton *> buttons;
        for (QToolButton *b : row->findChildren<QToolButton *>())
            if (b->isVisible()) {
                tips << b->toolTip();
                buttons << b;
            }
        QCOMPARE(tips, tooltips);
        QString trailing;
        // The name label is left out, so what remains is the status text or the percentage. With
        // no such label visible the string stays empty, which is what the row for an undefined
        // task expects.
        for (QLabel *l : row->findChildren<QLabel *>())
            if (l->isVisible() && l->objectName() != QLatin1String("name")) trailing = l->text();
        QCOMPARE(trailing, text);
        QCOMPARE(row->findChild<QProgressBar *>(QStringLiteral("progress"))->isVisible(), bar);
        // The handlers only record and change no status, so the row does not rebuild itself
        // between clicks and the collected pointers stay valid throughout the loop.
        for (QToolButton *b : buttons) QTest::mouseClick(b, Qt::LeftButton);
        QStringList expected;
        // Only the cancel button of a paused row calls the cancel handler. Paused with cancel thus
        // gives "action" and then "cancel", while a canceled row gives "action" for its button
        // with the same tooltip.
        for (const QString &t : tooltips)
            expected << (t == QLatin1String("Annulla") && task->status == DownloadTaskStatus::Paused ? "cancel"
                                                                                                     : "action");
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 30));
        // A click on the row itself counts only for a finished task, so the complete row ends with
        // "action" and then "tap"; in every other state the click must add nothing.
        if (task->status == DownloadTaskStatus::Complete) expected << "tap";
        QCOMPARE(QStringList(calls), expected);
    }
};

// Supplies main() with a widget application and runs the slots. The class with Q_OBJECT is
// declared in a source file and not in a header, so its generated meta-object code has to be
// included after it.
QTEST_MAIN(TestProductDetail)
#include "tst_productDetail.moc"

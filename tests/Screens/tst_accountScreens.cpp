// The three account screens against the demo API: what they show, what saving sends (and what
// it leaves out), the superuser's way to the customer registry, and deleting the account.
#include "GlobalWidgets/navDrawer.h"
#include "Models/anagraModel.h"
#include "Screens/2_Admin/AccountScreen.h"
#include "Screens/2_Admin/AdminAccountScreenWindows.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/2_Admin/AnagraListScreen.h"
#include "Screens/3_Clients/Account/AccountScreenWindows.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "main.h"
#include "screenfixture.h"

#include <QScrollArea>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>

using namespace screentesting;
using testsupport::await;

namespace {

const QString kCustomer = QStringLiteral("cliente@fieldora.demo");
const QString kAdmin = QStringLiteral("admin@fieldora.demo");

enum class Kind { Customer, Admin, Plain };

Anagra storedCustomer() {
    Anagra a;
    a.conto = 1001;
    a.ragSoc = QStringLiteral("Bar Centrale Srl");
    a.email = QStringLiteral("ordini@barcentrale.example");
    a.indir = QStringLiteral("Piazza Aurelio Saffi 12");
    a.citta = QStringLiteral("Forlì");
    a.cap = QStringLiteral("47121");
    a.parIva = QStringLiteral("03921470406");
    a.telefono = QStringLiteral("0543 27 81 45");
    a.nomeAgente = QStringLiteral("Paolo Gardini");
    return a;
}

// A customer of the demo registry with the longest business name and address it holds.
Anagra longestCustomer() {
    Anagra a = storedCustomer();
    a.conto = 1903;
    a.ragSoc = QStringLiteral("Albergo Ristorante Bar Gelateria La Pergola sul Lungomare di Bellaria Igea Marina Snc "
                              "di Casadei Marco & C.");
    a.indir = QStringLiteral("Lungomare Grazia Deledda angolo Via Panzini, presso Stabilimento Balneare n. 117");
    a.citta = QStringLiteral("Bellaria-Igea Marina");
    return a;
}

std::string formField(const demoapi::RecordedRequest &r, const std::string &name) {
    for (const auto &[k, v] : r.formFields())
        if (k == name) return v;
    return "<missing>";
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class TestAccountScreens : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    testsupport::DemoServer *server = nullptr;
    AppWindow *win = nullptr;

    demoapi::DemoApi &api() { return server->api(); }
    QWidget *window() { return win->window(); }

    void signInAs(const QString &email) {
        storeValidSession(*server, email);
        win = &fx.openWindow();
        win->show(new ClientHomeScreenWindows(win->context()));
    }

    // Opens the screen on top and waits until its fields are filled and its body is drawn.
    AccountForm *open(Kind kind) {
        AccountForm *screen = nullptr;
        switch (kind) {
        case Kind::Customer: screen = new AccountScreenWindows; break;
        case Kind::Admin: screen = new AdminAccountScreenWindows; break;
        case Kind::Plain: screen = new AccountScreen; break;
        }
        QSignalSpy filled(screen, &AccountForm::filled);
        win->nav()->open(screen);
        if (!QTest::qWaitFor([&] { return filled.size() == 1 && !screen->loading(); }, 10000))
            qWarning("account screen not ready");
        return screen;
    }

    // Key by key, accented letters included (they travel as text with no key code).
    static void typeKeys(QWidget *w, const QString &text) {
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(w, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    void typeOver(AccountForm *screen, const QString &label, const QString &text) {
        QLineEdit *edit = screen->field(label)->edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        typeKeys(edit, text);
        QCOMPARE(edit->text(), text);
    }

    QPushButton *dialogButton(const QString &name) {
        Overlay *dialog = visibleOverlay(window(), QStringLiteral("DeleteAccountDialog"));
        return dialog ? dialog->findChild<QPushButton *>(name) : nullptr;
    }

private slots:
    void initTestCase() {
        fx.startSuite();
        server = &fx.server();
    }
    void init() {
        fx.startCase();
        QVERIFY(await(anagraModel::saveAnagraPrefs(storedCustomer())));
    }
    void cleanup() { fx.endCase(); }
    void cleanupTestCase() { fx.endSuite(); }

    // Every field and "Salva" lie inside the width the screen shows, at the designed window and on
    // an 800 x 600 screen, where the columns go one under the other; the screen scrolls down to
    // "Salva" and nothing is placed on anything else. A customer with the registry's longest name
    // and address keeps the form to the width too: the header wraps its texts whole, and a field
    // too short for its text offers all of it as its tooltip.
    void formFitsTheWindow_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("longRecord");
        for (const auto &[kind, name] : {std::pair{Kind::Customer, "customer"}, std::pair{Kind::Admin, "administrator"},
                                         std::pair{Kind::Plain, "drawer account"}}) {
            for (const bool longRecord : {false, true}) {
                const char *record = longRecord ? ", longest registry name" : "";
                QTest::addRow("%s, 1200 x 800%s", name, record) << kind << QSize(1200, 800) << longRecord;
                QTest::addRow("%s, 800 x 600%s", name, record) << kind << QSize(800, 600) << longRecord;
            }
        }
    }
    void formFitsTheWindow() {
        QFETCH(Kind, kind);
        QFETCH(QSize, size);
        QFETCH(bool, longRecord);
        const Anagra customer = longRecord ? longestCustomer() : storedCustomer();
        QVERIFY(await(anagraModel::saveAnagraPrefs(customer)));
        signInAs(kind == Kind::Customer ? kCustomer : kAdmin);
        window()->setFixedSize(size);
        AccountForm *screen = open(kind);
        QCoreApplication::processEvents();
        const QStringList faults = misplacedWidgets(screen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        auto *area = screen->findChild<QScrollArea *>(QStringLiteral("content"));
        QVERIFY(area);
        QVERIFY2(area->widget()->width() <= area->viewport()->width(),
                 qPrintable(QStringLiteral("content %1 wide in %2").arg(area->widget()->width()).arg(area->viewport()->width())));
        QCOMPARE(screen->businessLabel()->text(), customer.ragSoc.toUpper());
        for (QLabel *label : {screen->nameLabel(), screen->businessLabel()}) QCOMPARE(clippedTextOf(label), QString());
        for (const QString &label : {QStringLiteral("Ragione sociale"), QStringLiteral("Indirizzo")}) {
            QLineEdit *edit = screen->field(label)->edit();
            const bool cut = edit->fontMetrics().horizontalAdvance(edit->text()) > edit->width();
            QCOMPARE(edit->toolTip(), cut ? edit->text() : QString());
            // The field shows the text's beginning.
            QCOMPARE(edit->cursorPosition(), 0);
        }
        if (longRecord) QCOMPARE(screen->field(QStringLiteral("Ragione sociale"))->edit()->toolTip(), customer.ragSoc);
        area->ensureWidgetVisible(screen->saveButton(), 0, 0);
        const QRect save(screen->saveButton()->mapTo(area->viewport(), QPoint(0, 0)), screen->saveButton()->size());
        QVERIFY(area->viewport()->rect().contains(save));
    }

    void shows_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("vatLabel");
        QTest::addColumn<bool>("underlined");
        QTest::newRow("customer") << Kind::Customer << "Gestione Account"
                                  << "P. Iva/Cod. fiscale" << false;
        QTest::newRow("administrator") << Kind::Admin << "Gestione Account Admin"
                                       << "P. Iva/Cod. fiscale/COE" << true;
        QTest::newRow("drawer account") << Kind::Plain << "Gestione Account"
                                        << "P. Iva/Cod. fiscale" << true;
    }
    void shows() {
        QFETCH(Kind, kind);
        QFETCH(QString, title);
        QFETCH(QString, vatLabel);
        QFETCH(bool, underlined);
        signInAs(kCustomer);
        AccountForm *screen = open(kind);
        QVERIFY(screen);
        const QList<std::pair<QString, QString>> expected{{"Username", kCustomer},
                                                          {"Nome", "Giulia"},
                                                          {"Cognome", "Rinaldi"},
                                                          {"Ragione sociale", "Bar Centrale Srl"},
                                                          {vatLabel, "03921470406"},
                                                          {"Email", kCustomer},
                                                          {"Telefono", "0543 27 81 45"},
                                                          {"Indirizzo", "Piazza Aurelio Saffi 12"},
                                                          {"Città", "Forlì"},
                                                          {"CAP", "47121"},
                                                          {"Agente", "Paolo Gardini"}};
        const QStringList editable{"Nome", "Cognome", "Email", "Telefono"};
        for (const auto &[label, value] : expected) {
            AccountField *f = screen->field(label);
            QVERIFY2(f, qPrintable(label));
            QCOMPARE(f->edit()->text(), value);
            QCOMPARE(f->edit()->isEnabled(), editable.contains(label));
        }
        QCOMPARE(screen->nameLabel()->text(), QStringLiteral("Giulia Rinaldi"));
        QCOMPARE(screen->businessLabel()->text(), QStringLiteral("BAR CENTRALE SRL"));
        QCOMPARE(screen->businessLabel()->font().underline(), underlined);
        bool titled = false;
        for (QLabel *l : screen->findChildren<QLabel *>()) titled = titled || l->text() == title;
        QVERIFY(titled);
    }

    void saveSendsPersonalFieldsOnly_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("customer") << Kind::Customer;
        QTest::newRow("administrator") << Kind::Admin;
        QTest::newRow("drawer account") << Kind::Plain;
    }
    void saveSendsPersonalFieldsOnly() {
        QFETCH(Kind, kind);
        signInAs(kCustomer);
        AccountForm *screen = open(kind);
        QVERIFY(screen);
        typeOver(screen, QStringLiteral("Nome"), QStringLiteral("Anna Maria"));
        typeOver(screen, QStringLiteral("Cognome"), QStringLiteral("De Luca-Bà"));
        typeOver(screen, QStringLiteral("Email"), QStringLiteral("nuovo@altrove.example"));
        typeOver(screen, QStringLiteral("Telefono"), QStringLiteral("+39 333 1234567"));
        api().clearRequests();
        QSignalSpy saved(screen, &AccountForm::saved);
        click(screen->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 10000);
        QCOMPARE(saved.front().front().toBool(), true);
        QCOMPARE(snackText(window()), QStringLiteral("Aggiornamento effettuato"));
        QVERIFY(!visibleLoader(window()));

        const auto posts = api().requestsTo("POST", "/users/update-user-data/");
        QCOMPARE(posts.size(), size_t(1));
        QCOMPARE(formField(posts.front(), "first_name"), std::string("AnnaMaria"));
        QCOMPARE(formField(posts.front(), "last_name"), std::string("DeLucaB"));
        QCOMPARE(formField(posts.front(), "telephone"), std::string("+39 333 1234567"));
        // The address sent is the profile's own, never the edited text.
        QCOMPARE(formField(posts.front(), "email"), kCustomer.toStdString());

        // After the redraw and a refresh the typed address is still on screen; the server kept
        // the old one and took the new names.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        click(screen->refreshButton());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading(), 10000);
        QCOMPARE(screen->text(QStringLiteral("Email")), QStringLiteral("nuovo@altrove.example"));
        QCOMPARE(screen->nameLabel()->text(), QStringLiteral("AnnaMaria DeLucaB"));
        const User onServer = await(userModel::fetchUserdata());
        QCOMPARE(onServer.email, kCustomer);
        QCOMPARE(onServer.telephone, QStringLiteral("+39 333 1234567"));
    }

    // One press, one request: a double click on "Salva", or Tab and Space behind "Attendere...",
    // never sends the profile twice.
    void saveSendsOnceWhileItRuns() {
        signInAs(kCustomer);
        AccountForm *screen = open(Kind::Customer);
        QVERIFY(screen);
        QTRY_VERIFY(screen->saveButton()->isEnabled());
        api().script("POST", "/users/update-user-data/",
                     {.status = 200, .body = "{}", .hold = true});
        api().clearRequests();
        QSignalSpy saved(screen, &AccountForm::saved);
        screen->saveButton()->setFocus();
        QTest::keyClick(screen->saveButton(), Qt::Key_Space);
        QCOMPARE(messageOf(visibleLoader(window())), QStringLiteral("Attendere..."));
        // The second click of a double click lands on the button before the loader is painted.
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        for (int i = 0; i < 6; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClick(focus, i % 2 ? Qt::Key_Space : Qt::Key_Tab);
        }
        QVERIFY(!screen->saveButton()->hasFocus());
        QTRY_VERIFY(!api().requestsTo("POST", "/users/update-user-data/").empty());
        api().releaseStalls();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 10000);
        server->quiesce();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(api().requestsTo("POST", "/users/update-user-data/").size(), size_t(1));
    }

    // A paste too long for a field is refused whole with a notice, never cut: "Salva" would
    // otherwise send another name than the one pasted.
    void pasteTooLongIsRefused() {
        signInAs(kCustomer);
        AccountForm *screen = open(Kind::Customer);
        QVERIFY(screen);
        QLineEdit *edit = screen->field(QStringLiteral("Nome"))->edit();
        edit->setFocus();
        QGuiApplication::clipboard()->setText(QString(40000, QLatin1Char('n')));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("Giulia"));
        QCOMPARE(snackText(window()), QStringLiteral("Testo troppo lungo: al massimo 4096 caratteri."));
        const QString fits(4096, QLatin1Char('n'));
        QGuiApplication::clipboard()->setText(fits);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), fits);
    }

    void telephoneStartsWithTheCustomers() {
        // Saved untouched, the customer's telephone becomes the user's.
        signInAs(kCustomer);
        AccountForm *screen = open(Kind::Plain);
        QVERIFY(screen);
        QCOMPARE(screen->text(QStringLiteral("Telefono")), QStringLiteral("0543 27 81 45"));
        api().clearRequests();
        QSignalSpy saved(screen, &AccountForm::saved);
        click(screen->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 10000);
        const auto posts = api().requestsTo("POST", "/users/update-user-data/");
        QCOMPARE(posts.size(), size_t(1));
        QCOMPARE(formField(posts.front(), "telephone"), std::string("0543 27 81 45"));
        QCOMPARE(formField(posts.front(), "first_name"), std::string("Giulia"));
    }

    // Without a profile at opening nothing can be saved (it would send empty names), but what the
    // stored customer record holds is shown, and a notice says the profile could not be read; the
    // refresh that gets one fills the user's fields, takes the notice away and allows saving.
    void profileMissingAtOpening_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("vatLabel");
        QTest::newRow("customer") << Kind::Customer << "P. Iva/Cod. fiscale";
        QTest::newRow("administrator") << Kind::Admin << "P. Iva/Cod. fiscale/COE";
        QTest::newRow("drawer account") << Kind::Plain << "P. Iva/Cod. fiscale";
    }
    void profileMissingAtOpening() {
        QFETCH(Kind, kind);
        QFETCH(QString, vatLabel);
        signInAs(kCustomer);
        api().script("GET", "/users/get-user-data/",
                     {.status = 500, .headers = {{"Content-Type", "application/json"}}, .body = "{}"});
        AccountForm *screen = nullptr;
        switch (kind) {
        case Kind::Customer: screen = new AccountScreenWindows; break;
        case Kind::Admin: screen = new AdminAccountScreenWindows; break;
        case Kind::Plain: screen = new AccountScreen; break;
        }
        win->nav()->open(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading() && api().requestsTo("GET", "/users/get-user-data/").size() >= 2,
                                 10000);
        // Every answer the opening asked for has been handled.
        server->quiesce();
        QVERIFY(!screen->saveButton()->isEnabled());
        QCOMPARE(screen->noticeText(), QStringLiteral("Impossibile leggere il profilo. Aggiorna la pagina per riprovare."));
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("profileNotice"))->isVisible());
        for (const QString &label : {QStringLiteral("Username"), QStringLiteral("Nome"), QStringLiteral("Cognome"),
                                     QStringLiteral("Email")})
            QCOMPARE(screen->text(label), QString());
        const Anagra stored = storedCustomer();
        const QList<std::pair<QString, QString>> known{{"Ragione sociale", stored.ragSoc},
                                                       {vatLabel, stored.parIva},
                                                       {"Telefono", stored.telefono},
                                                       {"Indirizzo", stored.indir},
                                                       {"Città", stored.citta},
                                                       {"CAP", stored.cap},
                                                       {"Agente", stored.nomeAgente}};
        for (const auto &[label, value] : known) {
            if (screen->field(label)) QCOMPARE(screen->text(label), value);
        }
        QCOMPARE(screen->businessLabel()->text(), QStringLiteral("BAR CENTRALE SRL"));

        api().clearScripts();
        QSignalSpy filled(screen, &AccountForm::filled);
        click(screen->refreshButton());
        QTRY_COMPARE_WITH_TIMEOUT(filled.size(), 1, 10000);
        QVERIFY(screen->saveButton()->isEnabled());
        QCOMPARE(screen->noticeText(), QString());
        QCOMPARE(screen->text(QStringLiteral("Nome")), QStringLiteral("Giulia"));
        QCOMPARE(screen->text(QStringLiteral("Telefono")), QStringLiteral("0543 27 81 45"));
    }

    void failures() {
        signInAs(kCustomer);
        AccountForm *screen = open(Kind::Customer);
        QVERIFY(screen);
        typeOver(screen, QStringLiteral("Nome"), QStringLiteral("Giulia Anna"));

        // A refused save: no message, the typed text stays.
        api().script("POST", "/users/update-user-data/",
                     {.status = 400, .headers = {{"Content-Type", "application/json"}}, .body = "{}"});
        QSignalSpy saved(screen, &AccountForm::saved);
        click(screen->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 10000);
        QCOMPARE(saved.front().front().toBool(), false);
        QVERIFY(!visibleSnackBar(window()));
        QVERIFY(!visibleLoader(window()));
        QCOMPARE(screen->text(QStringLiteral("Nome")), QStringLiteral("Giulia Anna"));

        // An unreadable profile replaces the content with the error; the texts are kept for later.
        api().script("GET", "/users/get-user-data/",
                     {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = "{\"username\":5}"});
        click(screen->refreshButton());
        QTRY_COMPARE_WITH_TIMEOUT(screen->errorText(), QStringLiteral("Errore ricezione dati!"), 10000);
        api().clearScripts();
        click(screen->refreshButton());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->loading() && screen->errorText().isEmpty(), 10000);
        QCOMPARE(screen->text(QStringLiteral("Nome")), QStringLiteral("Giulia Anna"));
    }

    void changeCustomerOnlyForSuperuser_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("superuser");
        QTest::newRow("superuser") << kAdmin << true;
        QTest::newRow("customer") << kCustomer << false;
    }
    void changeCustomerOnlyForSuperuser() {
        QFETCH(QString, email);
        QFETCH(bool, superuser);
        signInAs(email);
        auto *screen = qobject_cast<AdminAccountScreenWindows *>(open(Kind::Admin));
        QVERIFY(screen);
        QCOMPARE(screen->changeCustomerButton()->isVisible(), superuser);
        if (!superuser) return;
        QCOMPARE(screen->changeCustomerButton()->text(), QStringLiteral("Cambia ragione sociale"));

        // The registry opens on top; once it closes the account screen draws itself again, still
        // showing the customer it read when it opened.
        click(screen->changeCustomerButton());
        QTRY_TOP_IS(*win, "AnagraListScreen");
        Anagra other = storedCustomer();
        other.conto = 1002;
        other.ragSoc = QStringLiteral("Trattoria Da Franco Snc");
        QVERIFY(await(anagraModel::saveAnagraPrefs(other)));
        QSignalSpy drawn(screen, &AccountForm::drawn);
        win->nav()->pop();
        QTRY_COMPARE(win->top(), static_cast<QWidget *>(screen));
        QTRY_VERIFY_WITH_TIMEOUT(drawn.size() >= 1, 10000);
        QCOMPARE(screen->businessLabel()->text(), QStringLiteral("BAR CENTRALE SRL"));
        QCOMPARE(screen->text(QStringLiteral("Ragione sociale")), QStringLiteral("Bar Centrale Srl"));
        // The next opening shows the new choice.
        auto *reopened = open(Kind::Admin);
        QCOMPARE(reopened->businessLabel()->text(), QStringLiteral("TRATTORIA DA FRANCO SNC"));
    }

    void adminWaysIn() {
        // The "Admin" tile leads to the administrator's account, the drawer's "Account" to the
        // screen that can delete the account.
        signInAs(kAdmin);
        auto *home = win->show(new AdminHomeScreen(win->context()));
        QVERIFY(home->accountTile()->isEnabled());
        click(home->accountTile());
        QTRY_TOP_IS(*win, "AdminAccountScreenWindows");
        win->nav()->pop();
        QTRY_TOP_IS(*win, "AdminHomeScreen");
        home->drawer()->openDrawer();
        click(home->drawer()->entry(QStringLiteral("Account")));
        QTRY_TOP_IS(*win, "AccountScreen");
    }

    void deleteAccount() {
        signInAs(kCustomer);
        auto *screen = qobject_cast<AccountScreen *>(open(Kind::Plain));
        QVERIFY(screen);

        // "chiudi" closes the dialog and deletes nothing.
        click(screen->deleteButton());
        QTRY_VERIFY(dialogButton(QStringLiteral("close")));
        Overlay *dialog = visibleOverlay(window(), QStringLiteral("DeleteAccountDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->card()->height(), 250);
        QVERIFY(dialog->findChild<QLineEdit *>()->placeholderText() == QStringLiteral("motivazione.."));
        click(dialogButton(QStringLiteral("close")));
        QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("DeleteAccountDialog")));
        QVERIFY(api().requestsTo("POST", "/users/delete-user-data/").empty());

        // A refused deletion keeps the dialog open and the session in place.
        api().script("POST", "/users/delete-user-data/",
                     {.status = 500, .headers = {{"Content-Type", "application/json"}}, .body = "{}"});
        click(screen->deleteButton());
        QTRY_VERIFY(dialogButton(QStringLiteral("confirm")));
        dialog = visibleOverlay(window(), QStringLiteral("DeleteAccountDialog"));
        typeKeys(dialog->findChild<QLineEdit *>(), QStringLiteral("chiudo l'attività"));
        click(dialogButton(QStringLiteral("confirm")));
        QTRY_COMPARE_WITH_TIMEOUT(api().requestsTo("POST", "/users/delete-user-data/").size(), size_t(1), 10000);
        // The refusal has been answered and handled.
        server->quiesce();
        QVERIFY(visibleOverlay(window(), QStringLiteral("DeleteAccountDialog")));
        QVERIFY(!visibleSnackBar(window()));
        QVERIFY(!await(userModel::fetchTokenFromPref()).access.isEmpty());

        // Accepted: signed out, the notice, and the account screen still on top.
        api().clearScripts();
        QSignalSpy answered(screen, &AccountScreen::deletionAnswered);
        click(dialogButton(QStringLiteral("confirm")));
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 10000);
        QCOMPARE(snackText(window()), QStringLiteral("Uscita effettuata"));
        QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("DeleteAccountDialog")));
        QCOMPARE(win->topName(), QStringLiteral("AccountScreen"));
        const auto deletions = api().requestsTo("POST", "/users/delete-user-data/");
        QCOMPARE(deletions.size(), size_t(2));
        // The reason typed in the dialog is not sent anywhere.
        QVERIFY(deletions.back().body.empty());
        QVERIFY(await(userModel::refreshToken()).access.isEmpty());
        // The next request of any screen finds no session: the profile comes back empty.
        QCOMPARE(await(userModel::fetchUserdata()).username, QString());
        // And the account is gone on the server: signing in again is refused.
        Token again;
        try {
            again = await(userModel::login(kCustomer, QStringLiteral("Cliente#2026")));
        } catch (const std::exception &) {
            // A refusal without a token may also fail to read: either way there is no session.
        }
        QVERIFY(again.access.isEmpty());
    }
};

QTEST_MAIN(TestAccountScreens)
#include "tst_accountScreens.moc"

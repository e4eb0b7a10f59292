// The sign-in and registration screens driven through their widgets against the demo API: what
// each answer leads to on screen, what the form checks keep from being sent, and what is stored.
#include "Models/anagraModel.h"
#include "Models/userModel.h"
#include "Screens/1_Login/LoginScreenWindows.h"
#include "Screens/1_Login/RegisterScreen.h"
#include "main.h"
#include "screenfixture.h"
#include "testcerts.h"
#include "testclock.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace screentesting;
using testsupport::await;

namespace {

// Account behind most of the cases. The demo knows it as a customer, so a sign-in that succeeds
// ends in ClientHomeScreenWindows with the record whose conto is 1001 in the store.
const QString kCustomer = QStringLiteral("cliente@fieldora.demo");
const QString kCustomerPassword = QStringLiteral("Cliente#2026");
// Expected when no connection is made or no answer comes in time, at sign-in and at registration.
// Password recovery words the same failure differently, so its expected text is written out in
// recoveryWithoutAnswer_data.
const QString kUnreachable = QStringLiteral("Impossibile contattare il server. Controlla la connessione e riprova.");

// A registration that passes every check; rows change one field at a time.
const QList<QPair<QString, QString>> kValidRegistration = {
    {QStringLiteral("Nome"), QStringLiteral("Maria Luisa")},
    {QStringLiteral("Cognome"), QStringLiteral("D'Angelo")},
    {QStringLiteral("Indirizzo email"), QStringLiteral("nuovo.cliente@example.it")},
    {QStringLiteral("Ragione sociale"), QStringLiteral("Caffè & Co. S.r.l.")},
    {QStringLiteral("Partita Iva/Cod. fiscale"), QStringLiteral("IT123456789")},
    {QStringLiteral("Password"), QStringLiteral("Segreta1")},
    {QStringLiteral("Conferma password"), QStringLiteral("Segreta1")},
};

// Expected when the server did answer but the answer holds no usable outcome. The cases keep it
// apart from kUnreachable, since the two send the user looking for different causes.
const QString kServerError = QStringLiteral("Il server ha risposto con un errore. Riprova più tardi.");
// Shared by the sign-in, recovery and registration cases in which the certificate is refused. The
// text also promises that nothing was sent, which is why those cases check the servers' request
// records as well as the screen.
const QString kIdentityRefused = QStringLiteral("Impossibile verificare l'identità del server: nessun dato è stato inviato.");
const QString kProfileUnreadable = QStringLiteral("Impossibile leggere il profilo utente. Riprova.");
const QString kCustomerUnreadable = QStringLiteral("Impossibile leggere i dati del cliente. Riprova.");

// The record another customer's session left in the store (one that ended without "Logout").
Anagra otherAccountsCustomer() {
    // The value 99999 works as a marker: no row expects it, so finding it in the store or in a
    // request proves that the leftover record was used. The other fields are set too, so a record
    // that was only partly cleared still differs from the empty Anagra.
    Anagra a;
    a.conto = 99999;
    a.ragSoc = QStringLiteral("Altro Cliente Srl");
    a.codPaga = 77;
    a.tipoBF = 3;
    a.telefono = QStringLiteral("0000");
    return a;
}

// Returns the first descendant button whose text matches exactly, case included, so "ok" does not
// find "OK". With no match it returns null, and the callers hand the result straight to click(),
// so they look a button up once its dialog is known to be on screen.
QPushButton *buttonIn(const QWidget *parent, const QString &text) {
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text) return b;
    }
    return nullptr;
}

// Collects the texts of the labels at any depth below the parent, hidden ones included. The cases
// therefore take the dialog from visibleOverlay() first and ask afterwards whether a label in it
// holds the wording.
QStringList labelTexts(const QWidget *parent) {
    QStringList out;
    for (const QLabel *l : parent->findChildren<QLabel *>()) out << l->text();
    return out;
}

}  // namespace

// Runs the sign-in and registration screens in a real window against the demo server. The suite's
// server is fetched once, while each case gets a new window, login screen and fake location
// service. A case usually scripts the server's answer or changes the configuration, types and
// clicks through the helpers, waits for the alert, snack bar or screen that follows, and then
// reads the server's request record and the store. Waiting comes first because the answers arrive
// through the event loop.
class TestLoginScreen : public QObject {
    Q_OBJECT
    ScreenFixture fx;
    // Points into the fixture and is set by initTestCase() once the suite has started, so helpers
    // that use it, such as api(), cannot be called before that.
    testsupport::DemoServer *server = nullptr;
    AppWindow *win = nullptr;
    // A QPointer because a successful sign-in replaces this screen with a home. If the screen is
    // destroyed then, the pointer turns null instead of dangling. Cases that press the button
    // again do so while the login screen is still on top.
    QPointer<LoginScreenWindows> login;
    // The fake installed by init() for the current case. Cases set its switches before they sign
    // in, and read from its requested list which permissions were asked for and in what order.
    FakeLocation *location = nullptr;

    demoapi::DemoApi &api() { return server->api(); }
    QWidget *window() { return win->window(); }

    // Types both fields and submits by the button or by Enter in the password field, then returns
    // without waiting for an answer. Callers wait with a QTRY macro, but can read the form's own
    // error texts at once.
    void signIn(const QString &email, const QString &password, bool viaEnter = false) {
        typeInto(login->emailField(), email);
        typeInto(login->passwordField(), password);
        if (viaEnter)
            QTest::keyClick(login->passwordField()->edit(), Qt::Key_Return);
        else
            click(login->signInButton());
    }

    // The links are rich-text labels; activating the link is what a click on it does.
    void activateLink(QWidget *screen, const QString &name) {
        // Finds the label by its object name, not by the text it shows. A failed QVERIFY2 leaves
        // just this helper: the case is marked as failed but its next statements still run.
        auto *label = screen->findChild<QLabel *>(name);
        QVERIFY2(label, qPrintable(name));
        emit label->linkActivated(QStringLiteral("#"));
    }

    // Opens the registration screen through the link of the login screen. It gives null when
    // another screen is on top or the type does not match, so callers check the result with
    // QVERIFY before using it. The top screen is read without a wait, which means the link has to
    // open the screen at once.
    RegisterScreen *openRegister() {
        activateLink(login, QStringLiteral("Registrati"));
        if (win->topName() != QLatin1String("RegisterScreen")) return nullptr;
        return qobject_cast<RegisterScreen *>(win->top());
    }

    // Types the valid registration field by field and then, when an address was passed, types that
    // one over the valid address. The test is isNull() and not isEmpty(): the default argument
    // keeps the valid address, while an empty but non-null string would be typed and clear the
    // field.
    void fill(RegisterScreen *reg, const QString &email = QString()) {
        for (const auto &[hint, value] : kValidRegistration) typeInto(reg->field(hint), value);
        if (!email.isNull()) typeInto(reg->field(QStringLiteral("Indirizzo email")), email);
    }

    // Requests that carry this text anywhere: target, header values or body.
    QStringList requestsCarrying(const std::string &text) {
        // Searches the raw request text, without undoing any URL encoding. That suits the marker
        // "99999", whose digits percent-encoding leaves unchanged; a text with spaces or "@" could
        // be missed. A request is listed once as method and target, however many places hold the
        // text, so a failure message can name it.
        QStringList out;
        for (const auto &r : api().requests()) {
            bool found = r.target.find(text) != std::string::npos || r.body.find(text) != std::string::npos;
            for (const auto &[name, value] : r.headers) found = found || value.find(text) != std::string::npos;
            if (found) out << QString::fromStdString(r.method + " " + r.target);
        }
        return out;
    }

    // A missing token entry and a stored one without a refresh token both count as no session. The
    // refused sign-in case is stricter and requires that there is no entry at all.
    bool noSessionStored() {
        const QString token = server->memory().peek(StoreKey::Token).value_or(QString());
        return token.isEmpty() || userModel::parseToken(token).refresh.isEmpty();
    }

    // Nothing of a sign-in that did not finish is stored: no session, no profile, no record.
    void verifyNothingStored() {
        // The profile and the record are compared with default-built values, so a leftover of
        // another account fails here just as a leftover of this sign-in does. The record is read
        // asynchronously and needs await(). A failed check ends this helper, not the case that
        // called it.
        QVERIFY(noSessionStored());
        QCOMPARE(userModel::parseStoredUser(server->memory().peek(StoreKey::User).value_or("")), User{});
        QCOMPARE(await(anagraModel::fetchAnagraFromPref()), Anagra{});
    }

    // Before asserting that a wrong screen started nothing: every request started so far has been
    // answered and its answer handled, so one that was sent is on the demo's record.
    void settle() { server->quiesce(); }

private slots:
    // Qt Test runs this once before the first case. The suite has to be started before the server
    // is taken from the fixture.
    void initTestCase() {
        fx.startSuite();
        server = &fx.server();
    }
    // Qt Test runs this before every data row, so no row sees the window of the one before. The
    // fake location is in place before the login screen is shown, and its service is off: a driver
    // then goes straight to the home, and the case about the location dialog switches it on. The
    // last check makes a broken start fail here and not later in a case.
    void init() {
        fx.startCase();
        location = &installFakeLocation();
        location->serviceOn = false;
        win = &fx.openWindow();
        login = win->show(new LoginScreenWindows(win->context()));
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
    }
    void cleanup() { fx.endCase(); }
    void cleanupTestCase() { fx.endSuite(); }

    // Every control of the sign-in screen has a name a screen reader can say (a tooltip alone is
    // not one).
    void everyControlIsNamed() {
        // The list is built once for the check and once for the message, so a failure names the
        // controls concerned, one to a line.
        QVERIFY2(unnamedControls(win->window()).isEmpty(),
                 qPrintable(unnamedControls(win->window()).join(QLatin1Char('\n'))));
    }

    // --- sign-in outcomes --------------------------------------------------------------------

    void signInOpensTheHomeOfTheRole_data() {
        // The types streamed into a row must be those of the columns, which is why the numbers are
        // written as qint64(1001) and not as plain ints. Some rows submit with Enter and some with
        // the button, so both ways are covered across the roles.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("viaEnter");
        QTest::addColumn<QString>("home");
        QTest::addColumn<qint64>("conto");  // 0: no customer record (the empty one) stored
        QTest::addColumn<QList<int>>("requested");
        const QList<int> none;
        // The technician is asked for two permissions although init() left the location service
        // off, and LocationAlways is not among them. The driver's row expects no question in the
        // same state.
        const QList<int> serviceAsks{int(Permission::Location), int(Permission::LocationWhenInUse)};
        QTest::newRow("customer, button")
            << kCustomer << kCustomerPassword << false << "ClientHomeScreenWindows" << qint64(1001) << none;
        QTest::newRow("customer, Enter") << kCustomer << kCustomerPassword << true << "ClientHomeScreenWindows"
                                         << qint64(1001) << none;
        QTest::newRow("administrator") << "admin@fieldora.demo"
                                       << "Admin#2026" << false << "AdminHomeScreen" << qint64(0) << none;
        QTest::newRow("technician") << "tecnico@fieldora.demo"
                                    << "Tecnico#2026" << true << "ServiceHomeScreen" << qint64(0) << serviceAsks;
        QTest::newRow("driver, location off") << "autista@fieldora.demo"
                                              << "Autista#2026" << false << "WarehouseHomeScreen" << qint64(0) << none;
    }
    // Signs in for each role with another account's record already in the store, then checks the
    // screen, the one login request, the stored session and profile, and the record. For the roles
    // with conto 0 the last check shows that the old record was cleared, not merely left unread.
    void signInOpensTheHomeOfTheRole() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, viaEnter);
        QFETCH(QString, home);
        QFETCH(qint64, conto);
        QFETCH(QList<int>, requested);
        // What an earlier session of another account left: no role sees it after this sign-in.
        fx.storeCustomer(otherAccountsCustomer());
        signIn(email, password, viaEnter);
        QTRY_TOP_IS(*win, home);
        // Depth 1 means that the home took the place of the login screen. Had it been put on top,
        // the depth would be 2 and going back would show the sign-in form again.
        QCOMPARE(win->nav()->depth(), 1);
        QVERIFY(!visibleLoader(window()));
        QVERIFY(!visibleAlert(window()));

        const auto rec = api().requestsTo("POST", "/users/login/");
        QCOMPARE(rec.size(), size_t(1));
        // The address is expected in the first form field of the login request.
        // pastedTextIsNeverCut() relies on the password being the second, so a change in the field
        // order touches both cases.
        QCOMPARE(QString::fromStdString(rec[0].formFields().at(0).second), email);
        QVERIFY(!userModel::parseToken(server->memory().peek(StoreKey::Token).value_or("")).refresh.isEmpty());
        const User stored = userModel::parseUser(server->memory().peek(StoreKey::User).value_or(""));
        QCOMPARE(stored.username, email);
        QCOMPARE(await(anagraModel::fetchAnagraFromPref()).conto, conto);
        QVERIFY(requestsCarrying("99999").isEmpty());
        // Turned into ints so that the list can be compared with the data column. The comparison
        // covers order and repetition: asking twice for one permission would fail.
        QList<int> asked;
        for (Permission p : location->requested) asked << int(p);
        QCOMPARE(asked, requested);
    }

    void driverSeesTheLocationDialogOnlyWithoutPermission_data() {
        QTest::addColumn<bool>("granted");
        QTest::newRow("permission denied") << false;
        QTest::newRow("permission granted") << true;
    }
    void driverSeesTheLocationDialogOnlyWithoutPermission() {
        QFETCH(bool, granted);
        // The dialog depends on two things, the service being on and the permissions missing. Both
        // are set before the sign-in, because the screen decides on its way to the home.
        location->serviceOn = true;
        if (granted) location->grantAll();
        signIn(QStringLiteral("autista@fieldora.demo"), QStringLiteral("Autista#2026"));
        if (granted) {
            QTRY_TOP_IS(*win, "WarehouseHomeScreen");
            // A dialog that had been shown would still exist: only a click closes it.
            QVERIFY(window()->findChildren<Overlay *>(QStringLiteral("BackgroundLocationDialog")).isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(visibleOverlay(window(), QStringLiteral("BackgroundLocationDialog")), 10000);
        Overlay *dialog = visibleOverlay(window(), QStringLiteral("BackgroundLocationDialog"));
        QVERIFY(labelTexts(dialog).contains(QStringLiteral(
            "Il servizio di Geolocalizzazione in background viene utlizzato ai fini statistici per la stima dei tempi "
            "di consegna sul singolo cliente.")));
        // Once the requests are settled, a sign-in that did not wait for the dialog would have
        // moved on. Finding the login screen still on top shows that the dialog holds the home
        // back.
        settle();
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));

        // "Conferma" asks for every location permission but leaves the dialog open.
        click(buttonIn(dialog, QStringLiteral("Conferma")));
        // Compared as a whole vector, so the three requests have to come in this order and once
        // each.
        const std::vector<Permission> all{Permission::Location, Permission::LocationWhenInUse,
                                          Permission::LocationAlways};
        QTRY_VERIFY(location->requested == all);
        QVERIFY(visibleOverlay(window(), QStringLiteral("BackgroundLocationDialog")));
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));

        // Closing the dialog, not pressing "Conferma", is what lets the sign-in go on. The home
        // then replaces the login screen, as it does for the other roles.
        clickOutside(dialog);
        QTRY_TOP_IS(*win, "WarehouseHomeScreen");
        QCOMPARE(win->nav()->depth(), 1);
    }

    void refusedSignInShowsAnAlertClosedOnlyByOk_data() {
        // The passwords here have at least the six characters the form asks for ("Sbagliata1" has
        // ten), so the refusal comes from the server and not from the field checks.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong password") << kCustomer << "Sbagliata1"
                                        << "Errore credenziali, riprova.";
        QTest::newRow("unknown account") << "nessuno@fieldora.demo"
                                         << "Qualsiasi1"
                                         << "Errore credenziali, riprova.";
        QTest::newRow("disabled") << "disabilitato@fieldora.demo"
                                  << "Disabilitato#2026"
                                  << "ACCOUNT DISABILITATO.";
        QTest::newRow("activation running") << "inattivazione@fieldora.demo"
                                            << "Inattivazione#2026"
                                            << "Stiamo attivando il tuo account.\nAttendi un momento..";
    }
    // Goes through the same refusal twice, to close the alert once by its button and once by
    // Escape. The first alert is confirmed gone before the second sign-in, so the second match on
    // the text cannot be the old alert.
    void refusedSignInShowsAnAlertClosedOnlyByOk() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, text);
        signIn(email, password);
        QTRY_COMPARE_WITH_TIMEOUT(alertText(window()), text, 10000);
        QVERIFY(!visibleLoader(window()));
        QVERIFY(!server->memory().peek(StoreKey::Token));

        CustomAlertDialog *alert = visibleAlert(window());
        clickOutside(alert);
        QTest::qWait(0);  // whatever the click posted has run
        // The pointer is compared, not just visibility: an alert that closed and was replaced by a
        // new one with the same text would fail.
        QCOMPARE(visibleAlert(window()), alert);

        click(buttonIn(alert, QStringLiteral("ok")));
        QTRY_VERIFY(!visibleAlert(window()));
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));

        // Escape answers the alert as its "ok" does.
        signIn(email, password);
        QTRY_COMPARE_WITH_TIMEOUT(alertText(window()), text, 10000);
        alert = visibleAlert(window());
        pressEscape(alert);
        QTRY_VERIFY(!visibleAlert(window()));
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
    }

    // Enter on a focused button presses it, as Space does; the form's checks then run.
    void enterPressesTheFocusedButton_data() {
        // Both forms are left empty, so the message is the one under the first field: the address
        // on the sign-in form, the name on the registration form.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("message");
        QTest::newRow("Accedi") << "login" << "Verificare indirizzo email";
        QTest::newRow("Registrati") << "register" << "Verificare il nome";
    }
    void enterPressesTheFocusedButton() {
        QFETCH(QString, screen);
        QFETCH(QString, message);
        CustomTextField *first = login->emailField();
        QPushButton *button = login->signInButton();
        if (screen == QLatin1String("register")) {
            RegisterScreen *reg = openRegister();
            QVERIFY(reg);
            first = reg->field(QStringLiteral("Nome"));
            button = reg->registerButton();
        }
        // Focus is given with the Tab reason, as keyboard use would, and may arrive after an
        // event-loop round, hence the wait. The key then goes to whichever widget holds the focus,
        // so the case fails if the button does not keep it.
        button->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(first->errorText(), message);
        settle();
        // The error text shows that the press reached the checks, and the empty record shows that
        // the checks stopped the form before anything was sent.
        QVERIFY(api().requests().empty());
    }

    // The terms tick has a name and shows where the keyboard is.
    void termsTickShowsTheFocus() {
        RegisterScreen *reg = openRegister();
        QVERIFY(reg);
        QCheckBox *terms = reg->termsBox();
        // The focus is first put on another control, so that the first picture surely shows the
        // box without it. If the box already had the focus, the two pictures would be equal and
        // the comparison would say nothing.
        reg->registerButton()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), reg->registerButton());
        const QImage unfocused = terms->grab().toImage();
        terms->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), terms);
        // Compares pixels, so any visible difference will do. Nothing else about the box changes
        // between the two pictures: the tick is set afterwards.
        QVERIFY(terms->grab().toImage() != unfocused);
        // Space ticks it.
        QTest::keyClick(terms, Qt::Key_Space);
        QVERIFY(terms->isChecked());
        QVERIFY(!terms->accessibleName().isEmpty());
    }

    void activationDialogResendsWithThatSignInsToken_data() {
        QTest::addColumn<int>("resendStatus");  // 0: the demo's own answer
        QTest::addColumn<bool>("closes");
        QTest::newRow("sent") << 0 << true;
        QTest::newRow("refused by the server") << 500 << false;
    }
    // The server refuses the sign-in with an access token in its answer, and the dialog has to
    // resend the activation mail with that same token. After a successful resend the dialog closes
    // by itself; after a refusal it stays until "Chiudi".
    void activationDialogResendsWithThatSignInsToken() {
        QFETCH(int, resendStatus);
        QFETCH(bool, closes);
        // A token no other sign-in can produce, so the header shows which one was used.
        const std::string token =
            api().issueAccessToken("nonattivo@fieldora.demo", QDateTime::currentSecsSinceEpoch() + 4321);
        // The HTTP status is 403 while the code in the body is "405", and the activation dialog is
        // expected all the same. The body carries no refresh token, just the access token the
        // resend needs.
        api().script("POST", "/users/login/",
                     {.status = 403, .body = nlohmann::json{{"code", "405"}, {"access", token}}.dump()});
        if (resendStatus)
            api().script("POST", "/users/resend-email-verification/", {.status = resendStatus, .body = "{}"});
        signIn(QStringLiteral("nonattivo@fieldora.demo"), QStringLiteral("Nonattivo#2026"));
        QTRY_VERIFY_WITH_TIMEOUT(visibleOverlay(window(), QStringLiteral("ActivationDialog")), 10000);
        Overlay *dialog = visibleOverlay(window(), QStringLiteral("ActivationDialog"));
        QVERIFY(labelTexts(dialog).contains(QStringLiteral("Attivazione account")));
        QVERIFY(labelTexts(dialog).contains(
            QStringLiteral("Account non attivato.\nControlla la posta e clicca sul link di attivazione.")));
        QVERIFY(!visibleLoader(window()));

        click(buttonIn(dialog, QStringLiteral("Invia di nuovo")));
        QTRY_COMPARE(api().requestsTo("POST", "/users/resend-email-verification/").size(), size_t(1));
        const auto rec = api().requestsTo("POST", "/users/resend-email-verification/");
        // No session is open at this point, so the header has to come from the refused sign-in's
        // answer. The whole value is compared, including the "Bearer " prefix.
        QCOMPARE(rec[0].header("authorization").value_or(""), "Bearer " + token);
        if (closes) {
            QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("ActivationDialog")));
        } else {
            // The resend request is already on record here, but its answer may still be on the
            // way. Without settling, the dialog could be seen open before the refusal had been
            // handled.
            settle();
            QVERIFY(visibleOverlay(window(), QStringLiteral("ActivationDialog")));
            click(buttonIn(dialog, QStringLiteral("Chiudi")));
            QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("ActivationDialog")));
        }
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
    }

    // Uses the demo's own answer for the inactive account, with nothing scripted. Closing the
    // dialog this way must not count as a wish for a new mail, so no resend may be on record.
    void activationDialogClosesOnAClickOutside() {
        signIn(QStringLiteral("nonattivo@fieldora.demo"), QStringLiteral("Nonattivo#2026"));
        QTRY_VERIFY_WITH_TIMEOUT(visibleOverlay(window(), QStringLiteral("ActivationDialog")), 10000);
        clickOutside(visibleOverlay(window(), QStringLiteral("ActivationDialog")));
        QTRY_VERIFY(!visibleOverlay(window(), QStringLiteral("ActivationDialog")));
        QVERIFY(api().requestsTo("POST", "/users/resend-email-verification/").empty());
    }

    void unreachableServerGivesTheFormBack_data() {
        QTest::addColumn<bool>("stall");
        QTest::newRow("connection refused") << false;
        QTest::newRow("no answer") << true;
    }
    // Makes the sign-in fail for lack of a connection or of an answer, then presses "Accedi" again
    // without retyping. The second press reaches the home only if the form kept both texts and
    // became usable again.
    void unreachableServerGivesTheFormBack() {
        QFETCH(bool, stall);
        Config c = fx.suiteConfig();
        if (stall) {
            api().script("POST", "/users/login/", {.stall = true});
            // The stalled answer does not come by itself, so the client's own timeout has to end
            // the wait. At 400 ms the case stays short, yet the loader is up long enough to be
            // read below.
            c.requestTimeoutMs = 400;
        } else {
            // Port 1 of the local machine, where no server is expected to listen, so the
            // connection is refused at once instead of running into the timeout.
            c.apiHost = QStringLiteral("127.0.0.1:1");
        }
        setConfig(c);
        signIn(kCustomer, kCustomerPassword);
        // The loader is checked just for the stalled row. A refused connection can fail so quickly
        // that the loader is gone before the test looks.
        if (stall) {
            QTRY_COMPARE(messageOf(visibleLoader(window())), QString("Accesso in corso..."));
        }
        QTRY_COMPARE_WITH_TIMEOUT(alertText(window()), kUnreachable, 10000);
        QVERIFY(!visibleLoader(window()));
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));

        click(buttonIn(visibleAlert(window()), QStringLiteral("ok")));
        QTRY_VERIFY(!visibleAlert(window()));
        // The configuration and the demo's own answers are both restored before the retry; with
        // either left out, the second sign-in would fail like the first. Releasing the stalls
        // frees the request still held from the first attempt.
        setConfig(fx.suiteConfig());
        api().clearScripts();
        api().releaseStalls();
        click(login->signInButton());
        QTRY_TOP_IS(*win, "ClientHomeScreenWindows");
    }

    // A sign-in the server answered, but without an outcome, says that the server answered with
    // an error, not that it could not be reached; nothing is stored and the form works again.
    void signInAnsweredWithAnErrorSaysSo_data() {
        // The rows range from an error page to well-formed JSON that lacks a usable code. In the
        // last one the code is the number 200, whereas a successful answer carries the text "200",
        // so a right-looking value of the wrong type must not open a session.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("body");
        QTest::newRow("500, error page") << 500 << "text/html" << "<html><body>Internal Server Error</body></html>";
        QTest::newRow("500, JSON without code") << 500 << "application/json" << R"({"detail":"errore interno"})";
        QTest::newRow("502, empty body") << 502 << "text/plain" << "";
        QTest::newRow("200 without code") << 200 << "application/json" << R"({"detail":"ok"})";
        QTest::newRow("code not text") << 200 << "application/json" << R"({"code":200})";
    }
    void signInAnsweredWithAnErrorSaysSo() {
        QFETCH(int, status);
        QFETCH(QString, contentType);
        QFETCH(QString, body);
        api().script("POST", "/users/login/",
                     {.status = status, .headers = {{"Content-Type", contentType.toStdString()}}, .body = body.toStdString()});
        signIn(kCustomer, kCustomerPassword);
        QTRY_COMPARE_WITH_TIMEOUT(alertText(window()), kServerError, 10000);
        QVERIFY(!visibleLoader(window()));
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
        settle();
        // The profile request is the step after a successful sign-in. Its absence shows that the
        // flow stopped at the login answer and did not go on without a session.
        QVERIFY(api().requestsTo("GET", "/users/get-user-data/").empty());
        QVERIFY(noSessionStored());

        click(buttonIn(visibleAlert(window()), QStringLiteral("ok")));
        QTRY_VERIFY(!visibleAlert(window()));
        api().clearScripts();
        click(login->signInButton());
        QTRY_TOP_IS(*win, "ClientHomeScreenWindows");
    }

    // A server whose certificate is refused gets nothing, and the message says that its identity
    // could not be verified, not that the connection is down.
    void refusedCertificateAtSignIn_data() {
        // A named certificate belongs to a second server started with it. The empty string stands
        // for the suite's own server, reached without the extra CA that vouches for it.
        QTest::addColumn<QString>("certificate");
        QTest::newRow("another host") << "another host";
        QTest::newRow("expired") << "expired";
        QTest::newRow("CA not trusted") << "";
    }
    void refusedCertificateAtSignIn() {
        QFETCH(QString, certificate);
        Config c = fx.suiteConfig();
        // Declared before the server so that it is destroyed after it: the directory handed to
        // serverWith() then outlives the server that was given it.
        QTemporaryDir dir;
        std::unique_ptr<demoapi::DemoApi> other;
        if (certificate.isEmpty()) {
            c.extraCaFile.clear();
        } else {
            other = testcerts::serverWith(testcerts::named(certificate), dir.path());
            QVERIFY(other);
            c.apiHost = QStringLiteral("127.0.0.1:%1").arg(other->port());
        }
        setConfig(c);
        signIn(kCustomer, kCustomerPassword);
        QTRY_COMPARE_WITH_TIMEOUT(alertText(window()), kIdentityRefused, 10000);
        QVERIFY(!visibleLoader(window()));
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
        settle();
        // The password would travel inside the first request, so an empty record shows that it
        // stayed on the client. Where a second server was started, its record must be empty too,
        // since that is the one the client tried to reach.
        QVERIFY(api().requests().empty());
        if (other) QVERIFY(other->requests().empty());
        setConfig(fx.suiteConfig());
    }

    // A sign-in whose profile or customer record cannot be read opens no area: the loader closes,
    // a message says what failed, nothing of the sign-in stays stored, and no request carries the
    // record another account left in the store. Pressing "Accedi" again signs in.
    void unreadableSignInStepOpensNoArea_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("route");  // the answer that goes wrong
        QTest::addColumn<QString>("body");  // "": no answer at all (the server is gone)
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("home");
        const QString driver = QStringLiteral("autista@fieldora.demo");
        const QString driverPassword = QStringLiteral("Autista#2026");
        const QString profile = QStringLiteral("/users/get-user-data/");
        const QString record = QStringLiteral("/app/anagrafica");
        // The broken bodies are sent with status 200, so what fails is reading them and not the
        // status. A profile refused with an error status behaves differently, as
        // refusedProfileLeadsToTheCustomerArea() shows.
        QTest::newRow("customer record: empty list")
            << kCustomer << kCustomerPassword << record << "[]" << kCustomerUnreadable << "ClientHomeScreenWindows";
        QTest::newRow("customer record: error page") << kCustomer << kCustomerPassword << record << "<html>errore</html>"
                                                     << kCustomerUnreadable << "ClientHomeScreenWindows";
        QTest::newRow("customer record: no answer")
            << kCustomer << kCustomerPassword << record << "" << kUnreachable << "ClientHomeScreenWindows";
        QTest::newRow("driver's profile: error page") << driver << driverPassword << profile << "<html>errore</html>"
                                                      << kProfileUnreadable << "WarehouseHomeScreen";
        // Well-formed JSON with a user name but without the flags that tell the roles apart. It
        // has to count as unreadable: read as an empty profile, it would send the driver into the
        // customer area.
        QTest::newRow("driver's profile: flags missing")
            << driver << driverPassword << profile << R"({"username":"autista@fieldora.demo"})" << kProfileUnreadable
            << "WarehouseHomeScreen";
        QTest::newRow("driver's profile: no answer")
            << driver << driverPassword << profile << "" << kUnreachable << "WarehouseHomeScreen";
        QTest::newRow("customer's profile: error page") << kCustomer << kCustomerPassword << profile
                                                        << "<html>errore</html>" << kProfileUnreadable
                                                        << "ClientHomeScreenWindows";
    }
    // Breaks one step after the login, checks that nothing of this sign-in or of the older account
    // is left, then repeats the sign-in with a working server. The store starts with both a record
    // and a profile of account 99999, so the checks also catch old data that survived or was sent.
    void unreadableSignInStepOpensNoArea() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, route);
        QFETCH(QString, body);
        QFETCH(QString, message);
        QFETCH(QString, home);
        fx.storeCustomer(otherAccountsCustomer());
        QVERIFY(await(userModel::saveUserPrefs(User{.conto = QStringLiteral("99999"),
                                                    .username = QStringLiteral("altro@fieldora.demo")})));
        if (body.isEmpty()) {
            // The server goes away once the step before has been answered: the step's request
            // finds nobody there.
            const bool record = route == QLatin1String("/app/anagrafica");
            // The step just before the one that has to fail. For "/app/anagrafica" that is the GET
            // of the profile; for the profile it is the POST of the login. Its answer is held back
            // to give time for taking the server away.
            const std::string held = record ? "/users/get-user-data/" : "/users/login/";
            // The held step must succeed, so it gets a full answer: the demo's own profile for
            // this account, or a login answer with the code "200" and a pair of issued tokens, the
            // access token good for 600 seconds.
            const std::string answer =
                record ? server->answerTo(email.toStdString(), QStringLiteral("users/get-user-data/")).dump()
                       : nlohmann::json{{"code", "200"},
                                        {"access", api().issueAccessToken(email.toStdString(),
                                                                          QDateTime::currentSecsSinceEpoch() + 600)},
                                        {"refresh", api().issueRefreshToken(email.toStdString())}}
                             .dump();
            api().script(record ? "GET" : "POST", held,
                         {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = answer, .hold = true});
            signIn(email, password);
            // The order matters here. The configuration changes after the held request has
            // arrived, or that step would fail instead of the next one. The answer is released
            // after the change, or the next request would still find the demo server.
            QTRY_COMPARE_WITH_TIMEOUT(api().requestsTo(record ? "GET" : "POST", held).size(), size_t(1), 10000);
            Config gone = fx.suiteConfig();
            gone.apiHost = QStringLiteral("127.0.0.1:1");
            setConfig(gone);
            api().releaseStalls();
        } else {
            api().script("GET", route.toStdString(),
                         {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = body.toStdString()});
            signIn(email, password);
        }
        QTRY_COMPARE_WITH_TIMEOUT(alertText(window()), message, 10000);
        QVERIFY(!visibleLoader(window()));
        settle();
        QCOMPARE(win->topName(), QString("LoginScreenWindows"));
        QCOMPARE(win->nav()->depth(), 1);
        // Stronger than checking the session alone: the record and the profile stored at the start
        // must be gone as well, so a later start cannot pick up the other account.
        verifyNothingStored();
        QVERIFY2(requestsCarrying("99999").isEmpty(), qPrintable(requestsCarrying("99999").join(", ")));

        // "ok", then "Accedi" again: with the server answering as it should, the sign-in ends in
        // the role's home, on this customer's own record.
        click(buttonIn(visibleAlert(window()), QStringLiteral("ok")));
        QTRY_VERIFY(!visibleAlert(window()));
        setConfig(fx.suiteConfig());
        api().clearScripts();
        click(login->signInButton());
        QTRY_TOP_IS(*win, home);
        // The home may send requests of its own once it opens. They have to be answered before the
        // store is read and the request record is searched for the old account.
        settle();
        // The customer now has the record 1001, while the driver has none and must find the empty
        // one. In neither case may the 99999 record come back with the second sign-in.
        if (home == QLatin1String("ClientHomeScreenWindows"))
            QCOMPARE(await(anagraModel::fetchAnagraFromPref()).conto, qint64(1001));
        else
            QCOMPARE(await(anagraModel::fetchAnagraFromPref()), Anagra{});
        QVERIFY2(requestsCarrying("99999").isEmpty(), qPrintable(requestsCarrying("99999").join(", ")));
    }

    // A refused profile request is the empty profile, the customer branch; the record then read
    // is the signed-in customer's own.
    void refusedProfileLeadsToTheCustomerArea() {
        // The old record is stored first because the customer branch is the one that reads a
        // record: the final check on 1001 shows that it was fetched anew and not taken from the
        // store.
        fx.storeCustomer(otherAccountsCustomer());
        api().script("GET", "/users/get-user-data/",
                     {.status = 500, .headers = {{"Content-Type", "application/json"}}, .body = "{}"});
        signIn(kCustomer, kCustomerPassword);
        QTRY_TOP_IS(*win, "ClientHomeScreenWindows");
        QCOMPARE(userModel::parseStoredUser(server->memory().peek(StoreKey::User).value_or("")), User{});
        QCOMPARE(await(anagraModel::fetchAnagraFromPref()).conto, qint64(1001));
    }

    // --- form checks -------------------------------------------------------------------------

    void signInChecksTheFields_data() {
        // Five and six characters mark the two sides of the password's minimum length. An empty
        // error text means that the field must pass.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("password of 5") << kCustomer << "abcde"
                                       << ""
                                       << "Verificare la password";
        QTest::newRow("password of 6") << kCustomer << "abcdef"
                                       << ""
                                       << "";
        QTest::newRow("address without domain")
            << "cliente@fieldora" << kCustomerPassword << "Verificare indirizzo email"
            << "";
        QTest::newRow("address without @")
            << "cliente.fieldora.demo" << kCustomerPassword << "Verificare indirizzo email"
            << "";
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Verificare indirizzo email"
                                    << "Verificare la password";
    }
    void signInChecksTheFields() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        signIn(email, password);
        QCOMPARE(login->emailField()->errorText(), emailError);
        QCOMPARE(login->passwordField()->errorText(), passwordError);
        // A row that expects no error must lead to one login request. What the server says to it
        // does not matter: "abcdef" is not this customer's password, but it is long enough to be
        // sent.
        const bool passes = emailError.isEmpty() && passwordError.isEmpty();
        if (passes) {
            QTRY_COMPARE(api().requestsTo("POST", "/users/login/").size(), size_t(1));
        } else {
            settle();
            // Lists the requests found, so a failure says what was sent and not just that
            // something was.
            std::string seen;
            for (const auto &r : api().requests()) seen += r.method + " " + r.target + "; ";
            QVERIFY2(api().requests().empty(), seen.c_str());
            QVERIFY(!visibleLoader(window()));
        }
    }

    void registerChecksTheFields_data() {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");  // empty: every check passes
        const QString vat = QStringLiteral("Partita Iva/Cod. fiscale");
        // The VAT field takes 1 to 11 characters: "7" and "12345678901" pass, 12 characters are
        // refused, and so is a fiscal code of 16 although the field's label mentions one.
        QTest::newRow("VAT of 11") << vat << "12345678901"
                                   << "";
        QTest::newRow("VAT of 1") << vat << "7"
                                  << "";
        QTest::newRow("VAT of 12") << vat << "123456789012"
                                   << "Verificare la p. iva";
        QTest::newRow("empty VAT") << vat << ""
                                   << "Verificare la p. iva";
        QTest::newRow("fiscal code of 16") << vat << "RSSMRA80A01H501U"
                                           << "Verificare la p. iva";
        QTest::newRow("confirmation differs") << "Conferma password"
                                              << "Segreta2"
                                              << "Le password non coincidono";
        QTest::newRow("password of 5") << "Password"
                                       << "abcde"
                                       << "Lunghezza min 6 caratteri";
        QTest::newRow("empty name") << "Nome"
                                    << ""
                                    << "Verificare il nome";
        QTest::newRow("empty surname") << "Cognome"
                                       << ""
                                       << "Verificare il cognome";
        QTest::newRow("empty business name") << "Ragione sociale"
                                             << ""
                                             << "Verificare la rag. sociale";
        QTest::newRow("malformed address") << "Indirizzo email"
                                           << "nuovo@cliente"
                                           << "Verificare indirizzo email";
    }
    // Starts from the valid form and replaces one field, so an error can come from that field
    // alone. The terms stay unticked on purpose: even when the fields pass, the form stops at the
    // terms alert and no account is registered.
    void registerChecksTheFields() {
        QFETCH(QString, hint);
        QFETCH(QString, value);
        QFETCH(QString, message);
        RegisterScreen *reg = openRegister();
        QVERIFY(reg);
        fill(reg);
        typeInto(reg->field(hint), value);
        QVERIFY(!reg->termsBox()->isChecked());
        click(reg->registerButton());
        QCOMPARE(reg->field(hint)->errorText(), message);
        if (message.isEmpty()) {
            // All fields pass, so the unticked terms are what stops it.
            QTRY_COMPARE(alertText(window()), QString("Accettare Termini e Condizioni di utilizzo."));
            // Checks the other fields as well, since the changed value could have raised a message
            // elsewhere on the form.
            for (const auto &[h, v] : kValidRegistration) QCOMPARE(reg->field(h)->errorText(), QString());
        } else {
            QTest::qWait(0);  // whatever the click posted has run
            QVERIFY(!visibleAlert(window()));
        }
        settle();
        QVERIFY(api().requests().empty());
        QCOMPARE(win->topName(), QString("RegisterScreen"));
    }

    // A paste is never cut where nobody sees it: one within the limit is kept whole and sent
    // whole, a longer one is refused whole with a message under the field, which keeps what it
    // held; the next key takes the message away.
    void pastedTextIsNeverCut_data() {
        // The field's limit is 4096 characters. A QLineEdit by itself cuts at 32767, so the rows
        // with 40000 characters and with 5 MB show that the length is judged before the line edit
        // shortens the text.
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("fromMenu");  // the context menu's "Paste" instead of the key
        QTest::newRow("password at the limit") << "Password" << 4096 << true << false;
        QTest::newRow("password past the line edit's own maximum") << "Password" << 40000 << false << false;
        QTest::newRow("password of 5 MB") << "Password" << 5 * 1024 * 1024 << false << false;
        QTest::newRow("address past the limit") << "Indirizzo email" << 4097 << false << false;
        QTest::newRow("password at the limit, from the menu") << "Password" << 4096 << true << true;
        QTest::newRow("password past the maximum, from the menu") << "Password" << 40000 << false << true;
    }
    // Fills both fields, selects the text of one and pastes over it. A kept paste is followed
    // through to the request that carries it; a refused one must leave the field as it was,
    // without even the selected text being lost.
    void pastedTextIsNeverCut() {
        QFETCH(QString, fieldName);
        QFETCH(int, length);
        QFETCH(bool, kept);
        QFETCH(bool, fromMenu);
        CustomTextField *field = fieldName == QLatin1String("Password") ? login->passwordField() : login->emailField();
        typeInto(login->emailField(), kCustomer);
        typeInto(login->passwordField(), QStringLiteral("Segreta"));
        const QString before = field->text();
        QString pasted(length, QLatin1Char('x'));
        // Puts a different letter at every 997th place, so a lost or shifted part shows in the
        // comparison. In 4096 characters that gives "a" to "e" at 0, 997, 1994, 2991 and 3988; a
        // run of plain "x" would reveal no more than its length.
        for (int i = 0; i < length; i += 997) pasted[i] = QLatin1Char('a' + (i / 997) % 26);
        // Keeps the pasted address well formed, so that its length is the one thing wrong with it.
        // The ending has 12 characters: 4097 - 12 = 4085, plus 12 gives 4097 again, one past the
        // limit.
        if (field == login->emailField()) pasted = pasted.left(length - 12) + QStringLiteral("@example.com");
        QGuiApplication::clipboard()->setText(pasted);
        field->edit()->setFocus();
        field->edit()->selectAll();
        if (fromMenu)
            field->edit()->paste();  // what the menu's entry calls
        else
            QTest::keyClick(field->edit(), Qt::Key_V, Qt::ControlModifier);
        if (kept) {
            // The sizes are compared first, so a cut text fails with two short numbers before the
            // long strings are compared.
            QCOMPARE(field->text().size(), pasted.size());
            QCOMPARE(field->text(), pasted);
            QCOMPARE(field->errorText(), QString());
            click(login->signInButton());
            QTRY_COMPARE_WITH_TIMEOUT(api().requestsTo("POST", "/users/login/").size(), size_t(1), 10000);
            const auto fields = api().requestsTo("POST", "/users/login/").front().formFields();
            // The rows that are kept all paste into the password field, which is the second field
            // of the login form.
            QCOMPARE(QString::fromStdString(fields.at(1).second), pasted);
            return;
        }
        QCOMPARE(field->text(), before);
        QCOMPARE(field->errorText(), QStringLiteral("Testo troppo lungo: al massimo 4096 caratteri."));
        // End drops the selection made before the paste. Without it the typed "1" would replace
        // the selected text, and the last check, which expects the old text with "1" added, would
        // fail.
        QTest::keyClick(field->edit(), Qt::Key_End);
        QTest::keyClick(field->edit(), Qt::Key_1);
        QCOMPARE(field->errorText(), QString());
        QCOMPARE(field->text(), before + QLatin1Char('1'));
    }

    // --- password recovery -------------------------------------------------------------------

    void recoveryNotices_data() {
        // The notices from the form's own check stay for 1500 ms, those that follow a server
        // answer for 2000 ms. The demo tells an unknown address from a known one, but both rows
        // must have sent a request.
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty address") << ""
                                       << "Compilare il campo Indirizzo email." << 1500 << false;
        QTest::newRow("malformed address") << "cliente@"
                                           << "Compilare il campo Indirizzo email." << 1500 << false;
        QTest::newRow("known address") << kCustomer << "Email di richiesta inviata. Controlla la posta." << 2000
                                       << true;
        QTest::newRow("unknown address") << "nessuno@fieldora.demo"
                                         << "Indirizzo email non trovato." << 2000 << true;
    }
    void recoveryNotices() {
        QFETCH(QString, email);
        QFETCH(QString, message);
        QFETCH(int, duration);
        QFETCH(bool, sent);
        typeInto(login->emailField(), email);
        activateLink(login, QStringLiteral("Recupera"));
        QTRY_COMPARE_WITH_TIMEOUT(snackText(window()), message, 10000);
        QCOMPARE(visibleSnackBar(window())->durationMs(), duration);
        QVERIFY(!visibleLoader(window()));
        // By the time a server notice is on screen its request has been answered, so the record
        // can be read without waiting. For the rows that must send nothing, settle() comes first.
        const auto rec = api().requestsTo("POST", "/users/reset-password/");
        if (sent) {
            QCOMPARE(rec.size(), size_t(1));
            QCOMPARE(rec[0].formFields(), (std::vector<std::pair<std::string, std::string>>{
                                              {"email", email.toStdString()}, {"app_name", "ORDINI"}}));
        } else {
            settle();
            std::string seen;
            for (const auto &r : api().requests()) seen += r.method + " " + r.target + "; ";
            QVERIFY2(api().requests().empty(), seen.c_str());
        }
    }

    // A recovery without an answer says so; a refused certificate says the server's identity
    // could not be verified.
    void recoveryWithoutAnswer_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection refused") << "refused" << "Impossibile contattare il server. Riprova più tardi.";
        QTest::newRow("certificate not trusted") << "certificate" << kIdentityRefused;
    }
    // Spoils the configuration before the link is pressed, by a closed port or by dropping the
    // extra CA. Either way the demo must have no request on record, since the address may not
    // leave the client without a verified connection.
    void recoveryWithoutAnswer() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Config c = fx.suiteConfig();
        if (fault == QLatin1String("refused"))
            c.apiHost = QStringLiteral("127.0.0.1:1");
        else
            c.extraCaFile.clear();
        setConfig(c);
        typeInto(login->emailField(), kCustomer);
        activateLink(login, QStringLiteral("Recupera"));
        QTRY_COMPARE_WITH_TIMEOUT(snackText(window()), message, 10000);
        QVERIFY(!visibleLoader(window()));
        settle();
        QVERIFY(api().requests().empty());
        setConfig(fx.suiteConfig());
    }

    // One press, one request: a second press on "Recupera" while the first runs sends nothing.
    void recoveryPressedTwiceSendsOnce() {
        api().script("POST", "/users/reset-password/", {.status = 200, .body = "{}", .hold = true});
        typeInto(login->emailField(), kCustomer);
        activateLink(login, QStringLiteral("Recupera"));
        // The second press comes while the server holds the first request.
        QTRY_COMPARE(api().requestsTo("POST", "/users/reset-password/").size(), size_t(1));
        activateLink(login, QStringLiteral("Recupera"));
        api().releaseStalls();
        QTRY_COMPARE_WITH_TIMEOUT(snackText(window()), QString("Email di richiesta inviata. Controlla la posta."),
                                  10000);
        // A second request could still be under way when the notice appears. Settling brings it
        // into the record, so that the count of one means something.
        settle();
        QCOMPARE(api().requestsTo("POST", "/users/reset-password/").size(), size_t(1));
        // Once it has answered, the link works again.
        activateLink(login, QStringLiteral("Recupera"));
        // The third press brings the count to two, which shows that the guard is lifted after the
        // answer and does not block the link for good.
        QTRY_COMPARE_WITH_TIMEOUT(api().requestsTo("POST", "/users/reset-password/").size(), size_t(2), 10000);
    }

    // After a successful sign-in the loader stays through the profile and customer steps, and
    // neither a press of "Accedi" nor Enter starts a second sign-in meanwhile.
    void signedInFormTakesNoSecondSignIn() {
        // The login itself is answered normally and the profile step is stalled. That keeps the
        // form in the state between a successful sign-in and the home for as long as the case
        // needs.
        api().script("GET", "/users/get-user-data/", {.stall = true});
        signIn(kCustomer, kCustomerPassword);
        QTRY_COMPARE_WITH_TIMEOUT(api().requestsTo("GET", "/users/get-user-data/").size(), size_t(1), 10000);
        QCOMPARE(messageOf(visibleLoader(window())), QString("Accesso in corso..."));
        // The sign-in loader may be dismissed; the form still sends nothing more.
        clickOutside(visibleLoader(window()));
        QTRY_VERIFY(!visibleLoader(window()));
        // With the loader gone nothing covers the form any more, so what stops these two attempts
        // has to be the form itself.
        QTest::mouseClick(login->signInButton(), Qt::LeftButton);
        QTest::keyClick(login->passwordField()->edit(), Qt::Key_Return);
        api().clearScripts();
        api().releaseStalls();
        QTRY_TOP_IS(*win, "ClientHomeScreenWindows");
        // A sign-in the press or Enter had started would have been sent and answered by now.
        settle();
        // One login request in total: the home was reached by the first sign-in, which went on
        // after the release even though its loader had been dismissed.
        QCOMPARE(api().requestsTo("POST", "/users/login/").size(), size_t(1));
    }

    void recoveryLoaderCannotBeDismissed() {
        api().script("POST", "/users/reset-password/", {.status = 200, .body = "{}", .hold = true});
        typeInto(login->emailField(), kCustomer);
        activateLink(login, QStringLiteral("Recupera"));
        // The held answer keeps the loader on screen while the case clicks beside it. It must be
        // the same object afterwards, not a new loader with the same text.
        QTRY_COMPARE(messageOf(visibleLoader(window())), QString("Attendere..."));
        CustomLoader *loader = visibleLoader(window());
        clickOutside(loader);
        QCOMPARE(visibleLoader(window()), loader);
        // The answer is released after the request has arrived, so that the release meets a
        // request that is really being held.
        QTRY_COMPARE(api().requestsTo("POST", "/users/reset-password/").size(), size_t(1));
        api().releaseStalls();
        QTRY_COMPARE_WITH_TIMEOUT(snackText(window()), QString("Email di richiesta inviata. Controlla la posta."),
                                  10000);
        QVERIFY(!visibleLoader(window()));
    }

    void noticeStaysForItsDuration() {
        // The test clock is installed before the notice appears, so the notice's time runs on it
        // and the case does not have to wait for real seconds. The address field is empty, which
        // gives the notice of the form check, 1499 + 1 = 1500 ms long.
        testsupport::TestClock clock;
        clock.install();
        activateLink(login, QStringLiteral("Recupera"));
        QTRY_VERIFY(visibleSnackBar(window()));
        // On screen for a second and a half: still there a millisecond before, gone at it.
        clock.advance(1499);
        QCOMPARE(snackText(window()), QString("Compilare il campo Indirizzo email."));
        clock.advance(1);
        QVERIFY(!visibleSnackBar(window()));
    }

    // --- registration ------------------------------------------------------------------------

    void registrationOutcomes_data() {
        // Just the accepted registration goes back to the login screen, and its notice stays
        // longest, 4000 ms, since it tells the user what to do next. The other two leave the form
        // open for correction.
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("scriptedStatus");  // 0: the demo's own answer
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("backOnLogin");
        QTest::newRow("new address") << "nuovo.cliente@example.it" << 0
                                     << "Controlla la posta e clicca su \"Verifica account\"." << 4000 << true;
        QTest::newRow("already registered")
            << kCustomer << 0 << "Utente già registrato. Effettua l'accesso." << 2000 << false;
        QTest::newRow("server error") << "nuovo.cliente@example.it" << 500
                                      << "Errore in fase di registrazione, controlla i dati inseriti." << 2000 << false;
    }
    // The notice is awaited before the screen is checked, as both follow from the same answer. A
    // registration that succeeds leaves the login screen alone on the stack; one that fails leaves
    // the form on top of it at depth 2.
    void registrationOutcomes() {
        QFETCH(QString, email);
        QFETCH(int, scriptedStatus);
        QFETCH(QString, message);
        QFETCH(int, duration);
        QFETCH(bool, backOnLogin);
        if (scriptedStatus)
            api().script("POST", "/users/register/", {.status = scriptedStatus, .body = R"({"error":"x"})"});
        RegisterScreen *reg = openRegister();
        QVERIFY(reg);
        fill(reg, email);
        click(reg->termsBox());
        QVERIFY(reg->termsBox()->isChecked());
        click(reg->registerButton());
        QTRY_COMPARE_WITH_TIMEOUT(snackText(window()), message, 10000);
        QCOMPARE(visibleSnackBar(window())->durationMs(), duration);
        QVERIFY(!visibleLoader(window()));
        QCOMPARE(api().requestsTo("POST", "/users/register/").size(), size_t(1));
        if (backOnLogin) {
            QTRY_TOP_IS(*win, "LoginScreenWindows");
            QCOMPARE(win->nav()->depth(), 1);
        } else {
            QCOMPARE(win->topName(), QString("RegisterScreen"));
            QCOMPARE(win->nav()->depth(), 2);
            for (const auto &[hint, value] : kValidRegistration) {
                // The address is left out of the loop because the row may have typed another one
                // over the valid address; it is compared with the row's own value below.
                if (hint != QLatin1String("Indirizzo email")) QCOMPARE(reg->field(hint)->text(), value);
            }
            QCOMPARE(reg->field(QStringLiteral("Indirizzo email"))->text(), email);
        }
    }

    // A registration that got no answer says so: the data was never judged, so the message does
    // not blame it. The screen stays with its texts.
    void registrationWithoutAnswer_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection refused") << "refused" << kUnreachable;
        QTest::newRow("certificate not trusted") << "certificate" << kIdentityRefused;
    }
    void registrationWithoutAnswer() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // The form is opened and filled with the suite's configuration, and the fault is set just
        // before the button is pressed, so it can affect nothing but the registration itself.
        RegisterScreen *reg = openRegister();
        QVERIFY(reg);
        fill(reg);
        click(reg->termsBox());
        Config c = fx.suiteConfig();
        if (fault == QLatin1String("refused"))
            c.apiHost = QStringLiteral("127.0.0.1:1");
        else
            c.extraCaFile.clear();
        setConfig(c);
        click(reg->registerButton());
        QTRY_COMPARE_WITH_TIMEOUT(snackText(window()), message, 10000);
        QCOMPARE(visibleSnackBar(window())->durationMs(), 2000);
        QVERIFY(!visibleLoader(window()));
        QCOMPARE(win->topName(), QString("RegisterScreen"));
        // The texts must survive the failure, so that the user can press the button again once the
        // connection is back, without retyping the form.
        for (const auto &[hint, value] : kValidRegistration) QCOMPARE(reg->field(hint)->text(), value);
        settle();
        QVERIFY(api().requests().empty());
        setConfig(fx.suiteConfig());
    }

    // Shows what the cleaning drops from the texts: "Maria Luisa" becomes "MariaLuisa", "D'Angelo"
    // becomes "DAngelo", and "Caffè & Co. S.r.l." becomes "CaffCoSrl", losing spaces, punctuation
    // and the accented letter. The address and the password go out unchanged.
    void registrationSendsCleanedFields() {
        RegisterScreen *reg = openRegister();
        QVERIFY(reg);
        fill(reg);
        click(reg->termsBox());
        click(reg->registerButton());
        QTRY_COMPARE_WITH_TIMEOUT(api().requestsTo("POST", "/users/register/").size(), size_t(1), 10000);
        const auto rec = api().requestsTo("POST", "/users/register/");
        // There is no session at registration, so no authorization header may be sent.
        QVERIFY(!rec[0].header("authorization"));
        // The comparison covers the order and the full set of fields. The address is sent both as
        // username and as email, and the repeated password is not sent at all: it serves the check
        // on the form.
        QCOMPARE(rec[0].formFields(),
                 (std::vector<std::pair<std::string, std::string>>{{"username", "nuovo.cliente@example.it"},
                                                                   {"password", "Segreta1"},
                                                                   {"email", "nuovo.cliente@example.it"},
                                                                   {"first_name", "MariaLuisa"},
                                                                   {"last_name", "DAngelo"},
                                                                   {"business_name", "CaffCoSrl"},
                                                                   {"vat_code", "IT123456789"},
                                                                   {"app_name", "ORDINI"}}));
    }

    // The link has to close the registration screen and not open a second login screen on top of
    // it: that would show the right name, but at depth 3 instead of 1.
    void registerLinkBackClosesTheScreen() {
        RegisterScreen *reg = openRegister();
        QVERIFY(reg);
        activateLink(reg, QStringLiteral("Accedi"));
        QTRY_TOP_IS(*win, "LoginScreenWindows");
        QCOMPARE(win->nav()->depth(), 1);
    }
};

// Supplies main() with an application object and runs the private slots as cases. The include
// after it brings in the meta-object code, which a Q_OBJECT class defined in a .cpp file needs in
// the same file.
QTEST_MAIN(TestLoginScreen)
#include "tst_loginScreen.moc"

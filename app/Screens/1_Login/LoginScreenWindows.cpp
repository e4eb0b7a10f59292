#include "Screens/1_Login/LoginScreenWindows.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/formFields.h"
#include "GlobalWidgets/pages.h"
#include "GlobalWidgets/wrappedLabel.h"
#include "Models/anagraModel.h"
#include "Models/errors.h"
#include "Models/userModel.h"
#include "Platform/platform.h"
#include "Screens/1_Login/RegisterScreen.h"
#include "Screens/homeScreens.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// Builds a grey lead followed by a bold red link. Both texts are escaped because the label reads
// them as rich text. The "#" target leads nowhere: it only makes the label emit linkActivated,
// which the caller connects. The link text also becomes the object name.
QLabel *linkLine(const QString &lead, const QString &link, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(link);
    label->setTextFormat(Qt::RichText);
    label->setText(
        QStringLiteral(
            "<span style=\"color:%1\">%2</span><a href=\"#\" style=\"color:%3; text-decoration:none;\"><b>%4</b></a>")
            .arg(greyLogo.name(), lead.toHtmlEscaped(), redLogo.name(), link.toHtmlEscaped()));
    label->setFont(TEXTSTYLE_FORM_FIELD.font());
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Must follow the interaction flags, because setting those changes the focus policy as well.
    // The line is reached with Tab, and a click does not move the focus to it.
    label->setFocusPolicy(Qt::TabFocus);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Shown when login answers "405". It keeps the access token of that answer, which resend() needs
// to ask for another activation mail.
class ActivationDialog : public Overlay {
public:
    ActivationDialog(QWidget *context, const QString &accessToken) : Overlay(context, true), token_(accessToken) {
        setObjectName(QStringLiteral("ActivationDialog"));
        cardLayout()->addWidget(styledLabel(QStringLiteral("Attivazione account"), txtBlack20Bold, card()));
        cardLayout()->addWidget(
            styledLabel(QStringLiteral("Account non attivato.\nControlla la posta e clicca sul link di attivazione."),
                        txtBlack18, card()));
        auto *row = new QHBoxLayout;
        auto *again = textButton(QStringLiteral("Invia di nuovo"), BTN_TEXT_BLUE_STYLE, card());
        auto *close = textButton(QStringLiteral("Chiudi"), BTN_TEXT_RED_STYLE, card());
        row->addStretch();
        row->addWidget(again);
        row->addWidget(close);
        actionsLayout()->addLayout(row);
        connect(close, &QPushButton::clicked, this, [this] { finish(); });
        connect(again, &QPushButton::clicked, this, [this] { resend(); });
    }

private:
    // Closes the dialog with true only when the mail was sent; after a refusal or an exception it
    // stays open, so the user can press again.
    QCoro::Task<void> resend() {
        QPointer<ActivationDialog> self(this);
        // A copy in the coroutine's frame, so the token outlives the dialog if that is closed
        // during the request.
        const QString token = token_;
        bool sent = false;
        try {
            sent = co_await userModel::sendEmailActivation(token);
        } catch (const std::exception &e) {
            logError(e);
        }
        if (self && sent) finish(true);
    }
    QString token_;
};

// Escape on an alert whose one answer is "ok" gives that answer. The keys of its button come up
// to the alert, which sees Escape here before its own handling drops it.
class EscapeAcknowledges : public QObject {
public:
    // The alert is the parent and so destroys the filter with itself; alert_ needs no separate
    // check, and showRefusal() need not keep the object.
    explicit EscapeAcknowledges(CustomAlertDialog *alert) : QObject(alert), alert_(alert) {
        alert->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // False passes the event on to the alert unchanged; only a press of Escape is consumed, by
        // the true below.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape) return false;
        alert_->finish(true);
        return true;
    }

private:
    CustomAlertDialog *alert_;
};

// The alert of a refused sign-in. A click outside does not close it, but Escape answers it as its
// "ok" does: the one thing to do with it is to acknowledge it, from the keyboard as well.
void showRefusal(QWidget *context, const QString &text) {
    auto *alert = new CustomAlertDialog(context, text, false);
    new EscapeAcknowledges(alert);
    alert->open();
}

}  // namespace

LoginScreenWindows::LoginScreenWindows(const AppContext &context, QWidget *parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("LoginScreenWindows"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *logos = new QVBoxLayout;
    logos->addStretch();
    logos->addWidget(assetImage(QStringLiteral("assets/images/logo_squared.png"), 300, this), 0, Qt::AlignHCenter);
    logos->addSpacing(30);
    logos->addWidget(assetImage(QStringLiteral("assets/images/logo_hygiene_app.png"), 260, this), 0, Qt::AlignHCenter);
    logos->addStretch();
    row->addLayout(logos, 50);

    auto *form = new QVBoxLayout;
    form->addStretch();
    form->addWidget(styledLabel(QStringLiteral("Accedi"), txtBlack26, this), 0, Qt::AlignHCenter);
    // A validator returns the message to show, and an empty string when the text is accepted.
    email_ = new CustomTextField(
        QStringLiteral("Indirizzo email"), false,
        [](const QString &t) { return isValidEmail(t) ? QString() : QStringLiteral("Verificare indirizzo email"); },
        this);
    // Only the length is checked, so five characters are refused and six go to the server, which
    // decides the rest.
    password_ = new CustomTextField(
        QStringLiteral("Password"), true,
        [](const QString &t) { return t.size() >= 6 ? QString() : QStringLiteral("Verificare la password"); }, this);
    form->addWidget(email_);
    form->addWidget(password_);
    form->addSpacing(24);
    signIn_ = greyButton(QStringLiteral("Accedi"), this);
    signIn_->setObjectName(QStringLiteral("Accedi"));
    signIn_->setMinimumWidth(260);
    form->addWidget(signIn_, 0, Qt::AlignHCenter);
    form->addSpacing(24);
    QLabel *recover = linkLine(QStringLiteral("Password dimenticata? "), QStringLiteral("Recupera"), this);
    QLabel *reg = linkLine(QStringLiteral("oppure "), QStringLiteral("Registrati"), this);
    form->addWidget(recover);
    form->addWidget(reg);
    form->addStretch();
    row->addSpacing(40);
    row->addLayout(form, 40);
    row->addSpacing(60);

    // Enter in either field signs in: the form's one action, and it sends nothing but the
    // credentials.
    email_->setSubmitsOnEnter(true);
    password_->setSubmitsOnEnter(true);
    connect(email_, &CustomTextField::submitted, this, [this] { signIn(); });
    connect(password_, &CustomTextField::submitted, this, [this] { signIn(); });
    connect(signIn_, &QPushButton::clicked, this, [this] { signIn(); });
    connect(recover, &QLabel::linkActivated, this, [this] { recoverPassword(); });
    connect(reg, &QLabel::linkActivated, this, [this] {
        // The register screen is created only once a navigator is found, so there is no ownerless
        // widget otherwise.
        if (Navigator *nav = Navigator::of(this)) nav->open(new RegisterScreen, createRouteBTT());
    });
    setTabOrder(email_->edit(), password_->edit());
    setTabOrder(password_->edit(), signIn_);
    // Giving the focus to the screen puts the cursor in the email field.
    setFocusProxy(email_->edit());
}

namespace {

// A sign-in the server answered without an outcome (an error page, a body without "code"): it was
// reached, so the connection is not what to check.
const QString kServerErrorText = QStringLiteral("Il server ha risposto con un errore. Riprova più tardi.");
const QString kProfileUnreadableText = QStringLiteral("Impossibile leggere il profilo utente. Riprova.");
const QString kCustomerUnreadableText = QStringLiteral("Impossibile leggere i dati del cliente. Riprova.");

// What to tell about a step of the sign-in that failed: no answer, or an answer that could not be
// read (the step's own sentence).
QString failureText(const std::exception &e, const QString &unreadable) {
    if (const auto *network = dynamic_cast<const NetworkError *>(&e)) return noAnswerText(*network);
    return unreadable;
}

}  // namespace

QCoro::Task<void> LoginScreenWindows::signIn() {
    auto hold = signingIn_.tryHold();
    if (!hold) co_return;
    if (!validateAll({email_, password_})) co_return;
    QPointer<LoginScreenWindows> self(this);
    loader_ = CustomLoader::open(this, QStringLiteral("Accesso in corso..."), true);
    const QString email = email_->text().trimmed();
    const QString password = password_->text();
    Token token;
    QString failure;
    bool answered = true;
    // Whoever's field work the outbox held (a stored profile of an earlier start) waits unsent
    // from here on: the session this sign-in stores may be another person's. The home that opens
    // names the account whose work goes.
    context_.outbox->setAccount(QString());
    try {
        token = co_await userModel::login(email, password);
    } catch (const NetworkError &e) {
        logError(e);
        answered = false;
        failure = noAnswerText(e);
    } catch (const std::exception &e) {
        logError(e);
        failure = kServerErrorText;
    }
    if (!self) co_return;
    if (failure.isEmpty() && token.code.isEmpty()) failure = kServerErrorText;
    if (!failure.isEmpty()) {
        // Without an outcome the form must be usable again, and the user must know why. An
        // answer with status 200 was stored as the session before it could be read: it goes.
        if (answered) {
            co_await failSignIn(failure);
        } else {
            closeLoader();
            CustomAlertDialog::show(this, failure, true);
        }
        co_return;
    }
    const QString code = token.code;
    // A signed-in user keeps the loader (and the guard) through the profile and customer steps.
    if (code != QLatin1String("200")) closeLoader();
    if (code == QLatin1String("200")) {
        // Whatever record is stored belongs to whoever signed in before (a session that ended
        // without "Logout" leaves it): nothing of it may reach this user's screens or requests.
        const Anagra noCustomer;
        co_await anagraModel::saveAnagraPrefs(noCustomer);
        if (!self) co_return;
        // A refused profile request is the empty profile (the customer branch); a profile that
        // could not be read, or no answer at all, opens no area and stores nothing.
        User user;
        try {
            user = co_await userModel::fetchUserdata();
        } catch (const std::exception &e) {
            logError(e);
            failure = failureText(e, kProfileUnreadableText);
        }
        if (!self) co_return;
        if (!failure.isEmpty()) {
            co_await failSignIn(failure);
            co_return;
        }
        co_await userModel::saveUserPrefs(user);
        if (!self) co_return;
        co_await openHomeFor(user);
        if (self) closeLoader();
    } else if (code == QLatin1String("401")) {
        showRefusal(this, QStringLiteral("Errore credenziali, riprova."));
    } else if (code == QLatin1String("403")) {
        showRefusal(this, QStringLiteral("ACCOUNT DISABILITATO."));
    } else if (code == QLatin1String("405")) {
        (new ActivationDialog(this, token.access))->open();
    } else if (code == QLatin1String("407")) {
        showRefusal(this, QStringLiteral("Stiamo attivando il tuo account.\nAttendi un momento.."));
    }
}

QCoro::Task<void> LoginScreenWindows::failSignIn(QString message) {
    QPointer<LoginScreenWindows> self(this);
    co_await userModel::abandonSignIn();
    if (!self) co_return;
    closeLoader();
    CustomAlertDialog::show(this, message, true);
}

QCoro::Task<void> LoginScreenWindows::openHomeFor(User user) {
    QPointer<LoginScreenWindows> self(this);
    const bool customer = !user.is_superuser && !user.is_warehouse && !user.is_service_user;
    if (user.is_superuser) {
        // The administrator chooses the customer later, from the registry.
    } else if (user.is_warehouse) {
        // The location dialog asks for the user's attention; the loader must not sit behind it.
        closeLoader();
        co_await warehouseLocationSteps(this);
        if (!self) co_return;
    } else if (user.is_service_user) {
        co_await serviceLocationSteps();
        if (!self) co_return;
    } else if (customer) {
        // The customer area opens only on this customer's own record: one that cannot be read
        // leaves the user here, with nothing stored, to try again.
        QString failure;
        Anagra record;
        try {
            record = co_await anagraModel::fetchAnagra();
        } catch (const std::exception &e) {
            logError(e);
            failure = failureText(e, kCustomerUnreadableText);
        }
        if (!self) co_return;
        if (!failure.isEmpty()) {
            co_await failSignIn(failure);
            co_return;
        }
        co_await anagraModel::saveAnagraPrefs(record);
        if (!self) co_return;
    }
    // The account whose field work is shown and sent from now on.
    context_.outbox->setAccount(outboxAccountOf(user));
    QWidget *home = nullptr;
    if (user.is_superuser)
        home = new AdminHomeScreen(context_);
    else if (user.is_warehouse)
        home = new WarehouseHomeScreen(context_);
    else if (user.is_service_user)
        home = new ServiceHomeScreen(context_);
    else
        home = new ClientHomeScreenWindows(context_);
    closeLoader();
    if (Navigator *nav = Navigator::of(this))
        nav->pushAndRemoveAll(home, createRouteBTT());
    else
        delete home;
}

// The loader lives on the window; a screen replaced in the middle of a sign-in takes it along.
LoginScreenWindows::~LoginScreenWindows() { closeLoader(); }

// May be called repeatedly: the pointer is cleared after the first call, and signIn(),
// openHomeFor() and the destructor can all get here in one sign-in.
void LoginScreenWindows::closeLoader() {
    if (loader_) loader_->finish();
    loader_.clear();
}

QCoro::Task<void> LoginScreenWindows::recoverPassword() {
    auto hold = recovering_.tryHold();
    if (!hold) co_return;
    const QString email = email_->text().trimmed();
    if (!isValidEmail(email)) {
        CustomSnackBar::show(this, QStringLiteral("Compilare il campo Indirizzo email."), 1500);
        co_return;
    }
    QPointer<LoginScreenWindows> self(this);
    QPointer<CustomLoader> loader = CustomLoader::open(this, QStringLiteral("Attendere..."), false);
    bool sent = false;
    QString noAnswer;
    try {
        sent = co_await userModel::resetPassswordUser(email);
    } catch (const NetworkError &e) {
        logError(e);
        noAnswer = e.kind() == NetworkError::Kind::Tls
                       ? kServerIdentityRefusedText
                       : QStringLiteral("Impossibile contattare il server. Riprova più tardi.");
    } catch (const std::exception &e) {
        logError(e);
        noAnswer = kServerErrorText;
    }
    if (loader) loader->finish();
    if (!self) co_return;
    if (!noAnswer.isEmpty()) {
        CustomSnackBar::show(this, noAnswer, 2000);
    } else {
        CustomSnackBar::show(this,
                             sent ? QStringLiteral("Email di richiesta inviata. Controlla la posta.")
                                  : QStringLiteral("Indirizzo email non trovato."),
                             2000);
    }
}

namespace {

// Explains the background location to warehouse users and offers one button that starts the
// permission requests. Pressing it does not close the dialog, so exec() in
// warehouseLocationSteps() goes on waiting until the user closes it.
class BackgroundLocationDialog : public Overlay {
public:
    explicit BackgroundLocationDialog(QWidget *context) : Overlay(context, true) {
        setObjectName(QStringLiteral("BackgroundLocationDialog"));
        auto *text =
            new WrappedLabel(QStringLiteral("Il servizio di Geolocalizzazione in background viene utlizzato ai fini "
                                            "statistici per la stima dei tempi di consegna sul singolo cliente."),
                             txtBlack18, 520, card());
        cardLayout()->addWidget(text);
        auto *confirm = greyButton(QStringLiteral("Conferma"), card());
        actionsLayout()->addWidget(confirm, 0, Qt::AlignRight);
        // The button asks for the permissions; the user closes the dialog by clicking outside.
        connect(confirm, &QPushButton::clicked, this, [] { askAll(); });
    }

private:
    // Static, and without any use of the dialog, so the requests can go on after the dialog has
    // been closed. With the location service off nothing is asked.
    static QCoro::Task<void> askAll() {
        LocationServices &loc = locationServices();
        try {
            if (!co_await loc.isServiceEnabled()) co_return;
            static constexpr Permission kAsked[] = {Permission::Location, Permission::LocationWhenInUse,
                                                    Permission::LocationAlways};
            for (Permission p : kAsked) {
                // One permission at a time, each request awaited before the next status is read,
                // so a grant that also covers the next permission can spare its request.
                if (co_await loc.status(p) != PermissionStatus::Granted) co_await loc.request(p);
            }
            co_await loc.status(Permission::LocationAlways);
        } catch (const std::exception &e) {
            logError(e);
        }
    }
};

}  // namespace

// Shows the dialog only when the location service is on and the location permission is not yet
// granted. Exceptions are logged and not passed on, so openHomeFor() continues to the warehouse
// home whatever happens here.
QCoro::Task<void> warehouseLocationSteps(QWidget *context) {
    QPointer<QWidget> ctx(context);
    LocationServices &loc = locationServices();
    try {
        // The widget is tested last because it may disappear during either of the two awaits
        // before it.
        if (co_await loc.isServiceEnabled() && co_await loc.status(Permission::Location) != PermissionStatus::Granted &&
            ctx) {
            auto *dialog = new BackgroundLocationDialog(ctx);
            co_await dialog->exec();
        }
        co_await loc.status(Permission::LocationAlways);
    } catch (const std::exception &e) {
        logError(e);
    }
}

// Asks directly, without an explaining dialog or a check of the location service, and leaves out
// the permission for constant access. If Location is granted and LocationWhenInUse is not, only
// the second is requested. A failure is logged and ends the remaining requests, but the service
// home still opens.
QCoro::Task<void> serviceLocationSteps() {
    LocationServices &loc = locationServices();
    try {
        static constexpr Permission kAsked[] = {Permission::Location, Permission::LocationWhenInUse};
        for (Permission p : kAsked) {
            if (co_await loc.status(p) != PermissionStatus::Granted) co_await loc.request(p);
        }
    } catch (const std::exception &e) {
        logError(e);
    }
}

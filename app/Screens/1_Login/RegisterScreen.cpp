#include "Screens/1_Login/RegisterScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/formFields.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "Models/userModel.h"
#include "constants.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// field() compares against these texts, so a hint changed here changes both the label and the key,
// while a literal typed in only one of the two places would make the lookup fail.
const QString kName = QStringLiteral("Nome");
const QString kSurname = QStringLiteral("Cognome");
const QString kEmail = QStringLiteral("Indirizzo email");
const QString kBusiness = QStringLiteral("Ragione sociale");
const QString kVat = QStringLiteral("Partita Iva/Cod. fiscale");
const QString kPassword = QStringLiteral("Password");
const QString kConfirm = QStringLiteral("Conferma password");

// An empty result means the text is accepted, anything else is the message to show. The checks
// written as lambdas below keep the same convention.
QString notEmpty(const QString &t, const QString &message) { return t.isEmpty() ? message : QString(); }

}  // namespace

RegisterScreen::RegisterScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RegisterScreen"));
    // A plain child widget does not paint its palette's window colour unless this is on, and the
    // page underneath would show through.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *scroll = new QScrollArea(this);
    // The form follows the width of the viewport, and only a window too low for it brings the
    // scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setMaximumWidth(640);
    auto *col = new QVBoxLayout(content);
    col->addWidget(assetImage(QStringLiteral("assets/images/logo_rectangular.png"), 360, content), 0, Qt::AlignHCenter);
    col->addWidget(styledLabel(QStringLiteral("Crea un nuovo Account"), txtBlack22Bold, content), 0, Qt::AlignHCenter);

    // Captures by reference, which holds because it is called only inside this constructor. Fields
    // are appended in the order they appear, and the first one later receives the focus.
    auto add = [&](const QString &hint, bool password, CustomTextField::Check check) {
        auto *f = new CustomTextField(hint, password, std::move(check), content);
        fields_.append(f);
        col->addWidget(f);
        return f;
    };
    add(kName, false, [](const QString &t) { return notEmpty(t, QStringLiteral("Verificare il nome")); });
    add(kSurname, false, [](const QString &t) { return notEmpty(t, QStringLiteral("Verificare il cognome")); });
    add(kEmail, false,
        [](const QString &t) { return isValidEmail(t) ? QString() : QStringLiteral("Verificare indirizzo email"); });
    add(kBusiness, false, [](const QString &t) { return notEmpty(t, QStringLiteral("Verificare la rag. sociale")); });
    add(kVat, false, [](const QString &t) {
        return (t.size() >= 1 && t.size() <= 11) ? QString() : QStringLiteral("Verificare la p. iva");
    });
    // The pointer is kept because the confirmation check below has to read this field.
    CustomTextField *password = add(kPassword, true, [](const QString &t) {
        return t.size() >= 6 ? QString() : QStringLiteral("Lunghezza min 6 caratteri");
    });
    // The other field is read when the check runs, not when it is built, so a later edit of the
    // password counts. "abc123" against "abc124" is refused, and so is "abc" typed twice, since 3
    // characters are under the minimum of 6.
    add(kConfirm, true, [password](const QString &t) {
        return (t.size() >= 6 && t == password->text()) ? QString() : QStringLiteral("Le password non coincidono");
    });

    auto *termsRow = new QHBoxLayout;
    terms_ = new QCheckBox(content);
    terms_->setObjectName(QStringLiteral("terms"));
    terms_->setAccessibleName(QStringLiteral("Accetto le Condizioni di Utilizzo e la Privacy Policy"));
    // A tick without words of its own: the style's focus frame would go round nothing, so the
    // box itself shows where the keyboard is.
    terms_->setStyleSheet(QStringLiteral("QCheckBox { padding: 2px; border: 2px solid transparent; border-radius: 6px; }"
                                         "QCheckBox:focus { border-color: %1; }")
                              .arg(greyLogo.name()));
    // The wording sits in a label of its own because a check box cannot carry links. The box
    // therefore gets an accessible name above, or a screen reader would find it without words.
    auto *termsText = new QLabel(content);
    termsText->setTextFormat(Qt::RichText);
    // Both links carry %1, and a single arg() call fills every occurrence of it.
    termsText->setText(
        QStringLiteral("Registrandomi acconsento alle <a href=\"terms\" style=\"color:%1\">Condizioni di Utilizzo</a>"
                       "<a href=\"privacy\" style=\"color:%1\"> &amp; Privacy Policy</a>")
            .arg(greyLogo.name()));
    termsText->setFont(txtGrey14.font());
    connect(termsText, &QLabel::linkActivated, this, [](const QString &link) {
        qInfo().noquote() << (link == QLatin1String("terms") ? "Condizioni di Utilizzo" : "Privacy Notice");
    });
    termsRow->addSpacing(30);
    termsRow->addWidget(terms_);
    termsRow->addWidget(termsText, 1);
    col->addSpacing(12);
    col->addLayout(termsRow);
    col->addSpacing(12);
    register_ = greyButton(QStringLiteral("Registrati"), content);
    register_->setObjectName(QStringLiteral("Registrati"));
    register_->setMinimumWidth(260);
    col->addWidget(register_, 0, Qt::AlignHCenter);
    auto *back = new QLabel(content);
    back->setObjectName(QStringLiteral("Accedi"));
    back->setTextFormat(Qt::RichText);
    back->setText(QStringLiteral("<span style=\"color:%1\">Sei già registrato? </span><a href=\"#\" style=\"color:%2; "
                                 "text-decoration:none;\"><b>Accedi</b></a>")
                      .arg(greyLogo.name(), redLogo.name()));
    back->setFont(TEXTSTYLE_FORM_FIELD.font());
    back->setAlignment(Qt::AlignCenter);
    col->addWidget(back);
    col->addStretch();

    // The content has stretch 1 and the spacers 0, so it takes the spare width first. Once it
    // reaches its maximum of 640, the spacers share the rest and keep it in the middle.
    auto *center = new QWidget;
    auto *centerRow = new QHBoxLayout(center);
    centerRow->addStretch();
    centerRow->addWidget(content, 1);
    centerRow->addStretch();
    scroll->setWidget(center);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // The returned task is dropped and the coroutine carries on by itself, so submit() has to look
    // after its own errors and the lifetime of the screen.
    connect(register_, &QPushButton::clicked, this, [this] { submit(); });
    connect(back, &QLabel::linkActivated, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->popScreenOf(this);
    });
    setFocusProxy(fields_.first()->edit());
}

// Returns null for a hint that no field has. submit() uses the result unchecked, which holds as
// long as it asks only for constants the constructor has passed to add().
CustomTextField *RegisterScreen::field(const QString &hint) const {
    for (CustomTextField *f : fields_) {
        if (f->hint() == hint) return f;
    }
    return nullptr;
}

QCoro::Task<void> RegisterScreen::submit() {
    if (busy_) co_return;
    if (!validateAll(fields_)) co_return;
    if (!terms_->isChecked()) {
        CustomAlertDialog::show(this, QStringLiteral("Accettare Termini e Condizioni di utilizzo."), true);
        co_return;
    }
    User user;
    user.username = user.email = field(kEmail)->text().trimmed();
    user.password = field(kPassword)->text();
    user.first_name = field(kName)->text();
    user.last_name = field(kSurname)->text();
    user.businessName = field(kBusiness)->text();
    user.piva = field(kVat)->text();
    QPointer<RegisterScreen> self(this);
    busy_ = true;
    QPointer<CustomLoader> loader = CustomLoader::open(this, QStringLiteral("Attendere..."), false);
    int outcome = 2;
    QString noAnswer;
    try {
        outcome = co_await userModel::registerUser(user);
    } catch (const NetworkError &e) {
        // The data never reached anyone who could judge it: the message must not blame it.
        logError(e);
        noAnswer = noAnswerText(e);
    } catch (const std::exception &e) {
        logError(e);
    }
    if (loader) loader->finish();
    if (!self) co_return;
    busy_ = false;
    if (!noAnswer.isEmpty()) {
        CustomSnackBar::show(this, noAnswer, 2000);
    } else if (outcome == 0) {
        QWidget *window = this->window();
        if (Navigator *nav = Navigator::of(this)) nav->popScreenOf(this);
        CustomSnackBar::show(window, QStringLiteral("Controlla la posta e clicca su \"Verifica account\"."), 4000);
    } else if (outcome == 1) {
        CustomSnackBar::show(this, QStringLiteral("Utente già registrato. Effettua l'accesso."), 2000);
    } else {
        CustomSnackBar::show(this, QStringLiteral("Errore in fase di registrazione, controlla i dati inseriti."), 2000);
    }
}

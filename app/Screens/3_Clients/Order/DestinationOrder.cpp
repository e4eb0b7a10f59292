/*
 * Runs the delivery step of an order: it loads the account's destinations, fills the form from the
 * chosen one and copies the result into the cart. Loading starts in the constructor and ends by
 * selecting the first entry, and the selector's change signal then brings the data into the fields
 * through select(). goToPayment() reads the stored customer, checks the choice and the telephone,
 * writes to the cart shared through the context and opens the payment screen. Both coroutines hold
 * a QPointer to the screen, because it may be destroyed while they wait.
 */
#include "Screens/3_Clients/Order/DestinationOrder.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/selectorStyle.h"
#include "Models/anagraModel.h"
#include "Models/errors.h"
#include "Screens/3_Clients/Order/PaymentOrder.h"
#include "Screens/3_Clients/Order/ProcessBillWindows.h"
#include "constants.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used for two cases in goToPayment(): no destination is selected, or the selected one has no
// description.
const QString kSelectDestination = QStringLiteral("Selezionare la destinazione");

}  // namespace

DestinationField::DestinationField(const QString &name, const QString &hint, int lines, bool editable, QWidget *parent)
    : QWidget(parent), name_(name) {
    setObjectName(name);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(30, 20, 30, 0);
    col->setSpacing(2);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QStringLiteral("edit"));
    edit_->setPlaceholderText(hint);
    // The field's name, not its hint, which a screen reader would otherwise have to guess from.
    edit_->setAccessibleName(name);
    // A read-only field takes focus by click alone, so Tab passes over it while its text can still
    // be selected and copied.
    edit_->setReadOnly(!editable);
    edit_->setTabChangesFocus(true);
    edit_->setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit_->setStyleSheet(
        QStringLiteral(
            "QPlainTextEdit { background: #F5F5F5; border: none; border-radius: 15px; padding: 6px 10px; %1 }")
            .arg(txtBlack17.css()));
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::PlaceholderText, greyFormText);
    edit_->setPalette(pal);
    const QFontMetrics fm(txtBlack17.font());
    // The height is fixed by the number of lines, and longer text scrolls. With a line spacing of
    // 20, two lines give 20 * 2 + 24 = 64 pixels and eight lines give 184.
    edit_->setFixedHeight(fm.lineSpacing() * lines + 24);
    col->addWidget(edit_);
    error_ = styledLabel(QString(), TEXTSTYLE_RED_SMALL, this);
    error_->setObjectName(QStringLiteral("error"));
    error_->hide();
    col->addWidget(error_);
    setAccessibleName(name);
    // Focus given to the field lands in its editor; goToPayment() relies on this when it sends the
    // user back to the telephone.
    setFocusProxy(edit_);
}

bool DestinationField::validate() {
    // The rule hangs on the name given to the constructor: renaming the "telefono" field would
    // switch its check off without any error. Only emptiness is tested, not the format of the
    // number.
    const bool ok = name_ != QLatin1String("telefono") || !text().isEmpty();
    error_->setText(ok ? QString() : QStringLiteral("Verificare il telefono"));
    error_->setVisible(!ok);
    return ok;
}

QString DestinationField::errorText() const { return error_->text(); }

DestinationOrder::DestinationOrder(const AppContext &context, OrderPtr order, QWidget *parent)
    : AppScreen(parent), context_(context), order_(std::move(order)) {
    setObjectName(QStringLiteral("DestinationOrder"));
    auto *refresh = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { update(); });
    setTitle(QStringLiteral("Destinazione"), {refresh});

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 12, 0, 24);
    col->setSpacing(0);
    selector_ = new QComboBox(content);
    selector_->setObjectName(QStringLiteral("destinations"));
    selector_->setAccessibleName(QStringLiteral("Destinazione"));
    selector_->setPlaceholderText(QStringLiteral("Seleziona"));
    selector_->setMinimumHeight(44);
    styleSelector(selector_, QStringLiteral("%1 padding: 4px 10px;").arg(txtBlack17.css()));
    auto *selectorBox = new QWidget(content);
    auto *selectorRow = new QVBoxLayout(selectorBox);
    selectorRow->setContentsMargins(30, 8, 30, 0);
    selectorRow->addWidget(selector_);
    col->addWidget(selectorBox);
    name_ = new DestinationField(QStringLiteral("nome"), QStringLiteral("Nome destinazione"), 2, false, content);
    address_ = new DestinationField(QStringLiteral("indirizzo"), QStringLiteral("Indirizzo"), 2, true, content);
    town_ = new DestinationField(QStringLiteral("citta"), QStringLiteral("Città"), 2, true, content);
    postalCode_ = new DestinationField(QStringLiteral("cap"), QStringLiteral("CAP"), 2, false, content);
    telephone_ = new DestinationField(QStringLiteral("telefono"), QStringLiteral("Telefono"), 2, true, content);
    note_ = new DestinationField(QStringLiteral("note"), QStringLiteral("   note consegna ...."), 8, true, content);
    for (DestinationField *f : {name_, address_, town_, postalCode_, telephone_, note_}) col->addWidget(f);
    col->addSpacing(24);
    next_ = greyButton(QStringLiteral("Vai al pagamento"), content);
    next_->setObjectName(QStringLiteral("toPayment"));
    next_->setAutoDefault(true);
    next_->setMinimumSize(300, 48);
    col->addWidget(next_, 0, Qt::AlignHCenter);
    col->addStretch();
    scroll->setWidget(content);
    body()->addWidget(scroll, 1);

    // An index of -1 means that nothing is selected, and the fields then keep their text.
    connect(selector_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) select(index);
    });
    connect(next_, &QPushButton::clicked, this, [this] { goToPayment(); });
    setFocusProxy(selector_);
    // Comes last because a QCoro task starts running at once, and load() works on the selector and
    // the fields built above.
    load();
}

QCoro::Task<void> DestinationOrder::load() {
    QPointer<DestinationOrder> self(this);
    const std::int64_t conto = order_->conto;
    QList<Destination> list;
    try {
        list = co_await destinationModel::fetchDestinations(conto);
    } catch (const std::exception &e) {
        // Nothing to choose from; "Vai al pagamento" then asks for a destination.
        logError(e);
    }
    if (!self) co_return;
    destinations_ = std::move(list);
    {
        // Rebuilding the list moves the current index; with the signals blocked, none of these
        // moves reaches select(). The index is left at -1 so that setting it to 0 below counts as
        // a change and fills the fields, which it would not do if the index already stood at 0.
        const QSignalBlocker quiet(selector_);
        selector_->clear();
        for (const Destination &d : destinations_) selector_->addItem(d.descrizione);
        selector_->setCurrentIndex(-1);
    }
    // With an empty list nothing is selected, and the fields stay as they are.
    if (!destinations_.isEmpty()) selector_->setCurrentIndex(0);
    emit destinationsArrived();
}

// Replaces the text of all six fields with that of the entry, including anything typed there. An
// index outside the list changes nothing.
void DestinationOrder::select(int index) {
    if (index < 0 || index >= destinations_.size()) return;
    selected_ = index;
    const Destination &d = destinations_.at(index);
    name_->setText(d.descrizione);
    address_->setText(d.indirizzo);
    telephone_->setText(d.telefono);
    town_->setText(d.citta);
    postalCode_->setText(d.cap);
    note_->setText(d.note);
    // Needed when the call does not come from the selector. The change signal calls select() once
    // more with the same index, and that call finds the selector already in place and goes no
    // further.
    if (selector_->currentIndex() != index) selector_->setCurrentIndex(index);
}

// The checks run in a fixed order: stored customer, destination, telephone. The cart is written
// only after these three have passed.
QCoro::Task<void> DestinationOrder::goToPayment() {
    QPointer<DestinationOrder> self(this);
    const std::optional<Anagra> stored = co_await anagraModel::readStoredAnagra();
    // Without the stored customer the order would carry no account: stay here.
    if (!self || !stored) co_return;
    const Anagra &customer = *stored;
    if (selected_ < 0 || selected_ >= destinations_.size()) {
        co_await CustomAlertDialog::show(this, kSelectDestination, true);
        co_return;
    }
    if (!telephone_->validate()) {
        telephone_->setFocus();
        co_return;
    }
    // A reference into the list, not a copy: the telephone and note typed here stay with the
    // destination and come back when it is selected again. It must be used before the list can be
    // replaced.
    Destination &chosen = destinations_[selected_];
    chosen.telefono = telephone_->text();
    chosen.note = note_->text();
    Order &cart = *context_.cart;
    cart.destination = chosen;
    cart.destinazione = chosen.codiceDestinazione;
    cart.ragsoc = customer.ragSoc;
    cart.note = note_->text();
    cart.conto = customer.conto;
    cart.codpaga = customer.codPaga;
    cart.tipobf = customer.tipoBF;
    // From here this screen and the payment screen work on the cart itself, whichever order was
    // passed to the constructor.
    order_ = context_.cart;
    if (chosen.descrizione.isEmpty()) {
        co_await CustomAlertDialog::show(this, kSelectDestination, true);
        co_return;
    }
    // Without a navigator around this screen nothing opens, though the cart stays filled.
    if (Navigator *nav = Navigator::of(this)) nav->open(new PaymentOrder(context_, order_), createRouteBTT());
}

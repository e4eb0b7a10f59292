/*
 * Runs the last step before an order is sent: it shows the delivery date and the customer's
 * payment terms, lets the user change the date and posts the order. The date lives in chosen_,
 * which starts one day ahead, is replaced by pickDate() and is written into the order only by
 * send(). redraw() copies the date and the customer's terms to the widgets, so it has to follow
 * each change to either. Success opens the confirmation screen with the server's number, and
 * failure leaves the user here to try again.
 */
#include "Screens/3_Clients/Order/PaymentOrder.h"

#include "GlobalWidgets/wrappedLabel.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "Models/errors.h"
#include "Platform/wallClock.h"
#include "Screens/3_Clients/Order/ConfirmOrder.h"
#include "constants.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr qint64 kOneDaySecs = 24 * 60 * 60;
// 50 days: 4320000 / 86400 = 50.
constexpr qint64 kLatestSpanSecs = 4320000;
constexpr qint64 kMicrosPerSec = 1000000;


}  // namespace

// --- date picker ------------------------------------------------------------------------------

DeliveryDatePicker::DeliveryDatePicker(QWidget *context, QDate first, QDate last, QDate preselected)
    : Overlay(context, true) {
    setObjectName(QStringLiteral("DeliveryDatePicker"));
    calendar_ = new QCalendarWidget(card());
    calendar_->setAccessibleName(QStringLiteral("Calendario"));
    calendar_->setObjectName(QStringLiteral("calendar"));
    calendar_->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The range is set before the selected day, since the calendar keeps its selection within the
    // range in force.
    calendar_->setDateRange(first, last);
    calendar_->setSelectedDate(preselected);
    // Light scheme, red accent.
    QPalette pal = calendar_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Text, blackText);
    pal.setColor(QPalette::Highlight, redLogo);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    calendar_->setPalette(pal);
    calendar_->setStyleSheet(QStringLiteral("#qt_calendar_navigationbar { background: %1; }"
                                            "#qt_calendar_navigationbar QToolButton { color: white; }")
                                 .arg(redLogo.name()));
    calendar_->setMinimumSize(380, 300);
    cardLayout()->addWidget(calendar_);
    auto *row = new QHBoxLayout;
    auto *cancel = textButton(QStringLiteral("Annulla"), BTN_TEXT_RED_STYLE, card());
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(true);
    auto *ok = textButton(QStringLiteral("OK"), BTN_TEXT_RED_STYLE, card());
    ok->setObjectName(QStringLiteral("ok"));
    ok->setAutoDefault(true);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    actionsLayout()->addLayout(row);
    // Finishes without a value, which pickDate() sees as an invalid QVariant and takes as a
    // cancel.
    connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
    connect(ok, &QPushButton::clicked, this, &DeliveryDatePicker::accept);
    // Enter or a double click on a day confirms it.
    connect(calendar_, &QCalendarWidget::activated, this, &DeliveryDatePicker::accept);
}

// The shared end of the OK button, Enter and a double click; the QDate becomes the QVariant that
// pickDate() receives.
void DeliveryDatePicker::accept() { finish(calendar_->selectedDate()); }

// --- screen -----------------------------------------------------------------------------------

QDateTime PaymentOrder::now() { return wallNow(); }

// The first day is counted from the present moment, the last from the date already chosen. At
// 10:00 on 1 June with 2 June chosen, the picker runs from 2 June to 22 July. Choosing a later day
// therefore also moves the end of the range the next time the picker opens.
PaymentOrder::Limits PaymentOrder::pickerLimits(const QDateTime &now, const values::DateTime &chosen) {
    const QDateTime latest = chosen.toLocal().toQDateTime().addSecs(kLatestSpanSecs);
    return {now.addSecs(kOneDaySecs).date(), latest.date()};
}

PaymentOrder::PaymentOrder(const AppContext &context, OrderPtr order, QWidget *parent)
    : AppScreen(parent), context_(context), order_(std::move(order)) {
    setObjectName(QStringLiteral("PaymentOrder"));
    const values::DateTime current = values::DateTime::fromQDateTime(now().toLocalTime());
    // The date is valid from the start, so an order can be sent without opening the picker. One
    // day is 86400 * 1000000 = 86400000000 microseconds, more than 32 bits can hold, which is why
    // the constants are qint64.
    chosen_ = values::DateTime{current.microsecondsSinceEpoch + kOneDaySecs * kMicrosPerSec, false};

    auto *refresh = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    connect(refresh, &QToolButton::clicked, this, &PaymentOrder::redraw);
    setTitle(QStringLiteral("Pagamento"), {refresh});

    QVBoxLayout *col = body();
    col->setContentsMargins(32, 24, 32, 24);
    col->setSpacing(14);
    col->addStretch();
    auto centred = [col](QWidget *w) { col->addWidget(w, 0, Qt::AlignHCenter); };
    centred(styledLabel(QStringLiteral("Data di consegna:"), txtBlack18, this));
    dateButton_ = greyButton(QString(), this);
    dateButton_->setObjectName(QStringLiteral("deliveryDate"));
    dateButton_->setAutoDefault(true);
    dateButton_->setMinimumWidth(220);
    centred(dateButton_);
    col->addSpacing(12);
    centred(styledLabel(QStringLiteral("Condizioni di fornitura:"), txtBlack18, this));
    conditions_ = new WrappedLabel(QString(), txtBlack20Bold, 640, this);
    conditions_->setObjectName(QStringLiteral("descPaga"));
    conditions_->setAlignment(Qt::AlignCenter);
    centred(conditions_);
    send_ = greyButton(QStringLiteral("Mantieni le condizioni sopra"), this);
    send_->setObjectName(QStringLiteral("send"));
    send_->setAutoDefault(true);
    send_->setMinimumSize(320, 48);
    centred(send_);
    centred(styledLabel(QStringLiteral("oppure"), txtBlack17, this));
    card_ = new QPushButton(QStringLiteral("Paga con carta di credito"), this);
    card_->setObjectName(QStringLiteral("creditCard"));
    card_->setEnabled(false);
    card_->setMinimumSize(320, 48);
    card_->setStyleSheet(
        QStringLiteral("QPushButton { background: #EEEEEE; border: none; border-radius: 8px; color: #C8C8C8; %1 }")
            .arg(QStringLiteral("font-size: 18px; font-weight: 700;")));
    centred(card_);
    col->addStretch();

    connect(dateButton_, &QPushButton::clicked, this, [this] { pickDate(); });
    connect(send_, &QPushButton::clicked, this, [this] { send(); });
    setFocusProxy(dateButton_);
    // Shows the date at once; the terms stay blank until readCustomer() has its answer and
    // redraws.
    redraw();
    readCustomer();
}

// Only copies the held values to the widgets. It does not read the customer again, so the refresh
// button shows what is already in memory.
void PaymentOrder::redraw() {
    dateButton_->setText(values::ddMMyyyy(chosen_));
    conditions_->setText(customer_.descPaga);
}

QCoro::Task<void> PaymentOrder::readCustomer() {
    QPointer<PaymentOrder> self(this);
    const std::optional<Anagra> customer = co_await anagraModel::readStoredAnagra();
    if (!self) co_return;
    // Without a stored customer an empty one is used: the terms are blank, and customerArrived()
    // is still emitted.
    customer_ = customer.value_or(Anagra{});
    redraw();
    emit customerArrived();
}

QCoro::Task<void> PaymentOrder::pickDate() {
    QPointer<PaymentOrder> self(this);
    const Limits limits = pickerLimits(now(), chosen_);
    const QDate preselected = chosen_.toLocal().toQDateTime().date();
    auto *picker = new DeliveryDatePicker(this, limits.first, limits.last, preselected);
    const QVariant result = co_await picker->exec();
    // The screen is tested first, because it may have gone while the picker was open and nothing
    // of it may be touched then.
    if (!self || !result.isValid()) co_return;
    const QDate day = result.toDate();
    // Recorded even when the chosen date turns out to be unchanged.
    lastPicked_ = day;
    const values::DateTime picked = values::DateTime::local(day.year(), day.month(), day.day());
    // The starting date carries a time of day, while a picked one is built from year, month and
    // day alone. Confirming the preselected day for the first time can therefore still replace
    // chosen_.
    if (picked == chosen_) co_return;
    chosen_ = picked;
    redraw();
}

QCoro::Task<void> PaymentOrder::send() {
    // The button stays enabled while an order is on its way; a second press must not post it again.
    auto hold = sending_.tryHold();
    if (!hold) co_return;
    QPointer<PaymentOrder> self(this);
    // A local copy of the pointer, so the request works on the order held by this coroutine and
    // not through a member of the screen.
    const OrderPtr order = order_;
    Order &cart = *context_.cart;
    cart.paymentType = QStringLiteral("DEFAULT");
    cart.deliveryOn = chosen_;
    // The order and the cart are the same object when the delivery step opened this screen.
    // Writing to both keeps them equal when a caller passes a separate order.
    order->paymentType = cart.paymentType;
    order->deliveryOn = chosen_;
    QString number;
    // Stays empty on success. The handlers below only fill in the text, because C++ does not allow
    // co_await inside a catch block; the alert is shown after them.
    QString failure;
    try {
        number = co_await orderModel::insertOrder(*order);
        // An answer without an order number counts as a failure, even though no exception was
        // thrown.
        if (number.isEmpty()) failure = QStringLiteral("Errore inserimento ordine");
    } catch (const NetworkError &e) {
        logError(e);
        failure = QStringLiteral("Impossibile contattare il server: l'ordine non è stato confermato.");
    } catch (const std::exception &e) {
        // The server answered something unreadable: the order may or may not exist.
        logError(e);
        failure = QStringLiteral(
            "Risposta del server non leggibile: controllare in \"Ordini\" se l'ordine è stato registrato.");
    }
    if (!self) co_return;
    if (!failure.isEmpty()) {
        // The send is over: the alert is its outcome, and once it is closed the same screen sends again.
        hold->release();
        // Emitted before the alert, so a listener hears of the failure while the message is still
        // open.
        emit sendFinished();
        co_await CustomAlertDialog::show(this, failure, true);
        co_return;
    }
    // On success the hold is not released early: it lasts until the coroutine ends, so a press in
    // the meantime cannot post the order twice. The cart is left filled here; the confirmation
    // screen empties it on the way home.
    if (Navigator *nav = Navigator::of(this)) nav->open(new ConfirmOrder(context_, number), createRouteBTT());
    emit sendFinished();
}

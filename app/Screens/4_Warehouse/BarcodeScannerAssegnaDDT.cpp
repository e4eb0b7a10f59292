/*
 * Links scanned documents to a driver, a round and a delivery day. The selectors fill driver_,
 * round_ and deliveryDate_; onCode joins them with the parsed code into a DDT and sends it. busy_
 * marks a code in progress: until it is cleared, further codes are dropped and the scanner is not
 * restarted. The paths that set it end in finishCode, directly or through showDialog, as long as
 * the screen exists. redraw and loadDrivers read the drivers separately, with a counter that keeps
 * late answers out.
 */
#include "Screens/4_Warehouse/BarcodeScannerAssegnaDDT.h"

#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/selectorStyle.h"
#include "GlobalWidgets/wrappedLabel.h"
#include "Models/errors.h"
#include "Platform/wallClock.h"
#include "Screens/3_Clients/Order/PaymentOrder.h"
#include "constants.h"

#include <QApplication>
#include <QFontMetrics>
#include <QShowEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QDate kFirstDay(2022, 1, 1);
const QDate kLastDay(2034, 12, 1);

// The picker's last day: 1 December 2034, or a year from today once today comes near it, so the
// picker always opens on today and a delivery can always be dated from today on.
QDate lastDay(const QDate &today) { return std::max(kLastDay, today.addYears(1)); }

// A clock set before 2022 gives 1 January 2022. The upper bound cuts nothing off, as lastDay is at
// least a year after the day passed in.
QDate openingDay() {
    const QDate day = today();
    return std::clamp(day, kFirstDay, lastDay(day));
}

QString selectorStyle() {
    return QStringLiteral("background: white; border: 1px solid #BDBDBD; border-radius: 6px;"
                          " padding: 4px 10px; font-size: 16px; min-height: 32px;");
}

}  // namespace

// The dots come on top of the limit: 20 characters stay as they are, 21 become 22 with the dots.
QString BarcodeScannerAssegnaDDT::shownName(const QString &name) {
    return name.size() > kNameShown ? name.left(kNameShown) + QStringLiteral("..") : name;
}

BarcodeScannerAssegnaDDT::BarcodeScannerAssegnaDDT(QWidget *parent) : AppScreen(parent) {
    setObjectName(QStringLiteral("BarcodeScannerAssegnaDDT"));
    setTitle(QStringLiteral("Scansiona documenti"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#BarcodeScannerAssegnaDDT { background: black; }"));
    deliveryDate_ = openingDay();

    auto *controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("controls"));
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(16, 12, 16, 12);
    auto *left = new QVBoxLayout;
    driverPages_ = new QStackedWidget(controls);
    drivers_ = new QComboBox(driverPages_);
    drivers_->setObjectName(QStringLiteral("drivers"));
    // The list it opens is a control of its own for a screen reader.
    drivers_->view()->setAccessibleName(QStringLiteral("Autisti"));
    styleSelector(drivers_, selectorStyle());
    drivers_->setMinimumWidth(260);
    drivers_->setMaximumWidth(360);
    drivers_->setMaxVisibleItems(10);
    drivers_->view()->setMaximumHeight(400);
    // The error's text, in a button of its own: pressed, it asks for the drivers again.
    driversRetry_ = new QPushButton(driverPages_);
    driversRetry_->setObjectName(QStringLiteral("driversRetry"));
    driversRetry_->setAccessibleName(QStringLiteral("Autisti non disponibili: premere per riprovare"));
    driversRetry_->setToolTip(QStringLiteral("Premere per riprovare"));
    driversRetry_->setCursor(Qt::PointingHandCursor);
    driversRetry_->setFlat(true);
    driversRetry_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; text-align: left; }"
                                                "QPushButton:focus { border: 1px dashed #E4E0E2; }"));
    auto *retryText = new QVBoxLayout(driversRetry_);
    retryText->setContentsMargins(0, 2, 0, 2);
    driversMessage_ = new QLabel(driversRetry_);
    driversMessage_->setObjectName(QStringLiteral("driversMessage"));
    driversMessage_->setWordWrap(true);
    driversMessage_->setStyleSheet(QStringLiteral("color: #E4E0E2; font-size: 15px; text-decoration: underline;"));
    retryText->addWidget(driversMessage_);
    connect(driversRetry_, &QPushButton::clicked, this, &BarcodeScannerAssegnaDDT::redraw);
    auto *loading = new Spinner(driverPages_, 24);
    // The order fixes the page numbers used by hasDriverList, redraw, loadDrivers and showDialog:
    // 0 is the driver list, 1 the error with its retry, 2 the spinner.
    driverPages_->addWidget(drivers_);
    driverPages_->addWidget(driversRetry_);
    driverPages_->addWidget(loading);
    left->addWidget(driverPages_);
    auto *dateRow = new QHBoxLayout;
    date_ = textButton(deliveryDate(), TextStyle{whiteText, 17, 700}, controls);
    date_->setObjectName(QStringLiteral("deliveryDate"));
    auto *dateLabel = styledLabel(QStringLiteral("Data consegna"), TextStyle{whiteText, 15, 500}, controls);
    dateRow->addWidget(date_);
    dateRow->addWidget(dateLabel);
    dateRow->addStretch();
    left->addLayout(dateRow);
    row->addLayout(left);
    row->addStretch();
    rounds_ = new QComboBox(controls);
    rounds_->setObjectName(QStringLiteral("rounds"));
    rounds_->view()->setAccessibleName(QStringLiteral("Giri"));
    styleSelector(rounds_, selectorStyle());
    // round_ holds the item's text, not its number, and its starting value "Giro 1" matches the
    // first item here.
    for (int i = 1; i <= 4; ++i) rounds_->addItem(QStringLiteral("Giro %1").arg(i));
    row->addWidget(rounds_, 0, Qt::AlignTop);
    body()->addWidget(controls);

    scanner_ = new CodeScannerView(this);
    // Documents carry QR codes; a parcel's barcode in the picture is not one of them.
    scanner_->setQrOnly(true);
    body()->addWidget(scanner_, 1);

    connect(scanner_, &CodeScannerView::codeScanned, this,
            [this](const QString &text, CodeScannerView::Source) { onCode(text); });
    connect(scanner_, &CodeScannerView::nothingFound, this, [this](const QString &) {
        CustomSnackBar::show(this, QStringLiteral("Nessun codice QR trovato nell'immagine."), 2000);
    });
    // activated comes only from the user's choice, so refilling the box in loadDrivers neither
    // changes driver_ nor restarts the scanner. Item 0 is the prompt, which shifts the drivers by
    // one: index 3 is driverList_[2]. Choosing the prompt puts code 0 back, and onCode then asks
    // for a driver.
    connect(drivers_, &QComboBox::activated, this, [this](int index) {
        driver_ = index > 0 && index <= driverList_.size() ? driverList_[index - 1]
                                                           : Camion{QStringLiteral("Seleziona Autista"), 0};
        restartScanner();
    });
    connect(rounds_, &QComboBox::activated, this, [this](int index) {
        round_ = rounds_->itemText(index);
        restartScanner();
    });
    connect(date_, &QPushButton::clicked, this, [this] { pickDate(); });
    redraw();
}

void BarcodeScannerAssegnaDDT::setDeliveryDate(const QDate &day) {
    deliveryDate_ = std::clamp(day, kFirstDay, kLastDay);
    date_->setText(deliveryDate());
}

// Called when a driver or round is chosen. While a code is being handled the scanner stays
// stopped, and finishCode starts it afterwards.
void BarcodeScannerAssegnaDDT::restartScanner() {
    scanner_->stop();
    if (!busy_) scanner_->start();
}

// The constructor has already asked for the drivers, so the first show only sets the flag.
void BarcodeScannerAssegnaDDT::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    // Back on screen: the drivers are read again, as on every redraw.
    if (shownBefore_) redraw();
    shownBefore_ = true;
}

bool BarcodeScannerAssegnaDDT::hasDriverList() const { return driverPages_->currentIndex() == 0; }

// The casts give the braced list a single element type, without which the loop could not deduce
// one.
void BarcodeScannerAssegnaDDT::setSelectorsEnabled(bool on) {
    for (QWidget *w : {static_cast<QWidget *>(drivers_), static_cast<QWidget *>(rounds_), static_cast<QWidget *>(date_),
                       static_cast<QWidget *>(driversRetry_)})
        w->setEnabled(on);
}

// Line breaks turn into spaces first, so the width is measured on a single line; a "\r\n" pair
// leaves two spaces. The font must be the one showDialog gives its message, or the measured width
// would be wrong.
QString BarcodeScannerAssegnaDDT::shownCode(const QString &text) {
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The widest text the dialog's message takes on one line, less the words before the code.
    const QFontMetrics metrics(TextStyle{blackText, 17, 500}.font());
    return metrics.elidedText(line, Qt::ElideMiddle, 360);
}

// Each call takes a new number, so only the latest answer is used: with calls 1 and 2 under way,
// the answer to 1 finds requested_ at 2 and is dropped. The spinner appears only while there are
// no drivers, so a refresh leaves the present page up until its answer comes.
void BarcodeScannerAssegnaDDT::redraw() {
    const quint64 generation = ++requested_;
    if (driverList_.isEmpty()) driverPages_->setCurrentIndex(2);
    loadDrivers(generation);
}

// self tells after the wait whether the screen still exists, and is tested before any member is
// read. driversLoaded is emitted on success and on failure, but not for an answer that has been
// overtaken.
QCoro::Task<void> BarcodeScannerAssegnaDDT::loadDrivers(quint64 generation) {
    QPointer<BarcodeScannerAssegnaDDT> self(this);
    QList<Camion> list;
    QString error;
    try {
        list = co_await documentiScansioniModel::getAutisti();
    } catch (const std::exception &e) {
        logError(e);
        error = QString::fromUtf8(e.what());
    }
    if (!self || generation != requested_) co_return;
    if (!error.isEmpty()) {
        // Scanning still works; every code then asks for a driver.
        driversMessage_->setText(error);
        driverPages_->setCurrentIndex(1);
        emit driversLoaded();
        co_return;
    }
    // The box is rebuilt with the prompt at 0 and driverList_[i] at i + 1. The choice is found
    // again by code, since positions may differ in the new list: a driver now at position 4
    // selects item 5. Code 0 stands for no driver and is not matched.
    driverList_ = list;
    drivers_->clear();
    drivers_->addItem(QStringLiteral("Seleziona Autista"));
    int selected = 0;
    for (int i = 0; i < driverList_.size(); ++i) {
        drivers_->addItem(shownName(driverList_[i].autista));
        drivers_->setItemData(i + 1, driverList_[i].autista, Qt::ToolTipRole);
        if (driverList_[i].codice == driver_.codice && driver_.codice != 0) selected = i + 1;
    }
    drivers_->setCurrentIndex(selected);
    driverPages_->setCurrentIndex(0);
    emit driversLoaded();
}

QCoro::Task<void> BarcodeScannerAssegnaDDT::pickDate() {
    QPointer<BarcodeScannerAssegnaDDT> self(this);
    // Opens on today, brought inside the days the picker offers.
    const QDate opening = openingDay();
    auto *picker = new DeliveryDatePicker(this, kFirstDay, lastDay(opening), opening);
    const QVariant result = co_await picker->exec();
    if (!self || !result.isValid()) co_return;
    setDeliveryDate(result.toDate());
}

// Shows a message and ends the handling of a code; the caller must have set busy_. Once the dialog
// closes, finishCode runs, and if the error page is up the drivers are read again. With the
// spinner up a read is already under way, so no second one starts.
QCoro::Task<void> BarcodeScannerAssegnaDDT::showDialog(QString title, QString text, QString button) {
    QPointer<BarcodeScannerAssegnaDDT> self(this);
    auto *dialog = new Overlay(this, false);
    dialog->setObjectName(QStringLiteral("assignmentDialog"));
    auto *heading = styledLabel(title, TextStyle{blackText, 19, 700}, dialog->card());
    heading->setObjectName(QStringLiteral("title"));
    auto *message = new WrappedLabel(text, TextStyle{blackText, 17, 500}, 520, dialog->card());
    message->setObjectName(QStringLiteral("message"));
    message->setMinimumWidth(320);
    auto *close = textButton(button, BTN_TEXT_RED_STYLE, dialog->card());
    close->setObjectName(QStringLiteral("close"));
    close->setDefault(true);
    close->setFocus();
    dialog->cardLayout()->addWidget(heading);
    dialog->cardLayout()->addWidget(message);
    dialog->actionsLayout()->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    co_await dialog->exec();
    if (!self) co_return;
    finishCode();
    // No list to choose from: the screen redraws with the dialog gone and asks again.
    if (!hasDriverList() && driverPages_->currentIndex() != 2) redraw();
}

// busy_ is cleared before ready is emitted, so a slot that checks isBusy or hands in the next code
// finds the screen free.
void BarcodeScannerAssegnaDDT::finishCode() {
    busy_ = false;
    scanner_->start();
    emit ready();
}

// text is taken by value because the coroutine outlives the signal that passed it in. The scanner
// is stopped even for a code that is then dropped as busy, and finishCode restarts it.
QCoro::Task<void> BarcodeScannerAssegnaDDT::onCode(QString text) {
    scanner_->stop();
    if (busy_) co_return;
    // An empty text leaves busy_ alone and emits no ready; scanning just resumes.
    if (text.isEmpty()) {
        scanner_->start();
        co_return;
    }
    // Checked before the text is parsed, so without a driver even an invalid code gets this
    // message.
    if (driver_.codice == 0) {
        busy_ = true;
        QApplication::beep();
        co_await showDialog(QStringLiteral("errore"), QStringLiteral("Seleziona l'autista!"), QStringLiteral("Ok"));
        co_return;
    }
    busy_ = true;
    qInfo().noquote() << text;
    const std::optional<DocumentCode> code = documentiScansioniModel::parseDocumentCode(text);
    if (!code) {
        // Not a document's code: said so the same way as a refused one, and the next can come.
        QApplication::beep();
        co_await showDialog(QStringLiteral("errore"),
                            QStringLiteral("ERRORE AGGIORNAMENTO DOC. \ncodice non valido: ") + shownCode(text),
                            QStringLiteral("chiudi"));
        co_return;
    }
    const QString shownDate = deliveryDate();
    // Recorded before the kind is checked and before any answer, so lastAssignment also returns
    // documents that were not sent or were refused.
    last_ = DDT{code->kind,
                code->serie,
                driver_.autista,
                round_,
                documentiScansioniModel::deliveryDateOnTheWire(shownDate),
                code->year,
                code->number,
                driver_.codice};
    // Other kinds and empty numbers are not assigned, and need no message.
    if ((code->kind != QLatin1String("B") && code->kind != QLatin1String("W")) || code->year == 0 ||
        code->number == 0) {
        // This path shows no dialog, so finishCode is called here directly; otherwise busy_ would
        // stay set and the scanner stopped.
        finishCode();
        co_return;
    }
    QPointer<BarcodeScannerAssegnaDDT> self(this);
    // The dialog tells what was sent, whatever the selectors show by the time the answer comes.
    const DDT sent = last_;
    // Locked for the request only. busy_ stays set until the dialog closes, so a choice made in
    // between does not start the scanner.
    setSelectorsEnabled(false);
    bool ok = false;
    try {
        ok = co_await documentiScansioniModel::updateAutistaDDT(sent);
    } catch (const std::exception &e) {
        // A transport error is a refusal: the screen must not freeze on it.
        logError(e);
    }
    if (!self) co_return;
    setSelectorsEnabled(true);
    QApplication::beep();
    const QString document = QStringLiteral(" \nanno ") + QString::number(sent.year) + QStringLiteral(" \nserie ") +
                             sent.serie + QStringLiteral(" \nnumero ") + QString::number(sent.numDoc) +
                             QStringLiteral(" \nautista ") + sent.nomeAutista;
    if (ok)
        co_await showDialog(QStringLiteral("Documento scansionato"),
                            QStringLiteral("AGGIORNAMENTO DOC.") + document + QStringLiteral(" \nNum. giro ") + sent.nGiro +
                                QStringLiteral(" \ndata cons. ") + shownDate,
                            QStringLiteral("chiudi"));
    else
        co_await showDialog(QStringLiteral("errore"), QStringLiteral("ERRORE AGGIORNAMENTO DOC.") + document,
                            QStringLiteral("chiudi"));
}

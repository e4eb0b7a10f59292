#include "Screens/3_Clients/Documents/DDTListScreen.h"

#include <QDebug>

#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/navDrawer.h"
#include "Models/errors.h"
#include "Models/userModel.h"
#include "Platform/clock.h"
#include "Platform/platform.h"
#include "Screens/3_Clients/Order/PaymentOrder.h"
#include "constants.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order must match the headings given to the base class and the cells built in fetch, since
// these values serve as column indexes.
enum Column { Id, DocDate, DeliveryDate, Total, Actions };

QWidget *dateColumn(const QString &label, QPushButton *button, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(styledLabel(label, txtBlack17, box));
    col->addWidget(button);
    return box;
}

}  // namespace

DDTListScreen::DDTListScreen(QWidget *parent)
    : CustomerTableScreen(QStringLiteral("Elenco DDT"), QStringLiteral("Non sono presenti ddt"),
                          {QStringLiteral("# Id"), QStringLiteral("data Doc."), QStringLiteral("Data Consegna"),
                           QStringLiteral("Totale Doc."), QStringLiteral("Azioni")},
                          parent) {
    setObjectName(QStringLiteral("DDTListScreen"));
    model()->setCentredColumns({Actions});

    auto *header = new QWidget(this);
    header->setFixedHeight(130);
    auto *row = new QHBoxLayout(header);
    row->setSpacing(40);
    startButton_ = greyButton(QString(), header);
    startButton_->setObjectName(QStringLiteral("startDate"));
    endButton_ = greyButton(QString(), header);
    endButton_->setObjectName(QStringLiteral("endDate"));
    for (QPushButton *b : {startButton_, endButton_}) {
        b->setFixedSize(150, 40);
        // With autoDefault on, Return and Enter press the focused button, as Space does.
        b->setAutoDefault(true);
    }
    printButton_ = redButton(QStringLiteral("Stampa DDT"), header);
    printButton_->setObjectName(QStringLiteral("print"));
    printButton_->setFixedSize(180, 40);
    printButton_->setAutoDefault(true);
    row->setContentsMargins(0, 0, 0, 24);
    row->addWidget(dateColumn(QStringLiteral("Selezione data di partenza"), startButton_, header), 0, Qt::AlignBottom);
    row->addWidget(dateColumn(QStringLiteral("Selezione data di fine"), endButton_, header), 0, Qt::AlignBottom);
    row->addWidget(printButton_, 0, Qt::AlignBottom);
    row->addStretch();
    addAboveTable(header);
    connect(startButton_, &QPushButton::clicked, this, [this] { pickStart(); });
    connect(endButton_, &QPushButton::clicked, this, [this] { pickEnd(); });
    connect(printButton_, &QPushButton::clicked, this, [this] { printPeriod(); });
    showDates();
    start();
}

// A delivery year of 2000 gives "Non consegnato", 1999 gives an empty cell, and 2024 gives the
// formatted date.
QString DDTListScreen::deliveryText(const values::DateTime &datacons) {
    const int year = datacons.year();
    if (year == 2000) return QStringLiteral("Non consegnato");
    // Earlier years carry no meaning of their own; the cell stays empty.
    return year > 2000 ? values::dayMonthYear(datacons) : QString();
}

// Nothing on the screen changes while the request runs; the returned function does that work. It
// holds a plain this, so it may be called only while the screen exists.
QCoro::Task<std::function<int()>> DDTListScreen::fetch(std::int64_t conto) {
    QList<DDTDelivery> documents = co_await ddtModel::fetchDDT(conto);
    std::function<int()> apply = [this, documents = std::move(documents)]() mutable {
        QVector<TableRow> rows;
        rows.reserve(documents.size());
        const QIcon print = symbolIcon(QStringLiteral("print"));
        for (const DDTDelivery &d : documents) {
            TableRow r;
            r.cells = {{QString::number(d.numdoc)},
                       {values::dayMonthYear(d.datadoc)},
                       {deliveryText(d.datacons)},
                       {values::shortestDecimal(d.importo) + QStringLiteral(" €")},
                       {QString(), print, QStringLiteral("Apri documento")}};
            rows.append(std::move(r));
        }
        // Moved only after the loop has read the list. Rows and documents_ keep the same order,
        // which lets openDocument use the clicked row as an index.
        documents_ = std::move(documents);
        model()->setRows(std::move(rows));
        return int(documents_.size());
    };
    co_return apply;
}

void DDTListScreen::cellAction(int row, int column) {
    if (column == Actions) openDocument(row);
}

void DDTListScreen::showDates() {
    startButton_->setText(start_ ? start_->toString(QStringLiteral("dd-MM-yyyy")) : QStringLiteral("Seleziona"));
    endButton_->setText(end_ ? end_->toString(QStringLiteral("dd-MM-yyyy")) : QStringLiteral("Seleziona"));
}

QCoro::Task<std::optional<QDate>> DDTListScreen::pick(std::optional<QDate> current) {
    QPointer<DDTListScreen> self(this);
    const QDate now = today();
    auto *picker = new DeliveryDatePicker(this, now.addYears(-1).addDays(-1), now, now);
    const QVariant result = co_await picker->exec();
    if (!self || !result.isValid()) co_return std::nullopt;
    const QDate day = result.toDate();
    if (current && *current == day) co_return std::nullopt;
    co_return day;
}

// The new day is not compared with the end date here; printPeriod checks the pair when it is
// needed.
QCoro::Task<void> DDTListScreen::pickStart() {
    QPointer<DDTListScreen> self(this);
    const std::optional<QDate> day = co_await pick(start_);
    if (!self || !day) co_return;
    start_ = day;
    showDates();
    redraw();
}

QCoro::Task<void> DDTListScreen::pickEnd() {
    QPointer<DDTListScreen> self(this);
    const std::optional<QDate> day = co_await pick(end_);
    if (!self || !day) co_return;
    end_ = day;
    showDates();
    redraw();
}

void DDTListScreen::launch(const QUrl &url, const QString &accessToken) {
    UrlOpener &opener = urlOpener();
    InAppPageOptions options;
    options.headers.append({QByteArrayLiteral("authorization"), "Bearer " + accessToken.toUtf8()});
    // The page is launched only if the opener accepts the address first; a refusal at either step
    // ends in the same message.
    if (!opener.canLaunch(url) || !opener.launchPage(url, options)) {
        // A diagnostic line of its own, written as it is, not an error of a request; and the
        // customer is told, or the print icon would seem to do nothing.
        qWarning().noquote() << QStringLiteral("Could not launch ") + url.toString(QUrl::FullyEncoded);
        CustomSnackBar::show(this, QStringLiteral("Nessun browser disponibile: impossibile aprire il documento."), 3000);
    }
}

QCoro::Task<void> DDTListScreen::printPeriod() {
    QPointer<DDTListScreen> self(this);
    // A double click or a second press while the first is under way opens nothing more.
    const qint64 now = appClock().now();
    // acting_ also blocks printing while openDocument runs. The time check covers a press that
    // comes just after a quick finish: with an interval of 400 ms and an accepted press at 10000,
    // one at 10300 is dropped and one at 10400 goes through. Dropped presses do not extend the
    // wait.
    if (acting_ || (lastPrintAt_ && now - *lastPrintAt_ < QApplication::doubleClickInterval())) co_return;
    lastPrintAt_ = now;
    acting_ = true;
    // Every path on which the screen survives must end here, or acting_ stays set and blocks later
    // openings and printings.
    const auto done = [&] {
        if (!self) return;
        acting_ = false;
        emit documentActionDone();
    };
    // The comparison is strict, so the same day for start and end brings up the alert, as does a
    // missing date.
    if (!start_ || !end_ || !(*start_ < *end_)) {
        co_await CustomAlertDialog::show(this, QStringLiteral("Seleziona un intervallo di date valido"), true);
        done();
        co_return;
    }
    Token token;
    try {
        token = co_await userModel::refreshToken();
    } catch (const std::exception &e) {
        // The token stays empty after a failure, so nothing is launched, but done() still runs.
        logError(e);
    }
    if (!self) co_return;
    if (!token.access.isEmpty()) {
        const values::DateTime first = values::DateTime::local(start_->year(), start_->month(), start_->day());
        const values::DateTime last = values::DateTime::local(end_->year(), end_->month(), end_->day());
        launch(QUrl(ddtModel::periodDocumentUrl(first, last, customer().conto)), token.access);
    }
    done();
}

QCoro::Task<void> DDTListScreen::openDocument(int row) {
    QPointer<DDTListScreen> self(this);
    if (acting_ || row < 0 || row >= documents_.size()) co_return;
    acting_ = true;
    // Kept by value: a refresh may replace the list while the requests run.
    const DDTDelivery document = documents_.at(row);
    QString signedName = document.nomefilefirma;
    // A file name made only of spaces becomes empty and counts as no signed copy. The stripped
    // name serves just for that test; getLinkDDT receives the document unchanged.
    signedName.remove(QLatin1Char(' '));
    Token token;
    QString link;
    try {
        token = co_await userModel::refreshToken();
        if (!token.access.isEmpty() && !signedName.isEmpty()) link = co_await ddtModel::getLinkDDT(document);
    } catch (const std::exception &e) {
        logError(e);
        // The token may have arrived before the link request failed; clearing it makes both
        // failures skip the launch below.
        token = Token{};
    }
    if (!self) co_return;
    // A signed document whose link came back empty opens nothing; it does not fall back to the
    // unsigned copy.
    if (!token.access.isEmpty()) {
        if (signedName.isEmpty())
            launch(QUrl(ddtModel::unsignedDocumentUrl(document.keydoc)), token.access);
        else if (!link.isEmpty())
            launch(QUrl(ddtModel::signedDocumentUrl(link)), token.access);
    }
    // Cleared before the signal, so a receiver can start the next action straight from its slot.
    acting_ = false;
    emit documentActionDone();
}

/*
 * Lists the goods lent to a customer, in a table that scrolls sideways. The constructor replaces
 * the column sizing the base class set up, then starts the requests; fetch() returns the function
 * that fills the model.
 */
#include "Screens/3_Clients/LoanToUse/LoanListScreen.h"

#include "Models/values.h"

#include <QHeaderView>
#include <QTableView>

LoanListScreen::LoanListScreen(QWidget *parent)
    : CustomerTableScreen(QStringLiteral("Elenco Parco installato"), QStringLiteral("Non sono presenti articoli"),
                          {QStringLiteral("# Id"), QStringLiteral("Descrizione"), QStringLiteral("Quantità"),
                           QStringLiteral("Ultima modifica")},
                          parent) {
    setObjectName(QStringLiteral("LoanListScreen"));
    // Descriptions can be long: columns take their content's width and the table scrolls sideways.
    table()->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Fills the space left over when the contents are narrower than the table.
    table()->horizontalHeader()->setStretchLastSection(true);
    // The shared set-up turns this bar off, which would leave columns beyond the edge without one.
    table()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    start();
}

QCoro::Task<std::function<int()>> LoanListScreen::fetch(std::int64_t conto) {
    QList<LoanToUse> loans = co_await loanToUseModel::fetchLoanToUses(conto);
    // The list moves into the function, since the rows are built later, when load() accepts the
    // answer.
    std::function<int()> apply = [this, loans = std::move(loans)] {
        QVector<TableRow> rows;
        rows.reserve(loans.size());
        for (const LoanToUse &l : loans) {
            TableRow r;
            r.cells = {
                {l.codart}, {l.descrizione.toUpper()}, {QString::number(l.quantita)}, {values::dayMonthYear(l.ultagg)}};
            rows.append(std::move(r));
        }
        model()->setRows(std::move(rows));
        return int(loans.size());
    };
    co_return apply;
}

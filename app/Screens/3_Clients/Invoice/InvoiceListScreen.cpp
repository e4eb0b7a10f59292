/*
 * Lists a customer's invoices as rows of text. fetch() awaits the invoices and returns a function
 * that turns them into rows through rowFor(); the base class runs it if the answer is still
 * wanted.
 */
#include "Screens/3_Clients/Invoice/InvoiceListScreen.h"

#include "Models/values.h"

InvoiceListScreen::InvoiceListScreen(QWidget *parent)
    : CustomerTableScreen(QStringLiteral("Elenco Fatture"), QStringLiteral("Non sono presenti fatture"),
                          {QStringLiteral("# Id"), QStringLiteral("data Doc."), QStringLiteral("Tipo doc."),
                           QStringLiteral("Importo"), QStringLiteral("Saldo")},
                          parent) {
    setObjectName(QStringLiteral("InvoiceListScreen"));
    start();
}

// Year 2024, series A and number 15 give the id "2024#A#15". A balance of exactly 0 reads
// "Saldato"; a negative one shows its amount but is not red.
TableRow InvoiceListScreen::rowFor(const Invoice &i) {
    TableRow r;
    r.cells = {
        {QString::number(i.annodoc) + QLatin1Char('#') + i.seriedoc + QLatin1Char('#') + QString::number(i.numdoc)},
        {values::dayMonthYear(i.datadoc)},
        {i.tipodoc},
        {values::euroCurrency(i.importo)},
        {i.saldo == 0 ? QStringLiteral("Saldato") : values::euroCurrency(i.saldo)}};
    r.red = i.saldo > 0;
    return r;
}

QCoro::Task<std::function<int()>> InvoiceListScreen::fetch(std::int64_t conto) {
    QList<Invoice> invoices = co_await invoiceModel::fetchInvoices(conto);
    // Using this is sound because load() checks that the screen exists before calling the
    // function. The returned count decides between table and empty text.
    std::function<int()> apply = [this, invoices = std::move(invoices)] {
        QVector<TableRow> rows;
        rows.reserve(invoices.size());
        for (const Invoice &i : invoices) rows.append(rowFor(i));
        model()->setRows(std::move(rows));
        return int(invoices.size());
    };
    co_return apply;
}

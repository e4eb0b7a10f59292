// A customer's invoices ("app/fatture"): parseInvoices over Response::utf8(), printed as the
// list prints them.
#include "fuzzing.h"

#include "Models/invoiceModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asStrictUtf8(input, [](const QString &text) {
        for (const Invoice &i : invoiceModel::parseInvoices(text)) {
            values::dayMonthYear(i.datadoc);
            expectPrintedDecimal(i.importo);
            expectPrintedDecimal(i.saldo);
        }
    });
}

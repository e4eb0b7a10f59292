// A customer's invoices ("app/fatture"): parseInvoices over Response::utf8().
#include "fuzzing.h"

#include "Models/invoiceModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asStrictUtf8(input, [](const QString &text) { invoiceModel::parseInvoices(text); });
}

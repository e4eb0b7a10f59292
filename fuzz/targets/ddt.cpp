// A customer's delivery notes ("app/ddt"): parseDDT over Response::utf8(), printed as the list
// prints them. The unsigned copy's address made from a note's key stays in its folder on the API
// host.
#include "fuzzing.h"

#include "Models/ddtModel.h"
#include "config.h"

void fuzzing::readOne(const QByteArray &input) {
    asStrictUtf8(input, [](const QString &text) {
        for (const DDTDelivery &d : ddtModel::parseDDT(text)) {
            values::dayMonthYear(d.datadoc);
            values::dayMonthYear(d.datacons);
            expectPrintedDecimal(d.importo);
            expectInsideFolder(ddtModel::unsignedDocumentUrl(d.keydoc), config().apiHost, "/app/ddt/get/");
        }
    });
}

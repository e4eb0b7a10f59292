// The drivers and their vans for the assignment screen ("api/elenco-autisti/", read whatever the
// status): parseCamion over Response::text().
#include "fuzzing.h"

#include "Models/documentiScansioniModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) { documentiScansioniModel::parseCamion(text); });
}

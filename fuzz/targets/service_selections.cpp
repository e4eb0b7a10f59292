// The selection lists of a call's report (kitchens, rooms, laundries, kinds of work, machines,
// zones): parseSelections over Response::text().
#include "fuzzing.h"

#include "Models/serivceModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) { serivceModel::parseSelections(text); });
}

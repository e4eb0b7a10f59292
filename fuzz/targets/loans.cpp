// A customer's goods on loan ("app/comodati"): parseLoanToUses over Response::utf8().
#include "fuzzing.h"

#include "Models/loanToUseModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asStrictUtf8(input, [](const QString &text) { loanToUseModel::parseLoanToUses(text); });
}

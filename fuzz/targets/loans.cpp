// A customer's goods on loan ("app/comodati"): parseLoanToUses over Response::utf8(), printed as
// the list prints them.
#include "fuzzing.h"

#include "Models/loanToUseModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asStrictUtf8(input, [](const QString &text) {
        for (const LoanToUse &l : loanToUseModel::parseLoanToUses(text)) values::dayMonthYear(l.ultagg);
    });
}

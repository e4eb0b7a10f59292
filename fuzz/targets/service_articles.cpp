// The articles offered for a call ("service/elenco-articoli"): parseArticoService over
// Response::text(); a chosen article goes into the saved call (toJson).
#include "fuzzing.h"

#include "Models/serivceModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) {
        for (const ArticoService &a : serivceModel::parseArticoService(text)) {
            expectPrintedDecimal(a.prezzo);
            a.toJson().dump();
        }
    });
}

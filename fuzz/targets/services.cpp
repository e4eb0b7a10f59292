// A technician's open and closed calls ("service/elenco-chiamate-aperte", "...-chiuse/"):
// parseServices over the strict UTF-8 text callList makes. A call is saved back with its opening
// date written as the server keeps it (toJsonApi), and the server sends that text back in the
// next list: it must read as the same moment. A call's place becomes a route.
#include "fuzzing.h"

#include "Models/serivceModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asStrictUtf8(input, [](const QString &text) {
        for (const ServiceCsPtr &call : serivceModel::parseServices(text)) {
            const nlohmann::ordered_json saved = call->toJsonApi();
            const std::string opened = saved.at("datachia_apertura").get<std::string>();
            const std::optional<values::DateTime> back = values::parseIso(QString::fromStdString(opened));
            expect(back && back->microsecondsSinceEpoch == call->datachia_apertura.microsecondsSinceEpoch,
                   "a call's opening date saved and read back is another moment");
            saved.dump();
            values::shortDateUS(call->datachia_apertura);
            expectRouteTo(call->latitudine, call->longitudine);
            for (const ArticoService &a : call->articoli) expectPrintedDecimal(double(a.quantita) * a.prezzo);
        }
    });
}

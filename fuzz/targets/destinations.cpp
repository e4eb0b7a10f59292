// A customer's destinations ("app/anagrafica?conto="): parseDestinations over Response::text().
// A destination is stored inside the chosen customer's record and must read back the same.
#include "fuzzing.h"

#include "Models/jsonread.h"
#include "Models/orderModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) {
        for (const Destination &d : destinationModel::parseDestinations(text)) {
            const Destination back = Destination::fromJsonShared(jsonread::parse(storedForm(d.toJson())));
            expect(back == d, "a destination stored and read back differs");
        }
    });
}

// The signed-in customer's own record ("app/anagrafica" without a query), read as fetchAnagra
// reads it: Response::text(), then anagraModel::parseAnagra. The record
// is then stored (toJson) as the chosen customer and must read back the same, less the
// destination name the stored form does not keep.
#include "fuzzing.h"

#include "Models/anagraModel.h"
#include "Models/jsonread.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) {
        const Anagra a = anagraModel::parseAnagra(text);

        Anagra expected = a;
        expected.nomeDestinazione.clear();
        const Anagra back = Anagra::fromJsonShared(jsonread::parse(storedForm(a.toJson())));
        expect(back == expected, "a customer record stored and read back differs");
    });
}

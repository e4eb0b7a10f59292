// The whole customer registry an administrator chooses from ("app/anagrafica?type=all"):
// parseAnagraAll over the body's bytes. Its first entry and the customer's own record read from
// the same text (parseAnagra) are one record and must read the same, and an entry
// chosen is stored (toJson) and must read back the same, less the destination name.
#include "fuzzing.h"

#include "Models/anagraModel.h"
#include "Models/jsonread.h"

void fuzzing::readOne(const QByteArray &input) {
    refusing([&] {
        const QList<Anagra> registry = anagraModel::parseAnagraAll(input);
        for (const Anagra &a : registry) {
            Anagra expected = a;
            expected.nomeDestinazione.clear();
            const Anagra back = Anagra::fromJsonShared(jsonread::parse(storedForm(a.toJson())));
            expect(back == expected, "a registry entry stored and read back differs");
        }
        // The same answer through the own-record reader, which reads its first entry.
        if (registry.isEmpty()) return;
        QString text;
        try {
            text = api::decodeUtf8Strict(input);
        } catch (const AppError &) {
            return;
        }
        expect(anagraModel::parseAnagra(text) == registry.front(),
               "the registry's first entry and the same record read as the customer's own differ");
    });
}

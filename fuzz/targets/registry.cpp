// The whole customer registry an administrator chooses from ("app/anagrafica?type=all"):
// parseAnagraAll over the body's bytes. Its entries and the customer's own record
// (Anagra::fromJson over the same element) are one record and must read the same, and an entry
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
        // The same elements through the own-record reader, where that one reads them at all.
        nlohmann::json list;
        try {
            list = jsonread::parse(api::decodeUtf8Strict(input));
        } catch (const AppError &) {
            return;
        }
        expect(list.is_array() && list.size() == size_t(registry.size()),
               "the registry and the JSON reader see a different number of entries");
        for (qsizetype i = 0; i < registry.size(); ++i) {
            refusing([&] {
                expect(Anagra::fromJson(list[size_t(i)]) == registry[i],
                       "a registry entry and the same record read as the customer's own differ");
            });
        }
    });
}

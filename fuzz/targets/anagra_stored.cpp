// The chosen customer as the store keeps it, read as fetchAnagraFromPref reads it:
// Anagra::fromJsonShared over the stored text. What it reads is written back by the next
// choice of the same customer and must read back the same.
#include "fuzzing.h"

#include "Models/anagraModel.h"
#include "Models/jsonread.h"

void fuzzing::readOne(const QByteArray &input) {
    const QString stored = storedText(input);
    // fetchAnagraFromPref's own steps; it keeps them inside the coroutine.
    if (stored.isEmpty()) return;
    refusing([&] {
        const Anagra a = Anagra::fromJsonShared(jsonread::parse(stored));
        const Anagra back = Anagra::fromJsonShared(jsonread::parse(storedForm(a.toJson())));
        expect(back == a, "a stored customer record written again reads back differently");
    });
}

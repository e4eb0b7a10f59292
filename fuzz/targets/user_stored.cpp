// The profile as the store keeps it, read as fetchUserFromPref reads it (parseStoredUser). The
// drawers read it and the account screens store it again: it must read back the same.
#include "fuzzing.h"

#include "Models/userModel.h"

void fuzzing::readOne(const QByteArray &input) {
    refusing([&] {
        const User u = userModel::parseStoredUser(storedText(input));
        const User again = userModel::parseStoredUser(storedForm(u.toJsonShared()));
        expect(again.toJsonShared() == u.toJsonShared(), "a stored profile written again reads back differently");
    });
}

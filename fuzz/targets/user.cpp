// The signed-in user's profile ("users/get-user-data/"): parseUser over Response::text(). The
// profile is stored in its short form (saveUserPrefs) and must read back as that form says.
#include "fuzzing.h"

#include "Models/userModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) {
        const User u = userModel::parseUser(text);
        const User back = userModel::parseStoredUser(storedForm(u.toJsonShared()));
        expect(back.toJsonShared() == u.toJsonShared(), "a profile stored and read back differs");
    });
}

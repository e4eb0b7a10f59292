// The sign-in and refresh answers ("users/login/", "users/token/refresh/"), stored as they came
// and read again by fetchTokenFromPref: parseToken over Response::text(), then the expiry check
// every request makes on the access token. The stored form written at sign-out (toJson) reads
// back the same pair.
#include "fuzzing.h"

#include "Models/userModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) {
        const Token t = userModel::parseToken(text);
        Token pair = t;
        pair.code.clear();
        expect(userModel::parseToken(storedForm(t.toJson())) == pair, "a token pair stored and read back differs");
        userModel::isAccessTokenExpired(t.access);
    });
}

// The access token's payload, read by isAccessTokenExpired before every request. The input is
// tried as the payload JSON itself (base64url between a header and a signature, as the server
// signs it) and as the whole token text. Expiry only ever moves one way: a token expired at some
// moment stays expired at every later one.
#include "fuzzing.h"

#include "Models/userModel.h"

#include <QDateTime>

namespace {

void check(const QString &access) {
    // Dart's date range, the widest a server could mean.
    constexpr qint64 kFar = 8'640'000'000'000'000;
    constexpr qint64 kToday = 1'790'000'000'000;  // a fixed day, so a finding reproduces
    fuzzing::refusing([&] {
        const bool longAgo = userModel::isAccessTokenExpired(access, QDateTime::fromMSecsSinceEpoch(-kFar, Qt::UTC));
        const bool now = userModel::isAccessTokenExpired(access, QDateTime::fromMSecsSinceEpoch(kToday, Qt::UTC));
        const bool farAhead = userModel::isAccessTokenExpired(access, QDateTime::fromMSecsSinceEpoch(kFar, Qt::UTC));
        fuzzing::expect((!longAgo || now) && (!now || farAhead), "an expired access token became valid later");
    });
}

}  // namespace

void fuzzing::readOne(const QByteArray &input) {
    const QByteArray payload =
        input.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    check(QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.") + QString::fromLatin1(payload) +
          QStringLiteral(".c2lnbmF0dXJh"));
    check(QString::fromUtf8(input));
}

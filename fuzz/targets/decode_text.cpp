// Text decoding by the declared charset (api::decodeText, behind Response::text()): the first
// line of the input is the Content-Type header, the rest the body. A body read as UTF-8 or
// Latin-1 gives back exactly its bytes when encoded again (less a UTF-8 byte-order mark).
#include "fuzzing.h"

void fuzzing::readOne(const QByteArray &input) {
    const std::pair<QByteArray, QByteArray> parts = firstLineAndRest(input);
    const QByteArray &contentType = parts.first;
    const QByteArray &body = parts.second;
    refusing([&] {
        const QString text = api::decodeText(body, contentType);
        const QByteArray charset = api::charsetOf(contentType);
        if (charset == "utf-8" || charset == "utf8") {
            const QByteArray bytes = body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
            expect(text.toUtf8() == bytes, "a body accepted as UTF-8 does not encode back to its bytes");
        } else if (charset.isEmpty() || charset == "iso-8859-1" || charset == "latin1") {
            expect(text.toLatin1() == body && text.size() == body.size(),
                   "a body read as Latin-1 does not encode back to its bytes");
        }
    });
    refusing([&] {
        const QString text = api::decodeUtf8Strict(input);
        const QByteArray bytes = input.startsWith("\xEF\xBB\xBF") ? input.mid(3) : input;
        expect(text.toUtf8() == bytes, "a body accepted as UTF-8 does not encode back to its bytes");
    });
}

// Errors that cross co_await from the request functions to the screen that started them.
// Messages name what failed (a key, a path) and never carry tokens, passwords or bodies.
#pragma once

#include "core_export.h"

#include <stdexcept>
#include <string>

class CORE_EXPORT AppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The request never got an answer: no connection, TLS failure, time-out, broken transfer.
class CORE_EXPORT NetworkError : public AppError {
public:
    // What kind of failure it was, as far as the client can tell: whether the request can have
    // reached the server decides whether sending it again is safe.
    enum class Kind {
        Unreachable,  // no connection was made: nothing reached the server
        Dropped,  // the connection broke on the way: the server may have the request
        TimedOut,  // no answer in time: the server may have the request
        Tls,  // the server's certificate was refused: a setting to mend, not a dead spot
        Other,
    };
    explicit NetworkError(const std::string &what, Kind kind = Kind::Other) : AppError(what), kind_(kind) {}
    explicit NetworkError(const char *what, Kind kind = Kind::Other) : AppError(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The answer arrived but cannot be read: bad charset bytes, not JSON, wrong shape, a key missing
// or of the wrong type.
class CORE_EXPORT DecodeError : public AppError {
public:
    using AppError::AppError;
};

// The one message of an answer whose object names a key twice, whichever reader meets it.
inline constexpr char kRepeatedKey[] = "JSON non valido: chiave ripetuta in un oggetto";

#include <QString>

// The diagnostic line every screen writes when a request fails: "ERRORE " and the error.
CORE_EXPORT void logError(const QString &what);
CORE_EXPORT void logError(const std::exception &e);

// What the person is told when a request got no answer. A server whose certificate was refused
// was never sent anything, and no check of the connection will mend it: it is told apart from a
// server that could not be reached.
CORE_EXPORT QString noAnswerText(const NetworkError &error);
// The sentence for a server that could not be reached, and the one for a refused certificate.
CORE_EXPORT extern const QString kServerUnreachableText;
CORE_EXPORT extern const QString kServerIdentityRefusedText;

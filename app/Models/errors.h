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
    using AppError::AppError;
};

// The answer arrived but cannot be read: bad charset bytes, not JSON, wrong shape, a key missing
// or of the wrong type.
class CORE_EXPORT DecodeError : public AppError {
public:
    using AppError::AppError;
};

#include <QString>

// The diagnostic line every screen writes when a request fails: "ERRORE " and the error.
CORE_EXPORT void logError(const QString &what);
CORE_EXPORT void logError(const std::exception &e);

// One request, one widget, one step: the result of a task is applied to the object that asked for
// it, if that object still exists when the answer arrives. Screens and dialogs go away while
// their requests are under way; this keeps the check in one place instead of a QPointer and an
// early return in every coroutine. Flows of several steps (ask, wait, ask again) keep their own
// guards after each co_await.
#pragma once

#include "Models/errors.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <exception>
#include <optional>
#include <utility>

// What a task ended with: its value, or the error it threw (already logged).
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool failed() const { return !value.has_value(); }
};

// Unlike QCoro::connect, an error reaches apply (as a failed outcome) instead of escaping the
// continuation.
template <typename T, typename Context, typename Apply>
void applyTo(Context *context, QCoro::Task<T> task, Apply apply) {
    auto run = [](QPointer<Context> target, QCoro::Task<T> pending, Apply step) -> QCoro::Task<void> {
        Outcome<T> outcome;
        try {
            outcome.value.emplace(co_await pending);
        } catch (const std::exception &e) {
            logError(e);
            outcome.error = std::current_exception();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        if (target) step(std::move(outcome));
    };
    run(QPointer<Context>(context), std::move(task), std::move(apply));
}

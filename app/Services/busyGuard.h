// One press, one request: an action that sends something holds a BusyGuard while it runs, and a
// second press (a double click, a held Enter, a press during a token refresh) finds it taken and
// does nothing. Buttons may stay enabled; the guard, not the look, keeps the request single.
#pragma once

#include <memory>
#include <optional>

class BusyGuard {
public:
    // Released when the last copy goes, even after the guard's owner has gone: the flag is shared
    // with the holds, so a coroutine that outlives its screen never writes into freed memory.
    class Hold {
    public:
        explicit Hold(std::shared_ptr<bool> flag) : flag_(std::move(flag)) { *flag_ = true; }
        Hold(Hold &&other) noexcept = default;
        Hold &operator=(Hold &&other) noexcept {
            if (this != &other) {
                release();
                flag_ = std::move(other.flag_);
            }
            return *this;
        }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        ~Hold() { release(); }
        // Ends the hold early (the action is over before its coroutine ends).
        void release() {
            if (flag_) *flag_ = false;
            flag_.reset();
        }

    private:
        std::shared_ptr<bool> flag_;
    };

    bool busy() const { return *flag_; }
    // A hold while the action is free; nothing while a run is still going on.
    [[nodiscard]] std::optional<Hold> tryHold() {
        if (*flag_) return std::nullopt;
        return std::optional<Hold>(std::in_place, flag_);
    }

private:
    std::shared_ptr<bool> flag_ = std::make_shared<bool>(false);
};

// Waiting for one signal that may fire several times or from a destructor. A plain signal
// awaiter queues one resumption per emission and drops it when the sender is gone; this one stops
// listening at the first accepted emission and resumes exactly once, from the event loop rather
// than inside the emission.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QVariant>

#include <coroutine>
#include <functional>

class ResumeOnce {
public:
    // connect is called when the coroutine suspends; it connects the signal (without a context
    // object, so a sender being destroyed still delivers) and calls deliver with the result.
    using Deliver = std::function<void(const QVariant &)>;
    using Connect = std::function<QMetaObject::Connection(Deliver deliver)>;

    explicit ResumeOnce(Connect connect) : connect_(std::move(connect)) {}
    ~ResumeOnce() { QObject::disconnect(conn_); }
    // g++ copies an awaiter before suspending; nothing is connected until await_suspend, so a
    // copy carries only the connect function.
    ResumeOnce(const ResumeOnce &other) : connect_(other.connect_) {}
    ResumeOnce &operator=(const ResumeOnce &) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        conn_ = connect_([this, waiting](const QVariant &result) {
            if (done_) return;
            done_ = true;
            QObject::disconnect(conn_);
            result_ = result;
            QMetaObject::invokeMethod(
                qApp, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        });
    }
    QVariant await_resume() const { return result_; }

private:
    Connect connect_;
    QMetaObject::Connection conn_;
    QVariant result_;
    bool done_ = false;
};

// What the data-layer and screen tests share: the demo API on a free loopback port with its CA
// trusted by configuration, an in-memory store, and a way to wait for a coroutine.
#pragma once

#include "Models/errors.h"
#include "Platform/platform.h"
#include "Platform/store.h"
#include "Platform/wallClock.h"
#include "Services/apiClient.h"
#include "config.h"

#include <demoapi/DemoApi.h>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <nlohmann/json.hpp>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace testsupport {

// Runs the event loop until the task finishes; rethrows its error. Fails the test (by throwing)
// when it does not finish within the limit, so a hang shows as a failure, not a stuck suite.
template <typename T>
T await(QCoro::Task<T> task, int limitMs = 20000) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!done) throw std::runtime_error("coroutine did not finish in time");
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<void> task, int limitMs = 20000) {
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    };
    await(wrapped(std::move(task)), limitMs);
}

// Warnings Qt prints for what is a fault in the program, not in its input: a connection to a
// null object or to a missing signal, an object or timer touched from the wrong thread, a model
// breaking the rules its views rely on. Each fails the case that prints it (from init(): Qt drops
// the patterns after each test function).
inline void failOnFaultWarnings() {
    static const char *const patterns[] = {
        R"(^QObject::connect.*(invalid nullptr parameter|No such (signal|slot)|Cannot connect|Cannot queue))",
        R"(^QObject: Cannot create children for a parent that is in a different thread)",
        R"(^QObject::(startTimer|killTimer): Timers cannot be (started|stopped) from another thread)",
        R"(^QObject::setParent: Cannot set parent, new parent is in a different thread)",
        R"(^QSocketNotifier: Socket notifiers cannot be enabled or disabled from another thread)",
        R"(^QBasicTimer::start: QBasicTimer can only be used with threads started with QThread)",
        R"(^QAbstractItemModelTester)",
        R"(^QWidget::setParent.*different thread)",
    };
    for (const char *p : patterns) QTest::failOnWarning(QRegularExpression(QString::fromLatin1(p)));
}

// The demo server's day, the one its sample data is dated from.
inline QDate demoToday() { return QDate::fromJulianDay(QDate(1970, 1, 1).toJulianDay() + demoapi::sampleToday()); }

// The demo API started once per test executable, with the client configured to reach it.
// Until the client has no transfer and no parse under way, and running everything posted
// meanwhile started none: what the screens asked for has arrived and been applied. A parse counts
// until its caller has resumed, so the request that follows it is seen. Each step waits for that
// state, not for a time; false when it never comes within guardMs (a hang guard).
inline bool settleClient(int guardMs = 20000) {
    const QDeadlineTimer guard(guardMs);
    for (int turn = 0; turn < 3; ++turn) {
        if (!QTest::qWaitFor([] { return api::workUnderWay() == 0; }, int(std::max<qint64>(0, guard.remainingTime()))))
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (api::workUnderWay() != 0) turn = -1;  // the posted events started more: from the top
    }
    return true;
}

class DemoServer {
public:
    // options: the server's, beyond its certificates (a benchmark's large catalogue).
    explicit DemoServer(demoapi::Options o = {}) {
        o.certFile = demoapi::bundledCertFile();
        o.keyFile = demoapi::bundledKeyFile();
        // Qt loads its TLS backend once per process and warns from inside that loading about a
        // connection of its own; loaded here, before any case, the warning counts against none.
        QSslSocket::supportsSsl();
        api_ = std::make_unique<demoapi::DemoApi>(o);
        port_ = api_->start();
        Config c;
        c.apiHost = QStringLiteral("127.0.0.1:%1").arg(port_);
        c.siteHost = c.apiHost;
        c.imageHost = QStringLiteral("127.0.0.1:1");
        c.extraCaFile = QString::fromStdString(demoapi::bundledCaFile());
        c.requestTimeoutMs = 10000;
        setConfig(c);
        resetStore();
        standOnDemoDay();
    }
    ~DemoServer() {
        api_->stop();
        platform().wallClock.reset();
    }

    // The client's calendar stands still at this moment: a case that needs a date of its own (the
    // last minute of a year) sets it; reset() brings the demo's day back.
    void setNow(const QDateTime &at) {
        if (!calendar_) standOnDemoDay();
        calendar_->set(at);
    }
    // The client's calendar at the morning of the day the demo's data is dated from, whatever
    // the system's clock says meanwhile: a case never sees the date change under it.
    void standOnDemoDay() {
        auto fixed = std::make_unique<FixedWallClock>(QDateTime(demoToday(), QTime(10, 0)));
        calendar_ = fixed.get();
        platform().wallClock = std::move(fixed);
    }

    demoapi::DemoApi &api() { return *api_; }

    // A stored session as a sign-in leaves it: the demo's own tokens for this account, the access
    // token valid for ten minutes.
    void signIn(const std::string &email) {
        const nlohmann::ordered_json session{
            {"access", api_->issueAccessToken(email, QDateTime::currentSecsSinceEpoch() + 600)},
            {"refresh", api_->issueRefreshToken(email)}};
        store_->put(StoreKey::Token, QString::fromStdString(session.dump()));
    }
    int port() const { return port_; }

    // A fresh empty store; returns it for direct inspection.
    InMemoryStore &resetStore() {
        auto s = std::make_unique<InMemoryStore>();
        store_ = s.get();
        setStore(std::move(s));
        return *store_;
    }
    InMemoryStore &memory() { return *store_; }

    // Waits until the client has no transfer and no parse under way any more (a previous test's
    // screens may still have had some). Fails the test when that never comes (a hang guard).
    void quiesce(int limitMs = 10000) {
        if (!settleClient(limitMs))
            QFAIL(qPrintable(QStringLiteral("%1 transfers still under way").arg(api::workUnderWay())));
    }

    // Between test functions (from init()): no scripts, no records, sample data back, empty
    // store, the worker pool as it runs for users, and the warnings that mean a fault failing the
    // case that prints them.
    void reset() {
        failOnFaultWarnings();
        // Scripts first: a request still on its way would otherwise stall after the release.
        api_->clearScripts();
        api_->releaseStalls();
        api::workerTesting::setHeld(false);
        api::workerTesting::setFinishBeforeAwait(false);
        quiesce();
        api_->resetData();
        api_->clearRequests();
        resetStore();
        standOnDemoDay();
    }

    // The demo's own answer to a GET with this account's token: the shape a larger answer of the
    // same route is built from. Its own request is taken off the records (all records are
    // cleared), so call it before what the test then looks for there.
    nlohmann::json answerTo(const std::string &email, const QString &path, const api::Query &query = {}) {
        const QString access =
            QString::fromStdString(api_->issueAccessToken(email, QDateTime::currentSecsSinceEpoch() + 600));
        api::Request request;
        request.path = path;
        request.query = query;
        request.headers = api::Headers::A;
        request.accessToken = access;
        const api::Response r = await(api::send(std::move(request)));
        if (r.status != 200)
            throw std::runtime_error("demo answer " + path.toStdString() + ": status " + std::to_string(r.status));
        api_->clearRequests();
        return nlohmann::json::parse(r.body.toStdString());
    }

    // The demo's own record of one of Bar Centrale's delivery notes (account 1001), by its number:
    // its key and file name carry the year the demo dates it in. Clears the records, as answerTo.
    nlohmann::json demoNote(int numdoc) {
        const nlohmann::json notes = answerTo("cliente@fieldora.demo", QStringLiteral("app/ddt"),
                                              {{QStringLiteral("conto"), {QStringLiteral("1001")}}});
        for (const nlohmann::json &n : notes)
            if (n.at("numdoc") == numdoc) return n;
        throw std::runtime_error("demo note " + std::to_string(numdoc) + " not found");
    }

private:
    std::unique_ptr<demoapi::DemoApi> api_;
    int port_ = -1;
    InMemoryStore *store_ = nullptr;
    FixedWallClock *calendar_ = nullptr;
};

// n copies of item, each changed by vary(copy, index) so the rows stay distinct.
template <typename Vary>
std::string repeated(const nlohmann::json &item, int n, Vary vary) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
        nlohmann::json copy = item;
        vary(copy, i);
        list.push_back(std::move(copy));
    }
    return list.dump();
}

}  // namespace testsupport

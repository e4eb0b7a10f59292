// What every screen suite does around its cases, in one place: the suite's start (test paths,
// the application's look and language, a connectivity the test sets, the demo API), a clean
// server, store and configuration before each case, a role's session and the chosen customer
// stored the way a previous run leaves them, a fresh window, and after each case the window
// gone and its transfers finished before the next case starts.
#pragma once

#include "Models/anagraModel.h"
#include "Models/serivceModel.h"
#include "Platform/downloads.h"
#include "Platform/imageCache.h"
#include "Platform/platform.h"
#include "main.h"
#include "screentesting.h"
#include "testsupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace screentesting {

inline const QString kCustomerEmail = QStringLiteral("cliente@fieldora.demo");
inline const QString kAdminEmail = QStringLiteral("admin@fieldora.demo");

// The demo's first customer, as the registry or a sign-in stores it.
inline Anagra demoCustomer() {
    Anagra customer;
    customer.conto = 1001;
    customer.ragSoc = QStringLiteral("Bar Centrale Srl");
    return customer;
}

struct SuiteOptions {
    // Pictures from the demo API's picture host instead of an address that refuses at once.
    bool servePictures = false;
};

class ScreenFixture {
public:
    // From the suite's initTestCase().
    void startSuite(SuiteOptions options = {}) {
        QStandardPaths::setTestModeEnabled(true);
        installLookAndLanguage();
        platform().connectivity = std::make_unique<Connectivity>();
        server_ = std::make_unique<testsupport::DemoServer>();
        if (options.servePictures) {
            Config c = config();
            c.imageHost = QStringLiteral("127.0.0.1:%1").arg(server_->api().imagePort());
            setConfig(c);
        }
        suiteConfig_ = config();
    }

    // From init(): the server's sample data, no scripts or records, an empty store, the suite's
    // configuration, no cached pictures and no service report remembered as sent, as at the start
    // of a run. The window is opened by openWindow(), after whatever the case needs stored first.
    void startCase() {
        server_->reset();
        setConfig(suiteConfig_);
        imageCache::clear();
        serviceReports::forgetAll();
        // No field work left by an earlier case, and nobody's session until the case stores one.
        QDir(defaultOutboxFolder()).removeRecursively();
        sessionAccount_.clear();
    }

    // A session of this account as a sign-in leaves it.
    // The outbox of the window opened next works for that account, as after a sign-in.
    void storeSession(const QString &email) {
        server_->signIn(email.toStdString());
        sessionAccount_ = email;
        if (window_) window_->context().outbox->setAccount(email);
    }
    // The customer chosen earlier, as the store keeps it.
    void storeCustomer(const Anagra &customer) { QVERIFY(testsupport::await(anagraModel::saveAnagraPrefs(customer))); }
    // Saved documents go to a folder of this case's own; with a download manager when asked.
    QString useTemporaryDownloads(bool withManager = false) {
        downloads_ = std::make_unique<QTemporaryDir>();
        setDownloadsFolder(downloads_->path());
        if (withManager) {
            setDownloadManager(std::make_unique<DownloadManager>(downloads_->filePath(QStringLiteral(".tasks.ini"))));
        }
        return downloads_->path();
    }

    // The window goes, as when the client is closed; what it kept on disk stays.
    void closeWindow() { window_.reset(); }

    // A new window; the previous one (if any) goes first.
    AppWindow &openWindow() {
        window_.reset();
        window_ = std::make_unique<AppWindow>();
        if (!sessionAccount_.isEmpty()) window_->context().outbox->setAccount(sessionAccount_);
        return *window_;
    }

    // From cleanup(): the window and its screens go, stalled answers are let through and every
    // transfer and parse still under way ends here, not in the next case's records.
    void endCase() {
        window_.reset();
        // Scripts off before the release: a request still on its way must not stall after it.
        server_->api().clearScripts();
        server_->api().releaseStalls();
        api::workerTesting::setHeld(false);
        api::workerTesting::setFinishBeforeAwait(false);
        server_->quiesce();
        setDownloadManager(nullptr);
        setDownloadsFolder(QString());
        downloads_.reset();
        setConfig(suiteConfig_);
    }

    // From cleanupTestCase(): nothing left under way, then the server stops.
    void endSuite() {
        endCase();
        server_.reset();
    }

    testsupport::DemoServer &server() { return *server_; }
    demoapi::DemoApi &api() { return server_->api(); }
    AppWindow *window() const { return window_.get(); }
    // The configuration every case starts from; a case may change config() freely.
    const Config &suiteConfig() const { return suiteConfig_; }

private:
    std::unique_ptr<testsupport::DemoServer> server_;
    std::unique_ptr<AppWindow> window_;
    std::unique_ptr<QTemporaryDir> downloads_;
    Config suiteConfig_;
    QString sessionAccount_;
};

}  // namespace screentesting

// The root of the application inside the window: the shared cart, the screen stack, the
// connectivity banner, and the start-up that chooses the first screen.
#pragma once

#include "app_export.h"
#include "appContext.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class Navigator;
class QLabel;
struct User;

class APP_EXPORT OrderApp : public QWidget {
    Q_OBJECT
public:
    explicit OrderApp(QWidget *parent = nullptr);
    ~OrderApp() override;

    // What the screens share; the root hands it to every screen it opens itself.
    const AppContext &context() const { return context_; }
    Order &cart() const { return *context_.cart; }
    Navigator *navigator() const { return navigator_; }
    // Runs the start-up sequence: loading page, session, profile, home of the role.
    QCoro::Task<void> start();

    // What the person reads once when the outbox found its store damaged at this start and kept it
    // aside; "" when it did not.
    static QString damagedStoreText(const QString &keptFolder, int recovered);
    // What the person reads when a full disk kept work from being stored and it could not be sent.
    static QString notKeptText(const QStringList &what);

    // How long "Back Online" stays after the connection has come back.
    static constexpr int kBackOnlineMs = 2000;

signals:
    void startupFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> postSignInSteps();
    void showBanner(bool online);
    AppContext context_;
    Navigator *navigator_;
    QWidget *banner_;
    QLabel *bannerText_;
    class ClockTimer *bannerTimer_;
    bool wasOffline_ = false;
    bool toldOfDamagedStore_ = false;
    // Work the full disk kept from being stored, said in one alert while it is on show.
    QStringList notKept_;
    QPointer<class CustomAlertDialog> notKeptAlert_;
};

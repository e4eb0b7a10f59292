// The root of the application inside the window: the shared cart, the screen stack, the
// connectivity banner, and the start-up that chooses the first screen.
#pragma once

#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class Navigator;
class Order;
class QLabel;
struct User;

class APP_EXPORT OrderApp : public QWidget {
    Q_OBJECT
public:
    explicit OrderApp(QWidget *parent = nullptr);
    ~OrderApp() override;

    static OrderApp *of(const QWidget *widget);
    Order &cart() const { return *cart_; }
    Navigator *navigator() const { return navigator_; }
    // Runs the start-up sequence: loading page, session, profile, home of the role.
    QCoro::Task<void> start();

signals:
    void startupFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> postSignInSteps();
    void showBanner(bool online);
    Order *cart_;
    Navigator *navigator_;
    QWidget *banner_;
    QLabel *bannerText_;
    class QTimer *bannerTimer_;
    bool wasOffline_ = false;
};

// The shared cart of the application that holds widget.
APP_EXPORT Order &sharedCart(const QWidget *widget);

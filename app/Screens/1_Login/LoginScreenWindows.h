#pragma once

#include "app_export.h"
#include "appContext.h"
#include "Services/busyGuard.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class CustomLoader;
class CustomTextField;
class QPushButton;
struct User;

// Where every user signs in, recovers a password or goes to registration.
class APP_EXPORT LoginScreenWindows : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreenWindows(const AppContext &context, QWidget *parent = nullptr);
    ~LoginScreenWindows() override;
    CustomTextField *emailField() const { return email_; }
    CustomTextField *passwordField() const { return password_; }
    QPushButton *signInButton() const { return signIn_; }

private:
    QCoro::Task<void> signIn();
    QCoro::Task<void> recoverPassword();
    QCoro::Task<void> openHomeFor(User user);
    // Ends a sign-in that cannot be finished: nothing of it stays stored, the form is usable again
    // and the message says why.
    QCoro::Task<void> failSignIn(QString message);
    void closeLoader();
    AppContext context_;
    CustomTextField *email_;
    CustomTextField *password_;
    QPushButton *signIn_;
    // One sign-in and one recovery at a time, from the press until the home is open or the
    // outcome is shown.
    BusyGuard signingIn_;
    BusyGuard recovering_;
    QPointer<CustomLoader> loader_;
};

// The warehouse steps before its home opens, shared with the start-up: when the location
// service is on and the location permission is not granted, the background-location dialog.
APP_EXPORT QCoro::Task<void> warehouseLocationSteps(QWidget *context);
// The technician's permission requests.
APP_EXPORT QCoro::Task<void> serviceLocationSteps();

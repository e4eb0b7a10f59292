/*
 * Declares a registration page that keeps its fields in one list, in form order, and sends them
 * through a private coroutine.
 */
#pragma once

#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class CustomTextField;
class QCheckBox;
class QPushButton;

// Creates a customer account.
class APP_EXPORT RegisterScreen : public QWidget {
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget *parent = nullptr);
    // Null when no field carries that exact hint.
    CustomTextField *field(const QString &hint) const;
    QCheckBox *termsBox() const { return terms_; }
    QPushButton *registerButton() const { return register_; }

private:
    QCoro::Task<void> submit();
    QList<CustomTextField *> fields_;
    QCheckBox *terms_;
    QPushButton *register_;
    bool busy_ = false;
};

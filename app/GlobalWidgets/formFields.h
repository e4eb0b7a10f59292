// The rounded form field of the sign-in and registration forms, with a check that runs when its
// form is submitted. The message shows under the box without taking layout space.
#pragma once

#include "app_export.h"

#include <QIcon>
#include <QLineEdit>
#include <QWidget>
#include <functional>

class QLabel;

class APP_EXPORT CustomTextField : public QWidget {
    Q_OBJECT
public:
    // check returns the message to show, or an empty text when the value is acceptable.
    using Check = std::function<QString(const QString &)>;

    CustomTextField(const QString &hint, bool password, Check check, QWidget *parent = nullptr,
                    const QIcon &prefixIcon = QIcon());

    QString text() const { return edit_->text(); }
    void setText(const QString &t) { edit_->setText(t); }
    QLineEdit *edit() const { return edit_; }
    QString hint() const { return edit_->placeholderText(); }
    // Runs the check, shows or clears the message; true when the value passes.
    bool validate();
    QString errorText() const;
    bool obscured() const { return edit_->echoMode() == QLineEdit::Password; }
    void setObscured(bool hidden);
    // Enter in the field goes on to the next control (the keyboard's "next"); a form whose Enter
    // is its one harmless action (signing in) asks for submitted() instead.
    void setSubmitsOnEnter(bool on) { submitsOnEnter_ = on; }

signals:
    // Enter in a field that submits on Enter.
    void submitted();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLineEdit *edit_;
    QLabel *error_;
    class QToolButton *eye_ = nullptr;
    Check check_;
    bool submitsOnEnter_ = false;
};

// A syntactic e-mail address check, the same for sign-in and registration.
APP_EXPORT bool isValidEmail(const QString &text);
// Validates every field (all messages show at once); true when all pass.
APP_EXPORT bool validateAll(const QList<CustomTextField *> &fields);

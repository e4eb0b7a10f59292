// The rounded form field of the sign-in and registration forms, with a check that runs when its
// form is submitted. The message shows under the box without taking layout space.
#pragma once

#include "app_export.h"

#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class QLabel;

// The most a typed field takes, far above any real address, password or note: a longer paste is
// refused whole, with a message, rather than cut where nobody sees it (a password would then not
// be the one pasted) or laid out at a length that stalls the window.
inline constexpr int kMaxFieldChars = 4096;
// "Testo troppo lungo: al massimo N caratteri."
APP_EXPORT QString tooLongText(int maxChars);
// Makes the line edit refuse, whole, what would take it past maxChars (its inputRejected() then
// tells the caller, who says so), instead of cutting it at its own maximum without a word.
APP_EXPORT void refuseLongerThan(QLineEdit *edit, int maxChars = kMaxFieldChars);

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
    // The message on show is the refusal of a text too long, not the field's check.
    bool showsRefusal_ = false;
    class QToolButton *eye_ = nullptr;
    Check check_;
    bool submitsOnEnter_ = false;
};

// A syntactic e-mail address check, the same for sign-in and registration.
APP_EXPORT bool isValidEmail(const QString &text);
// Validates every field (all messages show at once); true when all pass.
APP_EXPORT bool validateAll(const QList<CustomTextField *> &fields);

// A multi-line text field that refuses, whole and with a notice, what would take it past its
// limit: typed, pasted or dropped.
class APP_EXPORT BoundedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit BoundedTextEdit(int maxChars = kMaxFieldChars, QWidget *parent = nullptr);
    int maxChars() const { return maxChars_; }

signals:
    void refused();

protected:
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // Whether replacing the selection by this many characters stays within the limit.
    bool fits(qsizetype incoming) const;
    void refuse();
    int maxChars_;
};

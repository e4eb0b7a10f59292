// The alert, the modal loader and the bottom notice every screen uses.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/Overlay.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

// Alert titled "Attenzione" with one "ok" button; resumes with true when "ok" closes it and
// false when a click outside (allowed only when dismissible) closes it.
class APP_EXPORT CustomAlertDialog : public Overlay {
    Q_OBJECT
public:
    // button: the text of the one button ("ok" unless a screen asks for another).
    CustomAlertDialog(QWidget *context, const QString &message, bool dismissible,
                      const QString &button = QStringLiteral("ok"));
    static QCoro::Task<bool> show(QWidget *context, QString message, bool dismissible,
                                  QString button = QStringLiteral("ok"));
};

// A white card with a spinner and a message. The caller opens it before a request and closes
// it afterwards with finish().
class APP_EXPORT CustomLoader : public Overlay {
    Q_OBJECT
public:
    CustomLoader(QWidget *context, const QString &message, bool dismissible);
    static CustomLoader *open(QWidget *context, const QString &message, bool dismissible);
};

// A question before something that cannot be undone: two buttons, the focus on the harmless one
// (keep), so a reflex Enter loses nothing. True when the person chose act.
APP_EXPORT QCoro::Task<bool> askBeforeLosing(QWidget *context, QString objectName, QString title, QString text,
                                             QString keep, QString act);

// The notice of field work kept on this computer because the server could not be reached or did
// not answer in time. It is sent again on its own within seconds, and then less often: a merely
// slow answer is not a lost connection, and the words hold for both.
inline const QString kKeptForLaterText =
    QStringLiteral("Salvato su questo computer: sarà inviato a breve, appena il server risponde.");
inline constexpr int kKeptForLaterMs = 3000;

// A notice at the bottom of the window that goes away after durationMs.
class APP_EXPORT CustomSnackBar : public QWidget {
    Q_OBJECT
public:
    CustomSnackBar(QWidget *context, const QString &message, int durationMs);
    static CustomSnackBar *show(QWidget *context, const QString &message, int durationMs);
    QString message() const { return message_; }
    int durationMs() const { return durationMs_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    class QLabel *label_;
    QString message_;
    int durationMs_;
};

// A circular progress indicator in the brand grey.
class APP_EXPORT Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget *parent = nullptr, int diameter = 36);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter_;
    int angle_ = 0;
    int timer_ = 0;
};

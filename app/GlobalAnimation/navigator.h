// The screen stack. One screen is visible at a time; pushing can be awaited for the value the
// screen closes with.
#pragma once

#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

enum class Transition {
    Plain,  // the standard page change
    BTT,  // slides in from the bottom edge (createRouteBTT)
};

// A screen that decides what the back action does with it (refuses it, asks first). Only the
// back action asks it; a pop by the screen's own flow does not.
class APP_EXPORT BackGuard {
public:
    virtual ~BackGuard() = default;
    // True to let the back action close the screen.
    virtual bool allowBack() = 0;
};

class APP_EXPORT Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator that holds widget (walking up its parents); nullptr outside a navigator.
    static Navigator *of(const QWidget *widget);

    // Puts screen on top and waits until it is popped; resumes with the pop's value (invalid
    // when it was removed without one).
    QCoro::Task<QVariant> push(QWidget *screen, Transition transition = Transition::Plain);
    // Puts screen on top without waiting.
    void open(QWidget *screen, Transition transition = Transition::Plain);
    // Replaces the whole stack with screen: nothing below it can be returned to.
    void pushAndRemoveAll(QWidget *screen, Transition transition = Transition::BTT);
    // Closes the top screen (never the last one) and hands result to whoever pushed it.
    void pop(const QVariant &result = {});
    // Closes the screen that holds widget, if it is on top.
    void popScreenOf(const QWidget *widget, const QVariant &result = {});
    // The back action (title-bar arrow, Alt+Left) on the screen that holds widget, if it is on
    // top: a BackGuard screen is asked first.
    void back(const QWidget *widget);

    QWidget *top() const;
    // True while screen is on the stack, shown or under another; false once it has been closed.
    bool holds(const QWidget *screen) const;
    int depth() const { return int(stack_.size()); }
    bool canPop() const { return stack_.size() > 1; }
    bool animationsEnabled() const { return animate_; }
    // A screen is sliding in; the screens below it take no input meanwhile.
    bool sliding() const { return slides_ > 0; }
    void setAnimationsEnabled(bool on) { animate_ = on; }

signals:
    void topChanged(QWidget *screen);
    void popped(QWidget *screen, const QVariant &result);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place(QWidget *screen, Transition transition);
    void retire(QWidget *screen, const QVariant &result);
    QList<QPointer<QWidget>> stack_;
    bool animate_ = true;
    QWidget *shield_;
    int slides_ = 0;
};

// The bottom-to-top transition of forward navigation.
inline Transition createRouteBTT() { return Transition::BTT; }

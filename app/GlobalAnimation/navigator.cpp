#include "GlobalAnimation/navigator.h"

#include "GlobalAnimation/resumeOnce.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int kTransitionMs = 300;

// Lies over the screens below a sliding one and takes every click meant for them; it paints
// nothing, so they stay in sight.
class SlideShield : public QWidget {
public:
    explicit SlideShield(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("slideShield"));
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }
};

}  // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    setFocusPolicy(Qt::NoFocus);
    shield_ = new SlideShield(this);
}

Navigator::~Navigator() {
    // Awaiting pushers hear that their screens are gone.
    const auto screens = stack_;
    stack_.clear();
    for (const auto &s : screens) emit popped(s, QVariant());
}

Navigator *Navigator::of(const QWidget *widget) {
    for (QObject *p = widget ? widget->parent() : nullptr; p; p = p->parent()) {
        if (auto *n = qobject_cast<Navigator *>(p)) return n;
    }
    return nullptr;
}

QWidget *Navigator::top() const {
    for (auto it = stack_.crbegin(); it != stack_.crend(); ++it) {
        if (*it) return *it;
    }
    return nullptr;
}

bool Navigator::holds(const QWidget *screen) const {
    return screen && std::any_of(stack_.cbegin(), stack_.cend(), [screen](const QPointer<QWidget> &s) { return s == screen; });
}

void Navigator::place(QWidget *screen, Transition transition) {
    QWidget *below = top();
    screen->setParent(this);
    screen->setGeometry(rect());
    stack_.append(screen);
    screen->show();
    screen->raise();
    screen->setFocus();
    if (transition == Transition::BTT && animate_ && isVisible()) {
        // Until the new screen has arrived the one below is still in sight, and the second
        // click of a double click would land on it and open the same thing again: it takes no
        // input meanwhile.
        ++slides_;
        shield_->setGeometry(rect());
        shield_->show();
        shield_->raise();
        screen->raise();
        auto *anim = new QPropertyAnimation(screen, "pos", screen);
        anim->setDuration(kTransitionMs);
        anim->setStartValue(QPoint(0, height()));
        anim->setEndValue(QPoint(0, 0));
        anim->setEasingCurve(QEasingCurve::InOutCubic);
        QPointer<QWidget> hideAfter(below);
        connect(anim, &QPropertyAnimation::finished, this, [hideAfter, this] {
            if (hideAfter && hideAfter != top()) hideAfter->hide();
        });
        // Also when the screen goes before it has arrived (its animation goes with it).
        connect(anim, &QObject::destroyed, this, [this, shield = QPointer<QWidget>(shield_)] {
            if (--slides_ == 0 && shield) shield->hide();
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (below) {
        below->hide();
    }
    emit topChanged(screen);
}

void Navigator::open(QWidget *screen, Transition transition) { place(screen, transition); }

QCoro::Task<QVariant> Navigator::push(QWidget *screen, Transition transition) {
    // popped fires once per retired screen, several times in a row when the stack is replaced;
    // only the pop of this screen (or the next pop once it has been deleted) ends the wait.
    QPointer<QWidget> target(screen);
    ResumeOnce popOfScreen([this, target](ResumeOnce::Deliver deliver) {
        return QObject::connect(this, &Navigator::popped, [target, deliver](QWidget *which, const QVariant &result) {
            if (which == target || !target) deliver(result);
        });
    });
    place(screen, transition);
    const QVariant result = co_await popOfScreen;
    co_return result;
}

void Navigator::retire(QWidget *screen, const QVariant &result) {
    emit popped(screen, result);
    if (screen) {
        screen->hide();
        screen->deleteLater();
    }
}

void Navigator::pop(const QVariant &result) {
    if (!canPop()) return;
    QPointer<QWidget> screen = stack_.takeLast();
    if (QWidget *now = top()) {
        now->show();
        now->setFocus();
        emit topChanged(now);
    }
    retire(screen, result);
}

void Navigator::popScreenOf(const QWidget *widget, const QVariant &result) {
    QWidget *t = top();
    if (t && (t == widget || t->isAncestorOf(widget))) pop(result);
}

void Navigator::back(const QWidget *widget) {
    QWidget *t = top();
    if (!t || !canPop() || !(t == widget || t->isAncestorOf(widget))) return;
    if (auto *guard = dynamic_cast<BackGuard *>(t); guard && !guard->allowBack()) return;
    pop();
}

void Navigator::pushAndRemoveAll(QWidget *screen, Transition transition) {
    const auto old = stack_;
    stack_.clear();
    place(screen, transition);
    for (const auto &s : old) {
        if (!s || s == screen) continue;
        if (transition == Transition::BTT && animate_ && isVisible()) {
            // Kept on screen under the sliding one until it has arrived.
            QPointer<QWidget> keep(s);
            QTimer::singleShot(kTransitionMs + 20, this, [keep, this] { retire(keep, QVariant()); });
        } else {
            retire(s, QVariant());
        }
    }
}

void Navigator::resizeEvent(QResizeEvent *) {
    for (const auto &s : stack_) {
        if (s) s->setGeometry(rect());
    }
    shield_->setGeometry(rect());
}

void Navigator::keyPressEvent(QKeyEvent *event) {
    // Alt+Left is the desktop's back action.
    if (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier && canPop()) {
        back(top());
        return;
    }
    QWidget::keyPressEvent(event);
}

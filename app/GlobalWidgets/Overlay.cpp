#include "GlobalWidgets/Overlay.h"

#include "GlobalAnimation/resumeOnce.h"
#include "constants.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace modalLayer {
namespace {

bool inside(const QWidget *layer, const QWidget *w) { return w == layer || layer->isAncestorOf(w); }

// The widget an event is really meant for: a shortcut belongs to the widget it was made on.
QWidget *targetOf(QObject *receiver) {
    if (auto *w = qobject_cast<QWidget *>(receiver)) return w;
    if (auto *shortcut = qobject_cast<QShortcut *>(receiver)) return qobject_cast<QWidget *>(shortcut->parent());
    return nullptr;
}

void focusInto(QWidget *layer) {
    QWidget *current = QApplication::focusWidget();
    if (current && inside(layer, current)) return;
    cycleFocus(layer, true);
}

class Layers : public QObject {
public:
    static Layers &instance() {
        static auto *layers = new Layers;
        return *layers;
    }

    void add(QWidget *layer) {
        open_.removeAll(layer);
        open_.append(layer);
    }
    void remove(QWidget *layer) { open_.removeAll(layer); }

    QWidget *topOf(const QWidget *window) const {
        for (auto it = open_.crbegin(); it != open_.crend(); ++it) {
            QWidget *layer = *it;
            if (layer && layer->isVisible() && layer->window() == window) return layer;
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod: break;
        default: return false;
        }
        QWidget *target = targetOf(receiver);
        if (!target) return false;
        QWidget *layer = topOf(target->window());
        if (!layer || inside(layer, target)) return false;
        // Input meant for the screen under an open layer: dropped, and the focus goes back in.
        if (event->type() == QEvent::KeyPress) focusInto(layer);
        event->accept();
        return true;
    }

private:
    Layers() {
        qApp->installEventFilter(this);
        // A screen under the layer may move the focus to itself when its data arrives.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (!now) return;
            QWidget *layer = topOf(now->window());
            if (layer && !inside(layer, now)) focusInto(layer);
        });
    }
    QList<QPointer<QWidget>> open_;
};

}  // namespace

void enter(QWidget *layer) { Layers::instance().add(layer); }
void leave(QWidget *layer) { Layers::instance().remove(layer); }
QWidget *top(const QWidget *window) { return Layers::instance().topOf(window); }

bool cycleFocus(QWidget *layer, bool next) {
    QList<QWidget *> chain;
    for (QWidget *w : layer->findChildren<QWidget *>()) {
        if (w->isVisibleTo(layer) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain << w;
    }
    if (chain.isEmpty()) {
        layer->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Keep the order the focus chain gives, which follows creation and setTabOrder.
    QList<QWidget *> ordered;
    QWidget *w = layer->nextInFocusChain();
    for (int guard = 0; w && w != layer && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        if (chain.contains(w) && !ordered.contains(w)) ordered << w;
    }
    for (QWidget *c : chain) {
        if (!ordered.contains(c)) ordered << c;
    }
    const qsizetype at = ordered.indexOf(QApplication::focusWidget());
    qsizetype nextAt = 0;
    if (at >= 0)
        nextAt = (at + (next ? 1 : ordered.size() - 1)) % ordered.size();
    else if (!next)
        nextAt = ordered.size() - 1;
    ordered[nextAt]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace modalLayer

Overlay::Overlay(QWidget *context, bool dismissible) : QWidget(context->window()), dismissible_(dismissible) {
    setObjectName(QStringLiteral("overlay"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("overlayCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setStyleSheet(QStringLiteral("#overlayCard { background: white; border-radius: 12px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(card_);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 90));
    card_->setGraphicsEffect(shadow);
    auto *cardColumn = new QVBoxLayout(card_);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    // A long text or list scrolls inside the card, which keeps to the window.
    scroll_ = new QScrollArea(card_);
    scroll_->setObjectName(QStringLiteral("overlayScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("overlayContent"));
    content_->setAutoFillBackground(false);
    cardLayout_ = new QVBoxLayout(content_);
    cardLayout_->setContentsMargins(24, 20, 24, 16);
    cardLayout_->setSpacing(12);
    scroll_->setWidget(content_);
    cardColumn->addWidget(scroll_, 1);
    actions_ = new QWidget(card_);
    actions_->setObjectName(QStringLiteral("overlayActions"));
    actionsLayout_ = new QVBoxLayout(actions_);
    actionsLayout_->setContentsMargins(24, 0, 24, 16);
    actionsLayout_->setSpacing(8);
    cardColumn->addWidget(actions_, 0);
    // Keyboard users reach what lies below the fold: the focused control is scrolled into sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && content_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now, 8, 8);
    });
    // Placed by hand rather than by a layout: a box layout measures a wrapping card's height for
    // the full window width and then centres it at its own narrower width, cutting lines off.
    card_->installEventFilter(this);
    content_->installEventFilter(this);
    actions_->installEventFilter(this);
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    hide();
}

Overlay::~Overlay() {
    modalLayer::leave(this);
    // Whoever awaits the layer must hear of its end even when the window goes first.
    if (!finished_) {
        finished_ = true;
        emit finished(QVariant());
    }
}

void Overlay::open() {
    previousFocus_ = QApplication::focusWidget();
    // Where the dialog asked for the keyboard before it showed (its text field, its main button).
    QPointer<QWidget> wanted = card_->focusWidget();
    setGeometry(parentWidget()->rect());
    show();
    raise();
    if (wanted && wanted->isVisible() && wanted->isEnabled())
        wanted->setFocus(Qt::PopupFocusReason);
    else
        // The first control that takes the keyboard (a label next in the chain would swallow it).
        modalLayer::cycleFocus(this, true);
}

QCoro::Task<QVariant> Overlay::exec() {
    // Also resumes when the layer is destroyed unfinished (its destructor emits finished).
    ResumeOnce closed([this](ResumeOnce::Deliver deliver) {
        return QObject::connect(this, &Overlay::finished, [deliver](const QVariant &result) { deliver(result); });
    });
    open();
    const QVariant result = co_await closed;
    co_return result;
}

void Overlay::finish(const QVariant &result) {
    if (finished_) return;
    finished_ = true;
    hide();
    if (previousFocus_) previousFocus_->setFocus();
    emit finished(result);
    deleteLater();
}

void Overlay::mousePressEvent(QMouseEvent *event) {
    if (dismissible_ && !card_->geometry().contains(event->position().toPoint())) finish();
    event->accept();
}

void Overlay::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        if (dismissible_) finish();
        event->accept();
        return;
    }
    // Enter presses the focused button, or the card's default one ("ok").
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
        if (!focused || !card_->isAncestorOf(focused)) {
            focused = nullptr;
            for (QPushButton *b : card_->findChildren<QPushButton *>()) {
                if (b->isDefault() && b->isVisible() && b->isEnabled()) focused = b;
            }
        }
        if (focused && focused->isEnabled()) {
            focused->click();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void Overlay::showEvent(QShowEvent *event) {
    modalLayer::enter(this);
    QWidget::showEvent(event);
    placeCard();
}

void Overlay::hideEvent(QHideEvent *event) {
    modalLayer::leave(this);
    QWidget::hideEvent(event);
}

bool Overlay::focusNextPrevChild(bool next) { return modalLayer::cycleFocus(this, next); }

void Overlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

bool Overlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The card's content changed (a text set later, a row added): measure it again.
    if ((watched == card_ || watched == content_ || watched == actions_) && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &Overlay::placeCard, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void Overlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeCard();
}

bool Overlay::scrolls() const { return scroll_->verticalScrollBar()->isVisible(); }

void Overlay::placeCard() {
    const int margin = 24;
    const int roomWidth = std::max(1, width() - 2 * margin);
    const int roomHeight = std::max(1, height() - 2 * margin);
    const int minWidth = card_->minimumWidth();
    const int maxWidth = std::max(minWidth, card_->maximumWidth());
    const bool hasActions = actionsLayout_->count() > 0;
    actions_->setVisible(hasActions);
    const QSize contentHint = content_->sizeHint();
    const QSize actionsHint = hasActions ? actions_->sizeHint() : QSize(0, 0);
    int w = std::clamp(std::min(std::max(contentHint.width(), actionsHint.width()), roomWidth), minWidth, maxWidth);
    // Heights at the width the card really gets (wrapped texts grow as it narrows).
    const auto heightsAt = [&](int width) {
        int content = content_->hasHeightForWidth() ? content_->heightForWidth(width) : contentHint.height();
        content = std::max(content, content_->minimumSizeHint().height());
        int actions = 0;
        if (hasActions) actions = actions_->hasHeightForWidth() ? actions_->heightForWidth(width) : actionsHint.height();
        return std::pair{content, actions};
    };
    auto [contentHeight, actionsHeight] = heightsAt(w);
    int h = std::clamp(contentHeight + actionsHeight, card_->minimumHeight(),
                       std::max(card_->minimumHeight(), card_->maximumHeight()));
    if (h > roomHeight) {
        // Taller than the window: the content scrolls beside its bar, the actions stay under it.
        const int bar = scroll_->verticalScrollBar()->sizeHint().width();
        w = std::min(w + bar, std::max(roomWidth, minWidth));
        h = roomHeight;
    }
    card_->setGeometry((width() - w) / 2, std::max(0, (height() - h) / 2), w, h);
}

QPushButton *filledButton(const QString &text, const QColor &background, QWidget *parent, const QColor &textColour) {
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; padding: 6px 22px; %2 }"
                       "QPushButton:focus { border: 2px solid %3; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:disabled { background: #D6D6D6; color: #F4F4F4; }")
            .arg(background.name(), TextStyle{textColour, txtWhite18Bold.size, txtWhite18Bold.weight}.css(),
                 blackText.name()));
    return b;
}

QPushButton *greyButton(const QString &text, QWidget *parent) { return filledButton(text, greyLogo, parent); }

QPushButton *redButton(const QString &text, QWidget *parent) { return filledButton(text, redLogo, parent); }

QPushButton *textButton(const QString &text, const TextStyle &style, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 6px 12px; %1 }"
                                    "QPushButton:focus { text-decoration: underline; }")
                         .arg(style.css()));
    return b;
}

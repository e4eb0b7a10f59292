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
#include <QVBoxLayout>

Overlay::Overlay(QWidget *context, bool dismissible)
    : QWidget(context->window()), dismissible_(dismissible) {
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
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(24, 20, 24, 16);
    cardLayout_->setSpacing(12);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch();
    parentWidget()->installEventFilter(this);
    setGeometry(parentWidget()->rect());
    hide();
}

Overlay::~Overlay() {
    // Whoever awaits the layer must hear of its end even when the window goes first.
    if (!finished_) {
        finished_ = true;
        emit finished(QVariant());
    }
}

void Overlay::open() {
    previousFocus_ = QApplication::focusWidget();
    setGeometry(parentWidget()->rect());
    show();
    raise();
    QWidget *first = card_->nextInFocusChain();
    if (first && card_->isAncestorOf(first)) first->setFocus(Qt::TabFocusReason);
    else setFocus();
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
    QWidget::keyPressEvent(event);
}

void Overlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

bool Overlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

namespace {

QPushButton *filledButton(const QString &text, const QColor &background, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; padding: 6px 22px; %2 }"
                                    "QPushButton:focus { border: 2px solid %3; }"
                                    "QPushButton:pressed { background: %3; }")
                         .arg(background.name(), txtWhite18Bold.css(), blackText.name()));
    return b;
}

}  // namespace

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

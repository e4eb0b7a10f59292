/*
 * Holds the message dialogs, the loading card, the notice at the window's bottom edge and the
 * turning arc that signals waiting. The two questions are coroutines: they create an overlay, wait
 * for exec, and turn the result passed to finish into a bool. The loader is only opened and handed
 * to the caller, who decides when it ends. The notice needs no answer and removes itself after its
 * time. The arc runs its timer only while it is shown.
 */
#include "GlobalWidgets/customDialogs.h"

#include "GlobalWidgets/wrappedLabel.h"
#include "Platform/clock.h"
#include "constants.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

CustomAlertDialog::CustomAlertDialog(QWidget *context, const QString &message, bool dismissible,
                                     const QString &button)
    : Overlay(context, dismissible) {
    setObjectName(QStringLiteral("CustomAlertDialog"));
    auto *title = styledLabel(QStringLiteral("Attenzione"), TextStyle{blackText, 17, 700}, card());
    auto *text = new WrappedLabel(message, TextStyle{blackText, 18, 400}, 520, card());
    text->setObjectName(QStringLiteral("message"));
    text->setMinimumWidth(320);
    auto *ok = greyButton(button, card());
    ok->setDefault(true);
    cardLayout()->addWidget(title);
    cardLayout()->addWidget(text);
    actionsLayout()->addWidget(ok, 0, Qt::AlignRight);
    // finish(true) supplies the value that show receives from exec.
    connect(ok, &QPushButton::clicked, this, [this] { finish(true); });
}

// The strings are taken by value because a coroutine outlives the call: references to a caller's
// temporaries could dangle after the first suspension.
QCoro::Task<bool> CustomAlertDialog::show(QWidget *context, QString message, bool dismissible, QString button) {
    auto *dialog = new CustomAlertDialog(context, message, dismissible, button);
    const QVariant result = co_await dialog->exec();
    // A QVariant without a value converts to false, so only a result that counts as true reports a
    // confirmation.
    co_return result.toBool();
}

CustomLoader::CustomLoader(QWidget *context, const QString &message, bool dismissible) : Overlay(context, dismissible) {
    setObjectName(QStringLiteral("CustomLoader"));
    cardLayout()->setContentsMargins(32, 20, 32, 20);
    cardLayout()->setSpacing(15);
    cardLayout()->addWidget(new Spinner(card()), 0, Qt::AlignHCenter);
    auto *text = styledLabel(message, TextStyle{greyLogo, 17, 500}, card());
    text->setObjectName(QStringLiteral("message"));
    text->setAlignment(Qt::AlignCenter);
    cardLayout()->addWidget(text);
}

CustomLoader *CustomLoader::open(QWidget *context, const QString &message, bool dismissible) {
    auto *loader = new CustomLoader(context, message, dismissible);
    // The qualified name is needed because the static open of this class hides the one inherited
    // from Overlay.
    loader->Overlay::open();
    return loader;
}

CustomSnackBar::CustomSnackBar(QWidget *context, const QString &message, int durationMs)
    : QWidget(context->window()), message_(message), durationMs_(durationMs) {
    setObjectName(QStringLiteral("CustomSnackBar"));
    // The notice lies over the window's content, and clicks on it go through to what is below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    label_ = styledLabel(message, TextStyle{greyLogo, 18, 500}, this);
    label_->setObjectName(QStringLiteral("message"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    // The notice is in no layout of the window, so it watches the window's resize events and
    // places itself again on each one.
    parentWidget()->installEventFilter(this);
    place();
    // Hidden the moment its time is up, not when the deferred deletion comes round: from then on
    // nothing may find it on screen.
    ClockTimer::singleShot(durationMs, this, [this] {
        hide();
        deleteLater();
    });
}

CustomSnackBar *CustomSnackBar::show(QWidget *context, const QString &message, int durationMs) {
    // One notice at a time: a new one replaces the one on screen.
    for (auto *old : context->window()->findChildren<CustomSnackBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hiding takes effect at once while deletion waits for the event loop, so the old notice
        // is gone from view before the new one appears.
        old->hide();
        old->deleteLater();
    }
    auto *bar = new CustomSnackBar(context, message, durationMs);
    // Qualified for the same reason as in CustomLoader::open: the static show hides the one from
    // QWidget.
    bar->QWidget::show();
    bar->raise();
    return bar;
}

void CustomSnackBar::place() {
    // One line is 50 high; a longer notice (a file's full path) grows upwards instead of being cut.
    const QRect r = parentWidget()->rect();
    const QMargins m = layout()->contentsMargins();
    // The label is asked for its height at the width it will really get, the window's width less
    // the layout's margins.
    const int textHeight = label_->heightForWidth(r.width() - m.left() - m.right());
    // With margins of 9 above and below, a text 22 high needs 40 and gets the minimum of 50, while
    // one 66 high gets 84.
    const int h = std::max(50, textHeight + m.top() + m.bottom());
    setGeometry(0, r.height() - h, r.width(), h);
}

bool CustomSnackBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void CustomSnackBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = rect();
    const qreal radius = 15;
    // Only the upper corners are rounded. The lower edge is taken one pixel past the rectangle so
    // that no soft, antialiased line shows at the window's bottom.
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
    path.lineTo(r.right(), r.bottom() + 1);
    path.closeSubpath();
    // The translucent shadow is the same shape moved up by 2 px; it must be painted first so that
    // the opaque grey covers the rest of it.
    p.fillPath(path.translated(0, -2), QColor(0, 0, 0, 40));
    p.fillPath(path, QColor::fromRgba(0xFFE0E0E0));
}

// The diameter is initialised before the body runs, so sizeHint can already be used here.
Spinner::Spinner(QWidget *parent, int diameter) : QWidget(parent), diameter_(diameter) { setFixedSize(sizeHint()); }

// The extra 4 px leave room for the 4 px pen, which reaches 2 px outside the circle on each side.
QSize Spinner::sizeHint() const { return {diameter_ + 4, diameter_ + 4}; }

void Spinner::showEvent(QShowEvent *) {
    // The check keeps a second show event from starting another timer whose id would replace the
    // first, leaving that one running.
    if (!timer_) timer_ = startTimer(16);
}

void Spinner::hideEvent(QHideEvent *) {
    if (timer_) killTimer(timer_);
    // Zero means that no timer runs, which lets the next show event start one; the angle is kept,
    // so the arc goes on from where it stopped.
    timer_ = 0;
}

void Spinner::timerEvent(QTimerEvent *) {
    // Steps of 8 degrees make a full turn in 45 ticks, about 720 ms at 16 ms a tick. The modulo
    // keeps the angle below 360.
    angle_ = (angle_ + 8) % 360;
    update();
}

void Spinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(greyLogo, 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF r(2, 2, diameter_, diameter_);
    // Angles are in sixteenths of a degree and grow anticlockwise, so the negated start turns the
    // arc clockwise. It spans 270 degrees and leaves a quarter open.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

// Asks a question with two answers and returns true only for the act button. The parameters are by
// value so that they stay valid while the coroutine is suspended.
QCoro::Task<bool> askBeforeLosing(QWidget *context, QString objectName, QString title, QString text, QString keep,
                                  QString act) {
    auto *dialog = new Overlay(context, true);
    dialog->setObjectName(objectName);
    auto *heading = styledLabel(title, TextStyle{blackText, 17, 700}, dialog->card());
    heading->setObjectName(QStringLiteral("title"));
    dialog->cardLayout()->addWidget(heading);
    auto *message = new WrappedLabel(text, txtBlack18, 520, dialog->card());
    message->setObjectName(QStringLiteral("message"));
    dialog->cardLayout()->addWidget(message);
    auto *row = new QHBoxLayout;
    auto *keepButton = greyButton(keep, dialog->card());
    keepButton->setObjectName(QStringLiteral("keep"));
    auto *actButton = redButton(act, dialog->card());
    actButton->setObjectName(QStringLiteral("act"));
    row->addStretch();
    row->addWidget(keepButton);
    row->addWidget(actButton);
    dialog->actionsLayout()->addLayout(row);
    // The keyboard starts on the button that answers false, so a hasty key press does not choose
    // the red one.
    keepButton->setFocus();
    QObject::connect(keepButton, &QPushButton::clicked, dialog, [dialog] { dialog->finish(false); });
    QObject::connect(actButton, &QPushButton::clicked, dialog, [dialog] { dialog->finish(true); });
    const QVariant answer = co_await dialog->exec();
    co_return answer.toBool();
}

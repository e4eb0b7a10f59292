/*
 * Shows one download and offers the actions that fit its state. The constructor builds the fixed
 * parts once, and refresh throws away and rebuilds the trailing part from data_.task. The row does
 * not watch the task itself, so refresh has to be called after a change for it to show. Clicks go
 * out through the stored callbacks: the buttons use onAction_ or onCancel_, while a click on the
 * row of a complete download uses onTap_.
 */
#include "Screens/3_Clients/Widgets/DownloadListItem.h"

#include "constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kDoneGreen = QColor::fromRgb(0x4C, 0xAF, 0x50);
const QColor kYellow = QColor::fromRgb(0xFF, 0xC1, 0x07);
const QColor kOrange = QColor::fromRgb(0xFF, 0x98, 0x00);

enum class Glyph { Download, Pause, Play, Cancel, Delete, Retry };

// Drawn rather than loaded so the row needs no icon files.
QIcon glyphIcon(Glyph g, const QColor &color) {
    // Drawn at 48 pixels and shown at 26 by button, so the coordinates below all lie within 0 to
    // 48.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Shapes stay outlines, as the bin of Delete does; Play sets its own brush to be filled.
    p.setBrush(Qt::NoBrush);
    switch (g) {
    case Glyph::Download:
        p.drawLine(24, 8, 24, 32);
        p.drawLine(14, 22, 24, 32);
        p.drawLine(34, 22, 24, 32);
        p.drawLine(10, 40, 38, 40);
        break;
    case Glyph::Pause:
        p.drawLine(17, 10, 17, 38);
        p.drawLine(31, 10, 31, 38);
        break;
    // The braces limit the scope of path; without them the later case labels would jump over its
    // initialisation, which does not compile.
    case Glyph::Play: {
        QPainterPath path;
        path.moveTo(15, 9);
        path.lineTo(38, 24);
        path.lineTo(15, 39);
        path.closeSubpath();
        p.setBrush(color);
        p.drawPath(path);
        break;
    }
    case Glyph::Cancel:
        p.drawLine(13, 13, 35, 35);
        p.drawLine(35, 13, 13, 35);
        break;
    case Glyph::Delete:
        p.drawLine(10, 13, 38, 13);
        p.drawLine(19, 8, 29, 8);
        p.drawRect(14, 16, 20, 24);
        break;
    case Glyph::Retry:
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc starts at 60 degrees and sweeps 300, leaving a gap at the upper right. With centre
        // 24,24 and radius 14 it starts near 31,12, where the two lines form the arrow head.
        p.drawArc(QRectF(10, 10, 28, 28), 60 * 16, 300 * 16);
        p.drawLine(31, 7, 31, 15);
        p.drawLine(31, 15, 23, 15);
        break;
    }
    return QIcon(pm);
}

QString percent(std::int64_t progress) { return QString::number(progress) + QLatin1Char('%'); }

}  // namespace

// The arguments are moved into the members, so the body must read data_ and not data, which may
// already be emptied.
DownloadListItem::DownloadListItem(ItemHolder data, Action onTap, Action onAction, Action onCancel, QWidget *parent)
    : QWidget(parent),
      data_(std::move(data)),
      onTap_(std::move(onTap)),
      onAction_(std::move(onAction)),
      onCancel_(std::move(onCancel)) {
    setObjectName(QStringLiteral("DownloadListItem"));
    setFixedHeight(60);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 0, 8, 0);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    name_ = styledLabel(data_.name, theme::headlineLarge, this);
    name_->setObjectName(QStringLiteral("name"));
    row->addWidget(name_, 1);
    trailing_ = new QWidget(this);
    trailingRow_ = new QHBoxLayout(trailing_);
    trailingRow_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(trailing_);
    col->addLayout(row, 1);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    progress_->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: #E0E0E0; }"
                                            "QProgressBar::chunk { background: %1; }")
                                 .arg(greyLogo.name()));
    col->addWidget(progress_);
    // Comes last because refresh uses trailing_, trailingRow_ and progress_, which must exist by
    // then.
    refresh();
}

QSize DownloadListItem::sizeHint() const { return {400, 60}; }

// Adds a button to the trailing part and leaves connecting it to the caller. Being a direct child
// of trailing_ is what lets the next refresh find and remove it.
QToolButton *DownloadListItem::button(const QString &toolTip, const QString &objectName, const QIcon &icon) {
    auto *b = new QToolButton(trailing_);
    b->setObjectName(objectName);
    b->setToolTip(toolTip);
    b->setAccessibleName(toolTip);
    b->setIcon(icon);
    b->setIconSize(QSize(26, 26));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    trailingRow_->addWidget(b);
    // The layout would show it only on a later turn of the event loop; a click must find it now.
    b->show();
    return b;
}

QLabel *DownloadListItem::trailingText(const QString &text, const QColor &color, int size, const QString &objectName) {
    auto *l = styledLabel(text, TextStyle{color, size, 600}, trailing_);
    l->setObjectName(objectName);
    trailingRow_->addWidget(l);
    l->show();
    return l;
}

void DownloadListItem::refresh() {
    // The buttons of the previous state go at once, so a click cannot reach one that no longer applies.
    for (QWidget *w : trailing_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Deletion is deferred because refresh may be running inside the click of one of these
        // buttons, and destroying the sender there would crash. Until then the widget is hidden
        // and out of the layout; a second refresh that meets it again does no harm.
        trailingRow_->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    // A row without a task counts as Undefined with progress 0, and so offers Start.
    const TaskPtr task = data_.task;
    const DownloadTaskStatus status = task ? task->status : DownloadTaskStatus::Undefined;
    const std::int64_t progress = task ? task->progress : 0;
    // Wraps a callback for a click. The callback is copied, but the task is read from data_ at the
    // moment of the click, so on a row not yet started it can receive a null task. An empty
    // callback is skipped, since calling it would throw.
    auto act = [this](const Action &a) {
        return [this, a] {
            if (a) a(data_.task);
        };
    };
    // The same onAction_ serves start, pause, resume, delete and retry, so its receiver has to
    // tell them apart by the task's status.
    switch (status) {
    case DownloadTaskStatus::Undefined:
        connect(button(QStringLiteral("Start"), QStringLiteral("start"), glyphIcon(Glyph::Download, blackText)),
                &QToolButton::clicked, this, act(onAction_));
        break;
    case DownloadTaskStatus::Enqueued:
        trailingText(QStringLiteral("Attendi"), kOrange, 17, QStringLiteral("state"));
        break;
    case DownloadTaskStatus::Running:
        trailingText(percent(progress), blackText, 17, QStringLiteral("percent"));
        connect(button(QStringLiteral("Pause"), QStringLiteral("pause"), glyphIcon(Glyph::Pause, kYellow)),
                &QToolButton::clicked, this, act(onAction_));
        break;
    case DownloadTaskStatus::Paused:
        trailingText(percent(progress), blackText, 17, QStringLiteral("percent"));
        connect(button(QStringLiteral("Riprendi"), QStringLiteral("resume"), glyphIcon(Glyph::Play, kDoneGreen)),
                &QToolButton::clicked, this, act(onAction_));
        // Without an onCancel_ callback, its default, a paused row offers only resume.
        if (onCancel_) {
            connect(button(QStringLiteral("Annulla"), QStringLiteral("cancel"), glyphIcon(Glyph::Cancel, redLogo)),
                    &QToolButton::clicked, this, act(onCancel_));
        }
        break;
    case DownloadTaskStatus::Complete:
        trailingText(QStringLiteral("Apri"), redLogo, 14, QStringLiteral("state"));
        connect(button(QStringLiteral("Elimina"), QStringLiteral("delete"), glyphIcon(Glyph::Delete, redLogo)),
                &QToolButton::clicked, this, act(onAction_));
        break;
    case DownloadTaskStatus::Canceled:
        trailingText(QStringLiteral("Annullato"), redLogo, 17, QStringLiteral("state"));
        // Unlike the cancel button of a paused row, this one calls onAction_ and is present even
        // when onCancel_ is empty.
        connect(button(QStringLiteral("Annulla"), QStringLiteral("cancel"), glyphIcon(Glyph::Cancel, redLogo)),
                &QToolButton::clicked, this, act(onAction_));
        break;
    case DownloadTaskStatus::Failed:
        trailingText(QStringLiteral("Errore"), redLogo, 17, QStringLiteral("state"));
        connect(button(QStringLiteral("Aggiorna"), QStringLiteral("retry"), glyphIcon(Glyph::Retry, kDoneGreen)),
                &QToolButton::clicked, this, act(onAction_));
        break;
    }
    const bool underWay = status == DownloadTaskStatus::Running || status == DownloadTaskStatus::Paused;
    progress_->setVisible(underWay);
    // QProgressBar ignores values outside its range, so a progress of 104 is set as 100 and -1 as
    // 0. Clamping before the cast also keeps a large 64-bit value from being cut.
    progress_->setValue(int(std::clamp<std::int64_t>(progress, 0, 100)));
    // The arrow is set explicitly so that a row leaving Complete loses the hand again.
    setCursor(status == DownloadTaskStatus::Complete ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Opens a complete download. The release must be of the left button and inside the row, so
// dragging off before letting go cancels the click. A click on the delete button is consumed there
// and does not open the document as well.
void DownloadListItem::mouseReleaseEvent(QMouseEvent *event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (data_.task && data_.task->status == DownloadTaskStatus::Complete && onTap_) onTap_(data_.task);
}

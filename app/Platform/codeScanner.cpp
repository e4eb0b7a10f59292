#include "Platform/codeScanner.h"

#include "GlobalWidgets/appbars.h"
#include "Platform/clock.h"

#include <QApplication>
#include <QCamera>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <ZXing/ReadBarcode.h>

#include <utility>

namespace codeScanner {

std::optional<QString> decode(const QImage &image, bool qrOnly) {
    if (image.isNull()) return std::nullopt;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    if (qrOnly) hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    return QString::fromStdString(result.text());
}

}  // namespace codeScanner

namespace {

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
           key == Qt::Key_Meta;
}

bool isPopup(const QWidget *w) { return w && w->windowType() == Qt::Popup; }

// The window a key's control belongs to as the user sees it: an open list or menu is a window of
// its own, opened by a control of the window beneath it.
QWidget *ownerWindow(QWidget *w) {
    QWidget *top = w->window();
    while (isPopup(top) && top->parentWidget()) top = top->parentWidget()->window();
    return top;
}

}  // namespace

CodeScannerView::CodeScannerView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("codeScanner"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("cameraMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("background: black; color: #E4E0E2; font-size: 18px; padding: 24px;"));
    message_->setMinimumHeight(240);
    col->addWidget(message_, 1);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 12);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("code"));
    field_->setPlaceholderText(QStringLiteral("Codice (digitato o dal lettore)"));
    field_->setAccessibleName(QStringLiteral("Codice"));
    field_->setClearButtonEnabled(true);
    nameFieldButtons(field_);
    field_->setMinimumHeight(40);
    field_->setStyleSheet(QStringLiteral("font-size: 17px; padding: 4px 8px;"));
    file_ = new QPushButton(QStringLiteral("Apri immagine..."), this);
    file_->setObjectName(QStringLiteral("openImage"));
    file_->setMinimumHeight(40);
    torch_ = new QToolButton(this);
    torch_->setObjectName(QStringLiteral("torch"));
    torch_->setText(QStringLiteral("Torcia"));
    torch_->setCheckable(true);
    torch_->setMinimumHeight(40);
    torch_->hide();
    row->addWidget(field_, 1);
    row->addWidget(file_);
    row->addWidget(torch_);
    col->addLayout(row);

    gap_ = new ClockTimer(codeScanner::kBurstGapMs + 1, this);
    connect(gap_, &ClockTimer::timeout, this, &CodeScannerView::replayHeld);
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        const QString text = field_->text().trimmed();
        if (!text.isEmpty()) submitTyped(text);
    });
    connect(file_, &QPushButton::clicked, this, &CodeScannerView::chooseFile);
    setUpCamera();
}

CodeScannerView::~CodeScannerView() {
    if (camera_) camera_->stop();
}

void CodeScannerView::setUpCamera() {
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) {
        message_->setText(QStringLiteral(
            "Nessuna fotocamera disponibile.\nUsare il lettore di codici, aprire un'immagine o digitare il codice."));
        return;
    }
    camera_ = new QCamera(QMediaDevices::defaultVideoInput(), this);
    session_ = new QMediaCaptureSession(this);
    preview_ = new QVideoWidget(this);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAspectRatioMode(Qt::KeepAspectRatio);
    preview_->setStyleSheet(QStringLiteral("background: black;"));
    session_->setCamera(camera_);
    session_->setVideoOutput(preview_);
    static_cast<QVBoxLayout *>(layout())->replaceWidget(message_, preview_);
    message_->hide();
    connect(preview_->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (running_ && !decoding_) offerFrame(frame.toImage());
    });
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
        message_->setText(QStringLiteral("Fotocamera non disponibile: ") + text);
        static_cast<QVBoxLayout *>(layout())->replaceWidget(preview_, message_);
        preview_->hide();
        message_->show();
    });
    torch_->setVisible(camera_->isTorchModeSupported(QCamera::TorchOn));
    connect(torch_, &QToolButton::toggled, this,
            [this](bool on) { camera_->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff); });
}

void CodeScannerView::start() {
    running_ = true;
    if (camera_ && isVisible()) camera_->start();
}

// Keys held back stay held: a stopped scanner reports nothing, but a burst's keys must still not
// reach the focused control, and a person's still must.
void CodeScannerView::stop() { running_ = false; }

void CodeScannerView::report(const QString &text, Source source) {
    if (!running_) return;
    if (source == Source::Camera) lastCameraReport_ = appClock().now();
    emit codeScanned(text, source);
}

void CodeScannerView::submitTyped(const QString &text) {
    if (!running_) return;
    field_->clear();
    report(text, Source::Typed);
}

void CodeScannerView::offerFrame(const QImage &frame) {
    if (!running_ || decoding_) return;
    if (lastCameraReport_ && appClock().now() - *lastCameraReport_ < cameraIntervalMs_) return;
    decoding_ = true;
    // Frames are decoded on a worker: a search through a large frame takes longer than the
    // time between two frames, and the window must keep answering.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        decoding_ = false;
        const std::optional<QString> code = watcher->result();
        watcher->deleteLater();
        if (code) report(*code, Source::Camera);
    });
    watcher->setFuture(QtConcurrent::run([frame, qrOnly = qrOnly_] { return codeScanner::decode(frame, qrOnly); }));
}

void CodeScannerView::scanFile(const QString &path) {
    if (!running_) return;
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        const std::optional<QString> code = watcher->result();
        watcher->deleteLater();
        if (code)
            report(*code, Source::File);
        else
            emit nothingFound(path);
    });
    watcher->setFuture(
        QtConcurrent::run([path, qrOnly = qrOnly_] { return codeScanner::decode(QImage(path), qrOnly); }));
}

void CodeScannerView::chooseFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Immagine con il codice"), QString(),
        QStringLiteral("Immagini (*.png *.jpg *.jpeg *.bmp *.gif *.webp);;Tutti i file (*)"));
    if (!path.isEmpty()) scanFile(path);
}

void CodeScannerView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Key events reach the focused widget; the application-wide filter sees a scanner's keys
    // wherever the focus is on this window.
    qApp->installEventFilter(this);
    if (camera_ && running_) camera_->start();
}

void CodeScannerView::hideEvent(QHideEvent *event) {
    qApp->removeEventFilter(this);
    if (camera_) camera_->stop();
    // What a person typed just before the screen went still goes where it was typed.
    replayHeld();
    swallowedReleases_.clear();
    lastKey_.reset();
    QWidget::hideEvent(event);
}

bool CodeScannerView::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (replaying_ || !isVisible()) return QWidget::eventFilter(watched, event);
    if (type == QEvent::MouseButtonPress) {
        // A click after a person's key: the key lands before the click moves anything.
        if (!held_.isEmpty()) replayHeld();
        return QWidget::eventFilter(watched, event);
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto *target = qobject_cast<QWidget *>(watched);
    // Keys typed into the code field are a person's (or the scanner's, which then ends the same
    // way); keys for other windows are not ours. An open list of this window (a selector's) takes
    // the keys while it is open: a burst must be read there too, or it only closes the list.
    if (!target || ownerWindow(target) != window() || target == field_) return QWidget::eventFilter(watched, event);
    // A key the focused control did not take travels on to its parents: only its first delivery
    // counts. While a list is open its keys go to the list's own focused control.
    QWidget *focus = QApplication::activePopupWidget();
    if (focus && focus->focusWidget()) focus = focus->focusWidget();
    if (!focus) focus = QApplication::focusWidget();
    if (focus && focus != target) return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::ShortcutOverride) {
        // The Enter that ends a burst is asked first whether it is a shortcut; an open list
        // answers by closing itself on the entry under its cursor. Taken here, it comes back as
        // the key press the burst ends with.
        if (!endsBurst(key)) return QWidget::eventFilter(watched, event);
        event->accept();
        return true;
    }
    if (type == QEvent::KeyRelease ? filterKeyRelease(key) : filterKeyPress(target, key)) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool CodeScannerView::endsBurst(const QKeyEvent *key) const {
    return isEnter(key->key()) && !key->isAutoRepeat() &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && lastKey_ &&
           appClock().now() - *lastKey_ <= codeScanner::kBurstGapMs && held_.size() >= codeScanner::kShortestBurst;
}

bool CodeScannerView::filterKeyPress(QWidget *target, const QKeyEvent *key) {
    // A scanner holds Shift (or AltGr) for upper-case letters and symbols such as "|", as a
    // keyboard does: the modifier's own key neither breaks the burst nor counts as one of its keys.
    if (isModifierKey(key->key())) return false;
    // A key held down, or with Ctrl, Alt or Meta, is a person's: what was held goes first.
    if (key->isAutoRepeat() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        replayHeld();
        lastKey_.reset();
        return false;
    }
    const qint64 now = appClock().now();
    const bool fast = lastKey_ && now - *lastKey_ <= codeScanner::kBurstGapMs;
    lastKey_ = now;
    if (isEnter(key->key())) {
        if (fast && held_.size() >= codeScanner::kShortestBurst) {
            gap_->stop();
            QString code;
            for (const HeldKey &k : std::as_const(held_)) {
                code += k.text;
                if (!k.released) swallowedReleases_.append(k.key);
            }
            held_.clear();
            swallowedReleases_.append(key->key());
            // A list the burst was typed into closes as a click outside it closes it, keeping the
            // choice it opened with; what the code leads to then shows on the window.
            if (QWidget *popup = target->window(); isPopup(popup)) popup->close();
            report(code, Source::Keyboard);
            return true;
        }
        // Too short or too slow for a scanner: the keys before it are delivered first.
        replayHeld();
        return false;
    }
    const QString text = key->text();
    if (text.size() != 1 || !text.at(0).isPrint()) {
        replayHeld();
        return false;
    }
    // After a stop the earlier keys were a person's; this one may start a burst of its own.
    if (!fast) replayHeld();
    held_.append(HeldKey{target, key->key(), key->modifiers(), text, false});
    gap_->start();
    return true;
}

bool CodeScannerView::filterKeyRelease(const QKeyEvent *key) {
    if (isModifierKey(key->key()) || key->isAutoRepeat()) return false;
    for (HeldKey &k : held_) {
        if (k.key == key->key() && !k.released) {
            k.released = true;
            return true;
        }
    }
    return swallowedReleases_.removeOne(key->key());
}

void CodeScannerView::replayHeld() {
    gap_->stop();
    if (held_.isEmpty()) return;
    const QList<HeldKey> keys = std::exchange(held_, {});
    // The control that had the focus gets each key as it came, press and (if it came) release;
    // the filter lets these through.
    replaying_ = true;
    for (const HeldKey &k : keys) {
        if (!k.target) continue;
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QCoreApplication::sendEvent(k.target, &press);
        if (k.released && k.target) {
            QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
            QCoreApplication::sendEvent(k.target, &release);
        }
    }
    replaying_ = false;
}

#include "Platform/codeScanner.h"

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
    field_->setClearButtonEnabled(true);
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
    burst_.clear();
    if (camera_ && isVisible()) camera_->start();
}

void CodeScannerView::stop() {
    running_ = false;
    burst_.clear();
}

void CodeScannerView::report(const QString &text, Source source) {
    if (!running_) return;
    if (source == Source::Camera) sinceCameraReport_.start();
    emit codeScanned(text, source);
}

void CodeScannerView::submitTyped(const QString &text) {
    if (!running_) return;
    field_->clear();
    report(text, Source::Typed);
}

void CodeScannerView::offerFrame(const QImage &frame) {
    if (!running_ || decoding_) return;
    if (sinceCameraReport_.isValid() && sinceCameraReport_.elapsed() < cameraIntervalMs_) return;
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
    burst_.clear();
    QWidget::hideEvent(event);
}

bool CodeScannerView::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto *target = qobject_cast<QWidget *>(watched);
    // Keys typed into the code field are a person's (or the scanner's, which then ends the same
    // way); keys for other windows or for dialogs over this screen are not ours.
    if (!target || target->window() != window() || target == field_ || !isVisible())
        return QWidget::eventFilter(watched, event);
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != target)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool fast = sinceKey_.isValid() && sinceKey_.elapsed() <= codeScanner::kBurstGapMs;
    sinceKey_.start();
    if (isEnter(key->key())) {
        const QString code = burst_;
        burst_.clear();
        if (fast && code.size() >= codeScanner::kShortestBurst) {
            report(code, Source::Keyboard);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    const QString text = key->text();
    if (text.size() != 1 || !text.at(0).isPrint()) {
        burst_.clear();
        return QWidget::eventFilter(watched, event);
    }
    if (!fast) burst_.clear();
    burst_ += text;
    return QWidget::eventFilter(watched, event);
}

// Reading QR codes and barcodes. Four sources reach one handler: the camera (frames decoded on a
// worker), a USB scanner (it types the code and presses Enter), a picture file chosen by the
// user, and a code typed by hand. The warehouse and the service areas scan through it.
#pragma once

#include "app_export.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class ClockTimer;
class QCamera;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMediaCaptureSession;
class QPushButton;
class QToolButton;
class QVideoFrame;
class QVideoWidget;

namespace codeScanner {

// The text of the first code in the picture (of any kind, or QR codes only); nullopt when there
// is none.
APP_EXPORT std::optional<QString> decode(const QImage &image, bool qrOnly = false);

// Keys closer together than this, ending in Enter, come from a scanner, not from a person. A
// printable key is held back for this long (and a millisecond): only the next key tells whether
// it starts a burst, and a burst's keys must never reach the control that has the focus.
inline constexpr int kBurstGapMs = 60;
inline constexpr int kShortestBurst = 3;
// The camera reports a code at most once in this time, unless a view is told otherwise.
inline constexpr int kCameraIntervalMs = 3000;

}  // namespace codeScanner

class APP_EXPORT CodeScannerView : public QWidget {
    Q_OBJECT
public:
    enum class Source { Camera, Keyboard, File, Typed };

    explicit CodeScannerView(QWidget *parent = nullptr);
    ~CodeScannerView() override;

    // Reports nothing while stopped; start again after handling a code.
    void start();
    void stop();
    bool isRunning() const { return running_; }
    // The camera reports a code at most once in this time (a code held in front of it would
    // otherwise be reported on every frame).
    void setCameraInterval(int ms) { cameraIntervalMs_ = ms; }
    bool hasCamera() const { return camera_ != nullptr; }
    // Pictures (camera frames and files) are searched for QR codes only.
    void setQrOnly(bool on) { qrOnly_ = on; }

    // The same ways in a user takes: a picture file, a code typed and confirmed.
    void scanFile(const QString &path);
    void submitTyped(const QString &text);
    // A frame as the camera delivers it (the camera path, also for tests).
    void offerFrame(const QImage &frame);

    QLineEdit *codeField() const { return field_; }
    QPushButton *fileButton() const { return file_; }
    QToolButton *torchButton() const { return torch_; }
    QLabel *cameraMessage() const { return message_; }

signals:
    void codeScanned(const QString &text, CodeScannerView::Source source);
    // A picture file with no code in it, or one that cannot be read.
    void nothingFound(const QString &what);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // A key held back while it may start a scanner's burst; replayed to target when no burst
    // follows.
    struct HeldKey {
        QPointer<QWidget> target;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool released = false;  // its release came while it was held, and was held too
    };
    bool filterKeyPress(QWidget *target, const QKeyEvent *key);
    // The key is the Enter of a scanner's burst (what filterKeyPress would report as a code).
    bool endsBurst(const QKeyEvent *key) const;
    bool filterKeyRelease(const QKeyEvent *key);
    // Hands the held keys to the controls they were meant for, in the order typed.
    void replayHeld();
    void report(const QString &text, Source source);
    void setUpCamera();
    void chooseFile();

    QLabel *message_;
    QVideoWidget *preview_ = nullptr;
    QCamera *camera_ = nullptr;
    QMediaCaptureSession *session_ = nullptr;
    QLineEdit *field_;
    QPushButton *file_;
    QToolButton *torch_;
    bool running_ = true;
    bool decoding_ = false;
    bool qrOnly_ = false;
    int cameraIntervalMs_ = codeScanner::kCameraIntervalMs;
    // Times on appClock().
    std::optional<qint64> lastCameraReport_;
    // The keys of what may be a scanner's burst, while they arrive fast enough.
    QList<HeldKey> held_;
    // Releases still to come of keys a burst consumed.
    QList<int> swallowedReleases_;
    ClockTimer *gap_;
    bool replaying_ = false;
    std::optional<qint64> lastKey_;
};

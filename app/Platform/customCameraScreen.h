// Taking pictures for a record (a service call's photos): the caller hands in its own list of
// picture files and gets it back holding exactly the pictures kept. Without a camera, pictures
// come from files instead, converted to JPEG as every photo is sent.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>

class QCamera;
class QImageCapture;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QMediaCaptureSession;
class QPushButton;
class QStackedWidget;
class QThreadPool;
class QToolButton;
class QVideoWidget;

class APP_EXPORT TakePictureScreen : public AppScreen {
    Q_OBJECT
public:
    // files is the caller's list, changed in place.
    explicit TakePictureScreen(std::shared_ptr<QStringList> files, QWidget *parent = nullptr);
    ~TakePictureScreen() override;

    // The name a line shows: the part after the last backslash or slash, the whole text without one.
    static QString shownName(const QString &path);

    bool hasCamera() const { return camera_ != nullptr; }
    const std::shared_ptr<QStringList> &files() const { return files_; }
    // One line per picture of the list, in its order.
    int lineCount() const;
    QWidget *lineAt(int row) const;
    QToolButton *captureButton() const { return capture_; }
    QPushButton *fromFilesButton() const { return fromFiles_; }
    QLabel *cameraMessage() const { return message_; }

    // Each picture converted to a JPEG of its own and added in order; one that cannot be read
    // is written to the diagnostic log and left out.
    QCoro::Task<void> addFromFiles(QStringList paths);
    // Where conversions run: the shared pool, or a test's own pool (nullptr: the shared one again),
    // so a test decides when they finish.
    static void setConversionPool(QThreadPool *pool);
    void removeAt(int row);
    void takePicture();

signals:
    void listChanged();

private:
    void setUpCamera();
    void showList();
    // Still on the navigator's stack: a picture that comes after the screen was closed is not
    // the caller's any more, even while the screen waits for its deletion.
    bool isOpen() const;

    std::shared_ptr<QStringList> files_;
    QStackedWidget *view_;
    QLabel *message_;
    QVideoWidget *preview_ = nullptr;
    QCamera *camera_ = nullptr;
    QMediaCaptureSession *session_ = nullptr;
    QImageCapture *imageCapture_ = nullptr;
    QWidget *lines_;
    QVBoxLayout *linesLayout_;
    QToolButton *capture_;
    QPushButton *fromFiles_;
};

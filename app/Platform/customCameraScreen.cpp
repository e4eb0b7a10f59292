#include "Platform/customCameraScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/floatingButtons.h"
#include "GlobalWidgets/navDrawer.h"
#include "Models/errors.h"
#include "Models/values.h"
#include "Platform/fileSaver.h"
#include "constants.h"

#include <QCamera>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QImageCapture>
#include <QLabel>
#include <QScrollArea>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Null selects the global pool. It is read when a batch starts, so changing it affects later
// batches only.
QThreadPool *conversionPool = nullptr;

// A new file name in the private folder: pictures of several calls never overwrite each other.
QString newPicturePath() {
    // Callers check privateTempFolder() first: with an empty folder QDir would stand for the
    // working directory and the picture would land there.
    return QDir(privateTempFolder())
        .filePath(QStringLiteral("foto_%1.jpg").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
}

// The picture at path as a JPEG of its own; empty when it cannot be read or written.
QString convertToJpeg(const QString &path) {
    const QImage image(path);
    if (image.isNull() || privateTempFolder().isEmpty()) return {};
    const QString target = newPicturePath();
    if (!image.save(target, "JPEG", 90)) return {};
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

}  // namespace

TakePictureScreen::TakePictureScreen(std::shared_ptr<QStringList> files, QWidget *parent)
    : AppScreen(parent), files_(std::move(files)) {
    setObjectName(QStringLiteral("TakePictureScreen"));
    setTitle(QStringLiteral("Scatta una foto"));
    // The rest of the class dereferences files_ without a check; a null list is replaced by one of
    // the screen's own, reachable through files().
    if (!files_) files_ = std::make_shared<QStringList>();

    // The order of the pages matters: the message is page 0 and the busy circle page 1, which
    // setUpCamera selects by index. The preview becomes page 2 only when there is a camera.
    view_ = new QStackedWidget(this);
    view_->setMinimumHeight(300);
    message_ = new QLabel(view_);
    message_->setObjectName(QStringLiteral("cameraMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("background: black; color: #E4E0E2; font-size: 18px; padding: 24px;"));
    view_->addWidget(message_);
    auto *waiting = new QWidget(view_);
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new Spinner(waiting), 0, Qt::AlignCenter);
    view_->addWidget(waiting);
    body()->addWidget(view_, 3);

    fromFiles_ = greyButton(QStringLiteral("Aggiungi da file..."), this);
    fromFiles_->setObjectName(QStringLiteral("fromFiles"));
    body()->addWidget(fromFiles_, 0, Qt::AlignHCenter);
    connect(fromFiles_, &QPushButton::clicked, this, [this] {
        const QStringList paths = QFileDialog::getOpenFileNames(
            this, QStringLiteral("Foto da aggiungere"), QString(),
            QStringLiteral("Immagini (*.jpg *.jpeg *.png *.bmp *.webp *.gif);;Tutti i file (*)"));
        if (!paths.isEmpty()) addFromFiles(paths);
    });

    // A handful of lines, each with its own button: plain widgets in a scrolling column.
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below hands it to the scroll area.
    lines_ = new QWidget;
    lines_->setObjectName(QStringLiteral("pictures"));
    linesLayout_ = new QVBoxLayout(lines_);
    linesLayout_->setContentsMargins(0, 0, 0, 0);
    linesLayout_->setSpacing(0);
    // The stretch stays the last item for the life of the layout. It keeps the lines at the top,
    // and lineCount() subtracts it.
    linesLayout_->addStretch();
    scroll->setWidget(lines_);
    body()->addWidget(scroll, 2);

    auto *floating = new FloatingButtons(this);
    capture_ = floating->addButton(symbolIcon(QStringLiteral("camera"), Qt::white), QStringLiteral("Scatta"),
                                   QStringLiteral("scatta"), greyLogo);
    connect(capture_, &QToolButton::clicked, this, &TakePictureScreen::takePicture);

    // Comes after the buttons and the list exist, since without a camera it disables capture_.
    // showList() then shows the pictures the caller's list already held.
    setUpCamera();
    showList();
}

TakePictureScreen::~TakePictureScreen() {
    if (camera_) camera_->stop();
}

QString TakePictureScreen::shownName(const QString &path) {
    // The file's own name on either system: a photo's temporary folder tells the technician
    // nothing and would push the name out of its line.
    return values::lastPathComponent(path);
}

void TakePictureScreen::setUpCamera() {
    if (QMediaDevices::videoInputs().isEmpty()) {
        message_->setText(
            QStringLiteral("Nessuna fotocamera disponibile.\nAggiungere le foto da file con \"Aggiungi da file...\"."));
        view_->setCurrentWidget(message_);
        capture_->setEnabled(false);
        return;
    }
    camera_ = new QCamera(QMediaDevices::videoInputs().first(), this);
    session_ = new QMediaCaptureSession(this);
    imageCapture_ = new QImageCapture(this);
    imageCapture_->setQuality(QImageCapture::NormalQuality);
    imageCapture_->setFileFormat(QImageCapture::JPEG);
    preview_ = new QVideoWidget(view_);
    view_->addWidget(preview_);
    view_->setCurrentIndex(1);  // the busy circle until the camera runs
    session_->setCamera(camera_);
    session_->setImageCapture(imageCapture_);
    session_->setVideoOutput(preview_);
    connect(camera_, &QCamera::activeChanged, this, [this](bool active) {
        if (active) view_->setCurrentWidget(preview_);
    });
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
        logError(QStringLiteral("fotocamera: ") + text);
        message_->setText(QStringLiteral("Fotocamera non disponibile: ") + text);
        view_->setCurrentWidget(message_);
    });
    // The file arrives only while the screen is open: a capture still running when the screen
    // closes goes with the capture object.
    connect(imageCapture_, &QImageCapture::imageSaved, this, [this](int, const QString &fileName) {
        QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!isOpen()) return;
        files_->append(fileName);
        showList();
    });
    connect(imageCapture_, &QImageCapture::errorOccurred, this,
            [](int, QImageCapture::Error, const QString &text) { logError(QStringLiteral("scatto: ") + text); });
    camera_->start();
}

void TakePictureScreen::takePicture() {
    // The capture object is null without a camera, and it is not ready while the camera is
    // inactive or an earlier capture is still in progress.
    if (!imageCapture_ || !imageCapture_->isReadyForCapture()) {
        logError(QStringLiteral("scatto: fotocamera non pronta"));
        return;
    }
    if (privateTempFolder().isEmpty()) {
        logError(QStringLiteral("scatto: cartella temporanea non disponibile"));
        return;
    }
    // Only starts the capture. The list grows later, when imageSaved reports the written file.
    imageCapture_->captureToFile(newPicturePath());
}

QCoro::Task<void> TakePictureScreen::addFromFiles(QStringList paths) {
    // The screen may be deleted while the coroutine waits, so self is tested before any member is
    // used again. The paths are taken by value for the same reason: the coroutine keeps its own
    // copy.
    QPointer<TakePictureScreen> self(this);
    // Keeps the button from starting a second batch while this one is converting.
    fromFiles_->setEnabled(false);
    // Converted on a worker: a camera's photo takes a moment to decode and encode.
    // Built outside the co_await: g++ 12 mishandles a lambda inside its operand.
    auto convert = [paths] {
        QStringList out;
        for (const QString &p : paths) out.append(convertToJpeg(p));
        return out;
    };
    QFuture<QStringList> conversion =
        QtConcurrent::run(conversionPool ? conversionPool : QThreadPool::globalInstance(), convert);
    const QStringList converted = co_await conversion;
    if (!self || !self->isOpen()) co_return;
    fromFiles_->setEnabled(true);
    // With three paths of which the second is unreadable, converted holds a name, an empty string
    // and a name: the first and third are appended in that order and the second is logged.
    for (int i = 0; i < paths.size(); ++i) {
        if (converted[i].isEmpty()) {
            logError(QStringLiteral("foto non leggibile: ") + paths[i]);
            continue;
        }
        files_->append(converted[i]);
    }
    showList();
}

void TakePictureScreen::setConversionPool(QThreadPool *pool) { conversionPool = pool; }

bool TakePictureScreen::isOpen() const {
    const Navigator *nav = Navigator::of(this);
    // A screen that belongs to no navigator counts as open.
    return !nav || nav->holds(this);
}

void TakePictureScreen::removeAt(int row) {
    // A row outside the list is ignored and the lines are not rebuilt.
    if (row < 0 || row >= files_->size()) return;
    // Off the list only: the file stays where it is.
    files_->removeAt(row);
    showList();
}

// Leaves out the closing stretch: three pictures make four layout items.
int TakePictureScreen::lineCount() const { return linesLayout_->count() - 1; }

QWidget *TakePictureScreen::lineAt(int row) const {
    // The range check also keeps the stretch, at index lineCount(), from being returned as a line.
    QLayoutItem *item = row >= 0 && row < lineCount() ? linesLayout_->itemAt(row) : nullptr;
    return item ? item->widget() : nullptr;
}

void TakePictureScreen::showList() {
    while (lineCount() > 0) {
        QLayoutItem *item = linesLayout_->takeAt(0);
        // Later: a line's own button may be what called this.
        item->widget()->hide();
        item->widget()->deleteLater();
        // takeAt gives up ownership of the item, and deleting the item does not delete its widget.
        delete item;
    }
    // Inside a larger window that window's width counts; as a window of its own, the screen's
    // width but at least 600. The name takes width / 1.6, so 600 gives 375 pixels and leaves the
    // rest for the button.
    const int screenWidth = window() && window() != this ? window()->width() : std::max(width(), 600);
    for (int row = 0; row < files_->size(); ++row) {
        auto *line = new QWidget(lines_);
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(16, 4, 16, 4);
        auto *name = styledLabel(shownName(files_->at(row)), TextStyle{blackText, 16, 500}, line);
        name->setObjectName(QStringLiteral("name"));
        name->setToolTip(files_->at(row));
        name->setFixedWidth(int(screenWidth / 1.6));
        // Needs the fixed width set above to know where to cut. The tooltip keeps the full path.
        name->setText(QFontMetrics(name->font()).elidedText(shownName(files_->at(row)), Qt::ElideRight,
                                                            name->width()));
        auto *remove = new QToolButton(line);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setToolTip(QStringLiteral("Elimina"));
        remove->setAccessibleName(QStringLiteral("Elimina ") + shownName(files_->at(row)));
        remove->setIcon(symbolIcon(QStringLiteral("delete"), redLogo));
        remove->setIconSize(QSize(26, 26));
        remove->setAutoRaise(true);
        // The captured row stays right because every change to the list made here rebuilds all
        // lines with new numbers.
        connect(remove, &QToolButton::clicked, this, [this, row] { removeAt(row); });
        layout->addWidget(name);
        layout->addStretch();
        layout->addWidget(remove);
        line->setObjectName(QStringLiteral("line"));
        line->setFixedHeight(44);
        line->setAttribute(Qt::WA_StyledBackground);
        // The id selector keeps the border off the label and the button inside the line.
        line->setStyleSheet(QStringLiteral("#line { border-bottom: 1px solid #E0E0E0; }"));
        // Inserting at row puts the line ahead of the stretch.
        linesLayout_->insertWidget(row, line);
    }
    // Sent after the rebuild, so a listener finds lines and list in agreement.
    emit listChanged();
}

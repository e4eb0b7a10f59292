/*
 * Shows one product with its cart button and its downloadable documents, and keeps both in step
 * with outside state. A document's TaskInfo is shared between tasks_ and its row, so code changes
 * the task and then calls redraw() to make the row show it. Progress arrives through a named
 * message port in onMessage(), which finds tasks by id; prepare() gives stored tasks back to their
 * documents by link. The row actions go to the download manager, and actOnTask() suspends for a
 * token, so the screen can be gone when it resumes. The cart button follows Order::changed through
 * refreshCart().
 */
#include "Screens/3_Clients/Artico/ProductDetail.h"

#include "Platform/fileSaver.h"
#include "Screens/3_Clients/Widgets/saveAndOpen.h"

#include "GlobalWidgets/customDialogs.h"
#include "Models/errors.h"
#include "Models/orderModel.h"
#include "Models/userModel.h"
#include "Platform/imageCache.h"
#include "Platform/platform.h"
#include "Screens/3_Clients/Artico/ProductDetailWindows.h"
#include "Screens/3_Clients/Widgets/DownloadListItem.h"
#include "constants.h"

#include <QDir>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

HeaderList bearer(const QString &access) { return {{QByteArrayLiteral("authorization"), "Bearer " + access.toUtf8()}}; }

// A token for the manager's request; empty when there is none.
QCoro::Task<QString> accessToken() {
    // A failed refresh is logged and becomes an empty string, so callers test isEmpty() instead of
    // catching. A new download stops on it, while resume and retry go on without the header.
    try {
        const Token token = co_await userModel::refreshToken();
        co_return token.access;
    } catch (const std::exception &e) {
        logError(e);
    }
    co_return QString();
}

}  // namespace

// A null product is replaced by a default Product, so the rest of the class dereferences product_
// without checking.
ProductDetail::ProductDetail(const AppContext &context, ProductPtr product, QWidget *parent)
    : AppScreen(parent), context_(context), product_(product ? std::move(product) : std::make_shared<Product>()) {
    setObjectName(QStringLiteral("ProductDetail"));
    setTitle(QStringLiteral("Dettaglio"));
    productDetail::backClosesWithTrue(this);

    struct Document {
        QString name;
        QString link;
    };
    const QList<Document> documents{{QStringLiteral("Scheda di sicurezza"), product_->sdsUrl},
                                    {QStringLiteral("Scheda tecnica"), product_->tdsUrl},
                                    {QStringLiteral("Dichiarazione MOCA"), product_->mocaUrl}};
    // A document without a link gets neither task nor row. The same shared pointer goes into
    // tasks_ and items_, and that sharing is what lets a row see later changes of status and
    // progress.
    for (const Document &d : documents) {
        if (d.link.isEmpty()) continue;
        auto task = std::make_shared<TaskInfo>();
        task->link = d.link;
        task->name = d.name;
        tasks_ << task;
        items_ << ItemHolder{d.name, task};
    }

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *col = new QVBoxLayout(content);
    // The bottom margin of 88 is the floating button's 64 pixels plus its 24 from the edge, so the
    // last row can be scrolled clear of it.
    col->setContentsMargins(0, 0, 0, 88);
    col->setSpacing(12);
    picture_ = new NetworkImage(QUrl(product_->pictureUrlOrLogo()), QSize(300, 280), content);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setCropToFill(true);
    // The width limits are opened so that the layout can stretch the picture across the column.
    // Its height is set in resizeEvent().
    picture_->setMinimumWidth(0);
    picture_->setMaximumWidth(QWIDGETSIZE_MAX);
    picture_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    col->addWidget(picture_);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(16, 0, 16, 0);
    texts->addWidget(productDetail::infoBlock(*product_, false, content));
    texts->addWidget(styledLabel(QStringLiteral("Allegati:"), txtGrey18Bold, content));
    col->addLayout(texts);
    for (const ItemHolder &item : items_) {
        auto *row = new DownloadListItem(
            item, [this](const TaskPtr &t) { tapTask(t); }, [this](const TaskPtr &t) { actOnTask(t); },
            [this](const TaskPtr &t) { deleteTask(t); }, content);
        rows_ << row;
        col->addWidget(row);
    }
    if (items_.isEmpty()) {
        auto *none = styledLabel(QStringLiteral("Non ci sono allegati disponibili"), txtBlack17, content);
        none->setObjectName(QStringLiteral("noDocuments"));
        none->setContentsMargins(16, 0, 16, 0);
        col->addWidget(none);
    }
    col->addStretch();
    scroll->setWidget(content);
    body()->addWidget(scroll, 1);

    // The button is a child of the screen and belongs to no layout, which lets it float over the
    // scroll area; placeButton() has to position it.
    add_ = new QToolButton(this);
    add_->setObjectName(QStringLiteral("addToCart"));
    add_->setToolTip(QStringLiteral("Aggiungi al carrello"));
    add_->setAccessibleName(add_->toolTip());
    add_->setFixedSize(64, 64);
    add_->setIconSize(QSize(30, 30));
    add_->setCursor(Qt::PointingHandCursor);
    connect(add_, &QToolButton::clicked, this, [this] { productDetail::addToCart(this, product_, *context_.cart); });

    // The port is registered and connected before the callback is, so that a message sent to the
    // name finds onMessage() listening. prepare() comes last because it needs tasks_ and rows_
    // filled.
    port_ = new MessagePort(this);
    bindPort();
    downloadManager().registerCallback(&downloadCallback);
    prepare();

    connect(context_.cart.get(), &Order::changed, this, &ProductDetail::refreshCart);
    refreshCart();
}

ProductDetail::~ProductDetail() {
    // Only our own registration: a newer screen may have taken the name over.
    const QString name = QString::fromLatin1(kDownloaderPortName);
    // The port is a child of this screen and is destroyed after this body has run, so the name is
    // released while the pointer is still valid.
    if (portRegistry::lookupPortByName(name) == port_) portRegistry::removePortNameMapping(name);
}

void ProductDetail::bindPort() {
    const QString name = QString::fromLatin1(kDownloaderPortName);
    // When the name is already held, the old mapping is dropped and this port registered in its
    // place: the newest screen receives the messages.
    if (!portRegistry::registerPortWithName(port_, name)) {
        portRegistry::removePortNameMapping(name);
        portRegistry::registerPortWithName(port_, name);
    }
    connect(port_, &MessagePort::received, this, &ProductDetail::onMessage);
}

void ProductDetail::onMessage(const QString &taskId, int status, int progress) {
    qInfo().noquote() << QStringLiteral("Callback on UI isolate: task (%1) is in status (%2) and process (%3)")
                             .arg(taskId)
                             .arg(status)
                             .arg(progress);
    // A product without documents has nothing to update, so neither the redraw nor the signal
    // follows.
    if (tasks_.isEmpty()) return;
    // The search goes on after a match, because two documents with the same link carry the same
    // task id.
    for (const TaskPtr &t : tasks_) {
        if (t->taskId && *t->taskId == taskId) {
            t->status = downloadStatusFromCode(status);
            t->progress = progress;
        }
    }
    redraw();
    // Emitted after the redraw, so a listener finds tasks and rows already updated.
    emit taskUpdated(taskId);
}

void ProductDetail::prepare() {
    const QList<DownloadTask> stored = downloadManager().loadTasks();
    // Tasks the manager no longer knows (deleted ones) start over as not downloaded.
    for (const TaskPtr &t : tasks_) {
        t->taskId.reset();
        t->status = DownloadTaskStatus::Undefined;
        t->progress = 0;
    }
    if (stored.isEmpty()) {
        qInfo().noquote() << QStringLiteral("No tasks were retrieved from the database.");
        redraw();
        return;
    }
    // Records are matched by link, and a later one overwrites an earlier one: if the manager
    // returns two for the same link, the document ends up with the id, status and progress of the
    // second.
    for (const DownloadTask &s : stored) {
        for (const TaskPtr &t : tasks_) {
            if (t->link != s.url) continue;
            t->taskId = s.taskId;
            t->status = s.status;
            t->progress = s.progress;
        }
    }
    // The desktop asks no storage permission: the downloads folder is the user's own.
    permissionReady_ = true;
    saveDir_ = downloadsFolder();
    if (!QDir(saveDir_).exists()) QDir().mkpath(saveDir_);
    redraw();
}

void ProductDetail::redraw() {
    for (DownloadListItem *row : rows_) row->refresh();
}

void ProductDetail::tapTask(const TaskPtr &task) {
    if (task && task->taskId) {
        // A file that is not a document or picture is never handed to the system to run.
        const std::optional<QString> saved = downloadManager().savedFile(*task->taskId);
        if (saved && !isSafeToOpen(*saved)) {
            CustomSnackBar::show(this, savedNotOpenedNotice(*saved), 4000);
            return;
        }
    }
    // The conditions run left to right, so open() is called only with an id. A document not yet
    // downloaded and a failed open give the same message.
    if (!task || !task->taskId || !downloadManager().open(*task->taskId)) {
        CustomSnackBar::show(this, QStringLiteral("Errore apertura file."), 2000);
    }
}

// The task is taken by value so that this coroutine keeps it alive while it is suspended.
QCoro::Task<void> ProductDetail::actOnTask(TaskPtr task) {
    if (!task) co_return;
    // The hold is a local of the coroutine and so lasts across the wait for the token. A second
    // press on the same row meanwhile gets no hold and ends here; other rows have their own guard.
    auto hold = acting_[task.get()].tryHold();
    if (!hold) co_return;
    QPointer<ProductDetail> self(this);
    DownloadManager &manager = downloadManager();
    switch (task->status) {
    case DownloadTaskStatus::Undefined: {
        const QString access = co_await accessToken();
        // self is tested first, because after the wait the screen may be deleted and its members
        // must not be touched. Without a token nothing is queued and the task stays Undefined.
        if (!self || access.isEmpty()) co_return;
        if (saveDir_.isEmpty()) saveDir_ = downloadsFolder();
        const QString id = manager.enqueue(task->link, bearer(access), saveDir_);
        // The status is left alone here: it changes when a message arrives, and onMessage() can
        // match that message only once the id is stored.
        if (!id.isEmpty()) task->taskId = id;
        break;
    }
    case DownloadTaskStatus::Running:
        if (task->taskId) manager.pause(*task->taskId);
        break;
    case DownloadTaskStatus::Paused:
    case DownloadTaskStatus::Failed: {
        if (!task->taskId) co_return;
        // A fresh bearer: the one the download began with may have expired meanwhile.
        const QString access = co_await accessToken();
        // The id is checked again because prepare(), run by a delete on another row, may have
        // cleared it during the wait.
        if (!self || !task->taskId) co_return;
        const HeaderList headers = access.isEmpty() ? HeaderList{} : bearer(access);
        const QString id = task->status == DownloadTaskStatus::Paused ? manager.resume(*task->taskId, headers)
                                                                      : manager.retry(*task->taskId, headers);
        // A non-empty id replaces the old one, so that the messages which follow still find this
        // task.
        if (!id.isEmpty()) task->taskId = id;
        break;
    }
    case DownloadTaskStatus::Complete:
    case DownloadTaskStatus::Canceled: deleteTask(task); break;
    case DownloadTaskStatus::Enqueued: break;
    }
    if (self) redraw();
}

void ProductDetail::deleteTask(const TaskPtr &task) {
    if (task && task->taskId) downloadManager().remove(*task->taskId, true);
    // Reading the manager's list again returns the removed document to Undefined, ready for a new
    // download.
    prepare();
    redraw();
}

void ProductDetail::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    refreshCart();
    placeButton();
}

void ProductDetail::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    const int screenHeight = window() ? window()->height() : height();
    // The picture takes 35 percent of the window's height but at least 120 pixels: a window 800
    // high gives 280, one 300 high would give 105 and gets 120.
    picture_->setFixedHeight(std::max(120, int(screenHeight * 0.35)));
    placeButton();
}

void ProductDetail::placeButton() {
    // Keeps 24 pixels from the right and bottom edges: in a screen 400 wide the button starts at
    // 400 - 64 - 24 = 312. Raising it keeps it above the scroll area.
    add_->move(width() - add_->width() - 24, height() - add_->height() - 24);
    add_->raise();
}

void ProductDetail::refreshCart() {
    const bool present = productDetail::inCart(*context_.cart, product_->codart);
    add_->setIcon(productDetail::cartIcon(!present));
    // A product already in the cart cannot be added again from here, nor can one marked bloccato.
    add_->setEnabled(!present && !product_->bloccato);
    add_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 32px; }")
                            .arg(productDetail::cartControlColor(present).name()));
}

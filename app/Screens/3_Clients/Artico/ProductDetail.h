// The compact product detail: picture across the top, texts, a floating add-to-cart button, and
// the product's documents as rows of the background download manager.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "Services/busyGuard.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/productModel.h"
#include "Platform/downloads.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>

class DownloadListItem;
class NetworkImage;
class QToolButton;
class QVBoxLayout;

class APP_EXPORT ProductDetail : public AppScreen {
    Q_OBJECT
public:
    ProductDetail(const AppContext &context, ProductPtr product, QWidget *parent = nullptr);
    ~ProductDetail() override;

    const ProductPtr &product() const { return product_; }
    QToolButton *addButton() const { return add_; }
    const QList<TaskPtr> &tasks() const { return tasks_; }
    const QList<ItemHolder> &items() const { return items_; }
    QList<DownloadListItem *> rows() const { return rows_; }
    QString saveDir() const { return saveDir_; }
    bool permissionReady() const { return permissionReady_; }

    // The rows' actions, as a tap or a button press calls them.
    void tapTask(const TaskPtr &task);
    QCoro::Task<void> actOnTask(TaskPtr task);
    void deleteTask(const TaskPtr &task);

signals:
    // After a port message has been applied to the task list.
    void taskUpdated(const QString &taskId);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void bindPort();
    void onMessage(const QString &taskId, int status, int progress);
    void prepare();
    void redraw();
    void refreshCart();
    void placeButton();

    AppContext context_;
    ProductPtr product_;
    QList<TaskPtr> tasks_;
    // A row's action waits for a fresh token first; presses meanwhile must not queue it again.
    QHash<const TaskInfo *, BusyGuard> acting_;
    QList<ItemHolder> items_;
    QList<DownloadListItem *> rows_;
    bool permissionReady_ = false;
    QString saveDir_;
    MessagePort *port_;
    NetworkImage *picture_;
    QToolButton *add_;
};

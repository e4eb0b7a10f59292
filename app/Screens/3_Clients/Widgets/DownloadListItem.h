// One document download as a row: its name, then what its state allows (start, wait, pause,
// resume or cancel, open or delete, retry), and a thin progress bar while it is under way.
#pragma once

#include "app_export.h"
#include "Platform/downloads.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QToolButton;

class APP_EXPORT DownloadListItem : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(const TaskPtr &)>;

    DownloadListItem(ItemHolder data, Action onTap, Action onAction, Action onCancel = {}, QWidget *parent = nullptr);

    const ItemHolder &data() const { return data_; }
    // Rebuilds the trailing part from the task's current status and progress.
    void refresh();

    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QToolButton *button(const QString &toolTip, const QString &objectName, const QIcon &icon);
    QLabel *trailingText(const QString &text, const QColor &color, int size, const QString &objectName);

    ItemHolder data_;
    Action onTap_;
    Action onAction_;
    Action onCancel_;
    QLabel *name_;
    QWidget *trailing_;
    QHBoxLayout *trailingRow_;
    QProgressBar *progress_;
};

// The customer registry: the administrator picks the customer on whose behalf the customer area
// then works. One model and one painted row per customer, so the whole registry filters quickly.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/anagraModel.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QStyledItemDelegate>
#include <QVector>

#include <optional>

class CustomTextField;
class QLabel;
class QListView;
class QStackedWidget;
class ClockTimer;
class QToolButton;

class APP_EXPORT AnagraListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { RagSocRole = Qt::UserRole + 1, DestinationRole };
    using QAbstractListModel::QAbstractListModel;

    void setCustomers(QList<Anagra> customers);
    const QList<Anagra> &customers() const { return all_; }
    // Rows whose business name or destination name, in lower case, contains the text in lower
    // case; "" shows every row. The server's order is kept.
    void setFilter(const QString &text);
    QString filter() const { return filter_; }
    const Anagra &customerAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void refilter();

    QList<Anagra> all_;
    QVector<QString> lowerRagSoc_;
    QVector<QString> lowerDestination_;
    QVector<int> visible_;
    QString filter_;
};

// Business name above "Dest: " and the destination name, a divider under them.
class APP_EXPORT AnagraRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class APP_EXPORT AnagraListScreen : public AppScreen {
    Q_OBJECT
public:
    explicit AnagraListScreen(QWidget *parent = nullptr);

    AnagraListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    CustomTextField *searchField() const { return search_; }
    QToolButton *refreshButton() const { return refresh_; }
    QLabel *messageLabel() const { return message_; }

    // The long press, double click or Enter on a row: stores that customer and confirms it.
    QCoro::Task<void> select(int row);
    void reload();

    static constexpr int kLongPressMs = 500;

signals:
    // Each answer (or failure) of the registry request.
    void loaded();
    // The stored choice has been confirmed with "ok".
    void selectionConfirmed(const Anagra &customer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> load();
    // The registry's first rows, while the rest of it is still being read; only those of the
    // request still under way count.
    void showFirstCustomers(int request, QList<Anagra> rows);
    QCoro::Task<void> store(Anagra customer, bool filtered);
    void cancelPress();

    AnagraListModel *model_;
    QListView *list_;
    CustomTextField *search_;
    QToolButton *refresh_;
    QLabel *message_;
    QWidget *loader_;
    QStackedWidget *pages_;
    ClockTimer *pressTimer_;
    // Kept by value: a list refresh during the press replaces the rows, not the pressed customer.
    std::optional<Anagra> pressed_;
    bool pressedFiltered_ = false;
    bool showingFirstRows_ = false;
    QPoint pressPos_;
    bool everAnswered_ = false;
    bool loading_ = false;
    bool again_ = false;
    // The request whose first rows may still show; anything else's first rows are late.
    int request_ = 0;
    bool requestAnswered_ = true;
};

// The driver's round: the stops still to do (or done, or all), by carrier for an administrator,
// with the counts of the round at the bottom. One model and one painted card per stop, so a
// round of hundreds of stops scrolls and filters without a widget per row.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/filteredRows.h"
#include "GlobalWidgets/tickDialog.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/deliveryModel.h"
#include "Models/userModel.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QStyledItemDelegate>
#include <QVector>

#include <functional>
#include <optional>

class CardList;
class FloatingButtons;
class QCheckBox;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;
class Riga;
class WarehouseNavDrawer;

// One carrier of the round.
struct APP_EXPORT Vettori {
    QString name;  // descrVett of its first stop
    std::int64_t code = 0;
    bool selected = true;
};

struct APP_EXPORT DeliveryCounters {
    int remaining = 0;
    int done = 0;
    int total = 0;
};

namespace deliveryList {

inline const QString kInConsegna = QStringLiteral("in_consegna");
inline const QString kConsegnate = QStringLiteral("consegnate");
inline const QString kVisualizzaTutto = QStringLiteral("visualizza_tutto");

// One entry per carrier code, named after its first stop, sorted by name.
APP_EXPORT QList<Vettori> collectCarriers(const QList<DeliveryPtr> &deliveries);
// Stops of the selected carriers, done and still to do, whatever the status filter. A stop
// whose carrier is not among carriers counts as if its carrier were selected.
APP_EXPORT DeliveryCounters count(const QList<DeliveryPtr> &deliveries, const QList<Vettori> &carriers);
// The filter the two ticks give; none when neither is ticked.
APP_EXPORT std::optional<QString> statusFromTicks(bool inConsegna, bool consegnate);
// Whether the stop is listed: its carrier selected (or unknown), and its status wanted.
APP_EXPORT bool isShown(const Delivery &delivery, const QList<Vettori> &carriers, const QString &statusFilter);

}  // namespace deliveryList

class APP_EXPORT DeliveryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { DeliveryRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    // A new answer; the filter in force applies to it.
    void setRound(QList<DeliveryPtr> deliveries);
    void setFilter(const QString &statusFilter, const QList<Vettori> &carriers);
    const QList<DeliveryPtr> &round() const { return rows_.all(); }
    DeliveryPtr deliveryAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void refilter();

    FilteredRows<DeliveryPtr> rows_;
    QString statusFilter_ = deliveryList::kInConsegna;
    QList<Vettori> carriers_;
};

// The card of one stop: light green once delivered, light grey before; destination, address
// and document, and "PRESENTI NOTE CONSEGNA" when the stop has delivery notes.
class APP_EXPORT ContainerList : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kGap = 8;  // between two cards
    // One more line for the notes and one for "in attesa di invio".
    static int cardHeight(const Delivery &delivery) {
        return 110 + (delivery.noteConsegna.isEmpty() ? 0 : 20) + (delivery.waitingToSend ? 20 : 0);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class APP_EXPORT DeliveryList : public AppScreen {
    Q_OBJECT
public:
    explicit DeliveryList(const AppContext &context, QWidget *parent = nullptr);

    DeliveryListModel *model() const { return model_; }
    QListView *list() const;
    ContainerList *cards() const { return cards_; }
    QToolButton *filterButton() const { return filter_; }
    QToolButton *mapButton() const { return map_; }
    QToolButton *carriersButton() const { return carriersButton_; }
    QToolButton *refreshButton() const { return refresh_; }
    QLabel *messageLabel() const;
    // "Senza connessione: ..." over the round while it is the one kept on this computer.
    QLabel *keptBanner() const { return keptBanner_; }
    QList<Riga *> counterLines() const { return {totalLine_, doneLine_, remainingLine_}; }

    // The profile the drawer read; the empty user until it arrives.
    const User &user() const;
    const QList<DeliveryPtr> &deliveries() const { return deliveries_; }
    const QList<Vettori> &carriers() const { return carriers_; }
    DeliveryCounters counters() const { return counters_; }
    QString statusFilter() const { return statusFilter_; }
    // The filter icon's colour: red unless both statuses are ticked.
    QColor filterColour() const;

    // Reads the round again and shows it.
    void redraw();
    QCoro::Task<void> openStatusFilter();
    QCoro::Task<void> openCarriers();
    // The map of every stop, read afresh.
    QCoro::Task<void> openMap();
    void openDelivery(int row);

signals:
    // Each answer (or failure) of the list, once shown.
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showRound(QList<DeliveryPtr> deliveries);
    void showWaiting();
    QLabel *keptBanner_ = nullptr;
    TickDialog *makeTickDialog(const QString &title);
    void recount();
    void fitCounters();
    void paintFilterIcon();

    AppContext context_;
    WarehouseNavDrawer *drawer_;
    DeliveryListModel *model_;
    ContainerList *cards_;
    CardList *pages_;
    QWidget *counterBar_;
    Riga *totalLine_;
    Riga *doneLine_;
    Riga *remainingLine_;
    QToolButton *filter_;
    QToolButton *map_;
    FloatingButtons *floating_;
    QToolButton *carriersButton_;
    QToolButton *refresh_;

    QList<DeliveryPtr> deliveries_;
    QList<Vettori> carriers_;
    bool carriersCollected_ = false;
    bool showInConsegna_ = true;
    bool showConsegnate_ = false;
    QString statusFilter_ = deliveryList::kInConsegna;
    DeliveryCounters counters_;
    bool shownBefore_ = false;
};

// The technician's open calls: all of them, only the open ones or only the closed ones, one
// painted card per call coloured by its status, the map of the calls and a refresh.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "GlobalWidgets/filteredRows.h"
#include "Models/serivceModel.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QStyledItemDelegate>
#include <QVector>

#include <optional>

class CardList;
class ConnectionMonitor;
class FloatingButtons;
class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;
class ServiceNavDrawer;

namespace serviceOpenList {

inline const QString kVisualizzaTutto = QStringLiteral("visualizza_tutto");
inline const QString kAperte = QStringLiteral("aperte");
inline const QString kChiuse = QStringLiteral("chiuse");

// The filter the two ticks give; none when neither is ticked.
APP_EXPORT std::optional<QString> filterFromTicks(bool aperte, bool chiuse);
// Every call for an empty filter or "visualizza_tutto"; status "A" only for "aperte" and "C"
// only for "chiuse" (so a call in progress shows only unfiltered).
APP_EXPORT bool passes(const ServiceCs &call, const QString &filtro);
// The card's colour: light green closed, amber in progress, light grey otherwise.
APP_EXPORT QColor cardColour(const QString &status);

// A closed call's "Data: " line: "02-02-2024  00:15" (two blanks, hours 00 to 23).
APP_EXPORT QString closingText(const values::DateTime &closed);

// The card of one call; a closed call's card also has the closing date and the technician.
class APP_EXPORT ContainerList : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ContainerList(bool closedCalls = false, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), closed_(closedCalls) {}
    static constexpr int kHeight = 125;
    static constexpr int kClosedHeight = 165;
    static constexpr int kGap = 7;
    static constexpr int kSide = 20;
    int cardHeight() const { return closed_ ? kClosedHeight : kHeight; }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool closed_;
};

}  // namespace serviceOpenList

class APP_EXPORT ServiceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { CallRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    void setCalls(QList<ServiceCsPtr> calls);
    void setFilter(const QString &filtro);
    // Only calls whose destination holds text, whatever the case; every call when empty.
    void setSearch(const QString &text);
    const QList<ServiceCsPtr> &calls() const { return rows_.all(); }
    ServiceCsPtr callAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void refilter();
    FilteredRows<ServiceCsPtr> rows_;
    QString filtro_;
    QString search_;
};

class APP_EXPORT ServiceOpenList : public AppScreen {
    Q_OBJECT
public:
    explicit ServiceOpenList(const AppContext &context, QWidget *parent = nullptr);

    ServiceListModel *model() const { return model_; }
    QListView *list() const;
    QToolButton *filterButton() const { return filter_; }
    QToolButton *mapButton() const { return map_; }
    QToolButton *refreshButton() const { return refresh_; }
    QLabel *messageLabel() const;
    ConnectionMonitor *monitor() const { return monitor_; }
    ServiceNavDrawer *serviceDrawer() const { return drawer_; }
    // What the body shows now: "list", "message" or "loader".
    QString bodyState() const;
    QString filtro() const { return filtro_; }
    bool showAperte() const { return showAperte_; }
    bool showChiuse() const { return showChiuse_; }
    // The filter icon's colour: red unless both ticks are set.
    QColor filterColour() const;

    // Requests the list again and shows it.
    void redraw();
    QCoro::Task<void> openFilter();
    // The map of the open calls, read afresh, around the position of the device.
    QCoro::Task<void> openMap();
    // The call's detail; on return the filter is applied again.
    QCoro::Task<void> openCall(int row);

    // "Senza connessione: ..." over the calls while they are the ones kept on this computer.
    QLabel *keptBanner() const { return keptBanner_; }

signals:
    // Each answer (or failure) of the list, once shown.
    void loaded();

private:
    QLabel *keptBanner_ = nullptr;
    void paintFilterIcon();

    AppContext context_;
    ServiceNavDrawer *drawer_;
    ServiceListModel *model_;
    serviceOpenList::ContainerList *cards_;
    CardList *pages_;
    ConnectionMonitor *monitor_;
    QToolButton *filter_;
    QToolButton *map_;
    FloatingButtons *floating_;
    QToolButton *refresh_;

    bool showAperte_ = true;
    bool showChiuse_ = true;
    QString filtro_;
    bool mapOpening_ = false;
};

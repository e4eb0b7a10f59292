// The technician's history: the closed calls of the chosen years, searched by destination, one
// painted card per call with its closing date and technician.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Screens/5_Service/ServiceOpenList.h"

#include <QCoro/QCoroTask>

class CardList;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class ServiceNavDrawer;

class APP_EXPORT ServiceClosedList : public AppScreen {
    Q_OBJECT
public:
    explicit ServiceClosedList(const AppContext &context, QWidget *parent = nullptr);

    ServiceListModel *model() const { return model_; }
    QListView *list() const;
    QLineEdit *searchField() const { return search_; }
    QToolButton *filterButton() const { return filter_; }
    QLabel *messageLabel() const;
    // "list", "message" or "loader".
    QString bodyState() const;
    // The current year and the four before it, newest first.
    QList<int> offeredYears() const { return offered_; }
    // In the order they were ticked.
    QList<int> chosenYears() const { return chosen_; }

    QCoro::Task<void> openFilter();
    void openCall(int row);

    // "Senza connessione: ..." over the calls while they are the ones kept on this computer.
    QLabel *keptBanner() const { return keptBanner_; }

signals:
    void loaded();

private:
    QLabel *keptBanner_ = nullptr;
    void request();

    AppContext context_;
    ServiceNavDrawer *drawer_;
    ServiceListModel *model_;
    serviceOpenList::ContainerList *cards_;
    CardList *pages_;
    QLineEdit *search_;
    QToolButton *filter_;
    QList<int> offered_;
    QList<int> chosen_;
};

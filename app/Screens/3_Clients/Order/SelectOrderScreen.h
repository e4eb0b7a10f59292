// The start of a new order: the full catalogue or the products the customer buys regularly.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"

#include <QCoro/QCoroTask>

class QPushButton;

class APP_EXPORT SelectOrderScreen : public AppScreen {
    Q_OBJECT
public:
    explicit SelectOrderScreen(const AppContext &context, QWidget *parent = nullptr);
    QPushButton *catalogueTile() const { return catalogue_; }
    QPushButton *recurringTile() const { return recurring_; }

private:
    enum class Choice { All, Recurring };
    QCoro::Task<void> choose(Choice choice);
    AppContext context_;
    QPushButton *catalogue_;
    QPushButton *recurring_;
};

// The start of a new order: the full catalogue or the products the customer buys regularly.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"

#include <QCoro/QCoroTask>

class QPushButton;

class APP_EXPORT SelectOrderScreen : public AppScreen {
    Q_OBJECT
public:
    explicit SelectOrderScreen(QWidget *parent = nullptr);
    QPushButton *catalogueTile() const { return catalogue_; }
    QPushButton *recurringTile() const { return recurring_; }

private:
    enum class Choice { All, Recurring };
    QCoro::Task<void> choose(Choice choice);
    QPushButton *catalogue_;
    QPushButton *recurring_;
};

// The end of the order flow: the number the server gave the order, and the way back home.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"

class QLabel;
class QPushButton;

class APP_EXPORT ConfirmOrder : public AppScreen {
    Q_OBJECT
public:
    ConfirmOrder(const AppContext &context, QString orderNumber, QWidget *parent = nullptr);
    QString orderNumber() const { return number_; }
    QLabel *numberLabel() const { return numberLabel_; }
    QPushButton *homeButton() const { return home_; }
    // Empties the cart for the next order and starts again from the customer home.
    void backHome();

private:
    AppContext context_;
    QString number_;
    QLabel *numberLabel_;
    QPushButton *home_;
};

// The payment step: the delivery date, the customer's supply conditions, and sending the order.
#pragma once

#include "Services/busyGuard.h"

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/anagraModel.h"
#include "Models/orderModel.h"
#include "Models/values.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <functional>

class QCalendarWidget;
class QLabel;
class QPushButton;

// The date picker: an Italian calendar between two days, in a dismissible layer. exec() resumes
// with the chosen QDate, or an invalid value when the user cancelled.
class APP_EXPORT DeliveryDatePicker : public Overlay {
    Q_OBJECT
public:
    DeliveryDatePicker(QWidget *context, QDate first, QDate last, QDate preselected);
    QCalendarWidget *calendar() const { return calendar_; }
    void accept();

private:
    QCalendarWidget *calendar_;
};

class APP_EXPORT PaymentOrder : public AppScreen {
    Q_OBJECT
public:
    PaymentOrder(const AppContext &context, OrderPtr order, QWidget *parent = nullptr);

    // The date and time the screen counts from: the installed wall clock's.
    static QDateTime now();

    struct Limits {
        QDate first;
        QDate last;
    };
    // The picker offers from one day after now to 50 days (a fixed span of seconds) after the
    // chosen date, so every later choice can push the end further out.
    static Limits pickerLimits(const QDateTime &now, const values::DateTime &chosen);

    const OrderPtr &order() const { return order_; }
    const Anagra &customer() const { return customer_; }
    values::DateTime chosenDate() const { return chosen_; }
    QPushButton *dateButton() const { return dateButton_; }
    QPushButton *sendButton() const { return send_; }
    QPushButton *cardButton() const { return card_; }
    QLabel *conditionsLabel() const { return conditions_; }

    QCoro::Task<void> pickDate();
    QCoro::Task<void> send();

signals:
    void customerArrived();
    // A send has ended: opened the confirmation or told the user why not.
    void sendFinished();

private:
    QCoro::Task<void> readCustomer();
    void redraw();

    AppContext context_;
    OrderPtr order_;
    Anagra customer_;
    values::DateTime chosen_;
    std::optional<QDate> lastPicked_;
    QPushButton *dateButton_;
    QLabel *conditions_;
    QPushButton *send_;
    QPushButton *card_;
    BusyGuard sending_;
};

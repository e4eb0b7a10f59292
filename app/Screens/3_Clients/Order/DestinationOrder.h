// The delivery step: the customer's destinations, the telephone and the delivery note.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/orderModel.h"

#include <QCoro/QCoroTask>
#include <QPlainTextEdit>

class QComboBox;
class QLabel;
class QPushButton;

// A rounded multi-line field of the destination form; Tab moves on instead of typing a tab.
class APP_EXPORT DestinationField : public QWidget {
    Q_OBJECT
public:
    DestinationField(const QString &name, const QString &hint, int lines, bool editable, QWidget *parent = nullptr);
    QString text() const { return edit_->toPlainText(); }
    void setText(const QString &text) { edit_->setPlainText(text); }
    QPlainTextEdit *edit() const { return edit_; }
    QString hint() const { return edit_->placeholderText(); }
    // The telephone must not be empty; the others accept anything. Shows or clears the message.
    bool validate();
    QString errorText() const;

private:
    QString name_;
    QPlainTextEdit *edit_;
    QLabel *error_;
};

class APP_EXPORT DestinationOrder : public AppScreen {
    Q_OBJECT
public:
    DestinationOrder(const AppContext &context, OrderPtr order, QWidget *parent = nullptr);

    const OrderPtr &order() const { return order_; }
    const QList<Destination> &destinations() const { return destinations_; }
    int selectedIndex() const { return selected_; }
    QComboBox *selector() const { return selector_; }
    DestinationField *nameField() const { return name_; }
    DestinationField *addressField() const { return address_; }
    DestinationField *townField() const { return town_; }
    DestinationField *postalCodeField() const { return postalCode_; }
    DestinationField *telephoneField() const { return telephone_; }
    DestinationField *noteField() const { return note_; }
    QPushButton *paymentButton() const { return next_; }

    void select(int index);
    QCoro::Task<void> goToPayment();

signals:
    // The destination request has ended, whatever its outcome.
    void destinationsArrived();

private:
    QCoro::Task<void> load();

    AppContext context_;
    OrderPtr order_;
    QList<Destination> destinations_;
    int selected_ = -1;
    QComboBox *selector_;
    DestinationField *name_;
    DestinationField *address_;
    DestinationField *town_;
    DestinationField *postalCode_;
    DestinationField *telephone_;
    DestinationField *note_;
    QPushButton *next_;
};

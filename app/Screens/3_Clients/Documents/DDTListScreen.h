// The customer's transport documents: the table, one document opened in the browser (the signed
// copy when there is one), and the documents of a chosen period printed together.
#pragma once

#include "app_export.h"
#include "Models/ddtModel.h"
#include "Screens/3_Clients/Documents/documentTable.h"

#include <QDate>
#include <optional>

class QPushButton;

class APP_EXPORT DDTListScreen : public CustomerTableScreen {
    Q_OBJECT
public:
    explicit DDTListScreen(QWidget *parent = nullptr);

    QPushButton *startButton() const { return startButton_; }
    QPushButton *endButton() const { return endButton_; }
    QPushButton *printButton() const { return printButton_; }
    std::optional<QDate> startDate() const { return start_; }
    std::optional<QDate> endDate() const { return end_; }
    const QList<DDTDelivery> &documents() const { return documents_; }

    // The date pickers: resume once the picker has closed (a chosen day is then on its button).
    QCoro::Task<void> pickStart();
    QCoro::Task<void> pickEnd();
    // "Stampa DDT": the documents of the chosen period, or the alert when the period is not valid.
    QCoro::Task<void> printPeriod();
    // The print icon of a row.
    QCoro::Task<void> openDocument(int row);

    // The text of a "Data Consegna" cell: the year 2000 marks a document not delivered yet.
    static QString deliveryText(const values::DateTime &datacons);

signals:
    // An opening or printing has ended (whether or not anything was opened).
    void documentActionDone();

protected:
    QCoro::Task<std::function<int()>> fetch(std::int64_t conto) override;
    void cellAction(int row, int column) override;

private:
    QCoro::Task<std::optional<QDate>> pick(std::optional<QDate> current);
    void showDates();
    // Asks the opener and hands it the address, offering the session's bearer to in-app views.
    void launch(const QUrl &url, const QString &accessToken);

    QList<DDTDelivery> documents_;
    std::optional<QDate> start_;
    std::optional<QDate> end_;
    bool acting_ = false;  // an opening or printing is under way
    std::optional<qint64> lastPrintAt_;  // on appClock()
    QPushButton *startButton_;
    QPushButton *endButton_;
    QPushButton *printButton_;
};

// Before the vans leave: pick a driver, a round and a delivery day, then scan the QR code of each
// transport document to assign it to them.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/documentiScansioniModel.h"
#include "Platform/codeScanner.h"

#include <QCoro/QCoroTask>
#include <QDate>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

class APP_EXPORT BarcodeScannerAssegnaDDT : public AppScreen {
    Q_OBJECT
public:
    explicit BarcodeScannerAssegnaDDT(QWidget *parent = nullptr);

    static constexpr int kNameShown = 20;
    // A name longer than kNameShown characters: its first kNameShown and "..".
    static QString shownName(const QString &name);

    CodeScannerView *scanner() const { return scanner_; }
    QComboBox *driverSelector() const { return drivers_; }
    QComboBox *roundSelector() const { return rounds_; }
    QPushButton *dateButton() const { return date_; }
    QLabel *driversMessage() const { return driversMessage_; }
    // The error's text is pressed to ask for the drivers again.
    QPushButton *driversRetry() const { return driversRetry_; }
    const Camion &driver() const { return driver_; }
    QString round() const { return round_; }
    QString deliveryDate() const { return deliveryDate_.toString(QStringLiteral("dd-MM-yyyy")); }
    void setDeliveryDate(const QDate &day);
    const DDT &lastAssignment() const { return last_; }
    bool isBusy() const { return busy_; }

    // Reads the drivers again.
    void redraw();
    // A scanned text as a message shows it: on one line, its middle left out when it is too long
    // for the dialog (the log has it whole).
    static QString shownCode(const QString &text);
    QCoro::Task<void> pickDate();
    QCoro::Task<void> onCode(QString text);

signals:
    void driversLoaded();
    // A code has been dealt with and the screen is ready for the next one.
    void ready();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> loadDrivers(quint64 generation);
    // The driver, the round and the day stay as they are while an assignment is on its way.
    void setSelectorsEnabled(bool on);
    bool hasDriverList() const;
    QCoro::Task<void> showDialog(QString title, QString text, QString button);
    void restartScanner();
    void finishCode();

    CodeScannerView *scanner_;
    QStackedWidget *driverPages_;
    QComboBox *drivers_;
    QLabel *driversMessage_;
    QPushButton *driversRetry_;
    QComboBox *rounds_;
    QPushButton *date_;
    QList<Camion> driverList_;
    Camion driver_{QStringLiteral("Seleziona Autista"), 0};
    QString round_ = QStringLiteral("Giro 1");
    QDate deliveryDate_;
    DDT last_;
    bool busy_ = false;
    quint64 requested_ = 0;
    bool shownBefore_ = false;
};

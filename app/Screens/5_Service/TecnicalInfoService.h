// The technical readings of a call ("Dati tecnici"): serial numbers, water hardness, tank pH,
// rinse pressure, product and lot, dosage and the recurring-problem flag. Nothing is sent from
// here: the readings travel with the next report of the call.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/serivceModel.h"

class ConnectionMonitor;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class APP_EXPORT TecnicalInfoService : public AppScreen {
    Q_OBJECT
public:
    explicit TecnicalInfoService(ServiceCsPtr call, QWidget *parent = nullptr);

    // "matricole", "duracqua", "phvasca", "pressrisciacquo", "articolotto", "articodosaggio".
    QPlainTextEdit *field(const QString &name) const;
    QCheckBox *recurringTick() const { return probric_; }
    QPushButton *saveButton() const { return save_; }
    ConnectionMonitor *monitor() const { return monitor_; }

    // The readings into the call; the screen closes handing it back.
    void save();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Escape, the Back key and Alt+Left leave without saving: the screen has no back arrow.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ServiceCsPtr call_;
    QList<QPlainTextEdit *> fields_;
    QCheckBox *probric_;
    QPushButton *save_;
    QWidget *bottomSpace_;
    ConnectionMonitor *monitor_;
};

// What the two signature screens share (a stop's and a service call's): the pad in a thin frame,
// the signer's name, "Salva" and the floating "Pulisci", the form hidden (never rebuilt) while
// offline, and the pad written to a PNG file that only this process can have written.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"

#include <QCoro/QCoroTask>

class ConnectionMonitor;
class CustomTextField;
class QPushButton;
class QToolButton;
class SignaturePad;

class APP_EXPORT SignatureScreen : public AppScreen {
    Q_OBJECT
public:
    explicit SignatureScreen(const QString &title, QWidget *parent = nullptr);

    SignaturePad *pad() const { return pad_; }
    CustomTextField *nameField() const { return name_; }
    QPushButton *saveButton() const { return save_; }
    QToolButton *clearButton() const { return clear_; }
    ConnectionMonitor *monitor() const { return monitor_; }
    // A stroke was completed since the last clearing.
    bool isSigned() const { return signed_; }

    virtual QCoro::Task<void> save() = 0;

protected:
    // The pad as "firma.png" in the process's private temporary folder, written whole; an empty
    // text when it could not be written (the reason is in the diagnostic log).
    QString writeSignature();
    // While saving, "Salva" is disabled, so a double click sends once.
    bool saving() const { return saving_; }
    void setSaving(bool on);

private:
    ConnectionMonitor *monitor_;
    SignaturePad *pad_;
    CustomTextField *name_;
    QPushButton *save_;
    QToolButton *clear_;
    bool signed_ = false;
    bool saving_ = false;
};

// The working screen of one open call: who and where the customer is, the call marked as in
// progress, a call to the customer or the agent, the route to the site, and the report (the
// work done, notes, minutes, photos) sent before the customer signs. The call is the list's own
// instance and is changed in place.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/serivceModel.h"
#include "Screens/5_Service/serviceReportForm.h"

#include <QCoro/QCoroTask>

class ConnectionMonitor;
class FloatingButtons;
class MultiSelectField;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class Riga;

namespace detailService {

// The status "In corso" asks for: back to open from in progress, in progress from anything else.
APP_EXPORT QString toggledStatus(const QString &status);

}  // namespace detailService

class APP_EXPORT DetailService : public AppScreen {
    Q_OBJECT
public:
    // call is shared with the list card and the screens opened from here.
    DetailService(const AppContext &context, ServiceCsPtr call, QWidget *parent = nullptr);

    const ServiceCsPtr &call() const { return call_; }
    ServiceReportForm *form() const { return form_; }
    // "ragsoc", "contoDest", "destinazione", "indirizzo", "dataChiamata", "oggetto".
    QPlainTextEdit *readOnlyField(const QString &name) const { return form_->readOnlyField(name); }
    MultiSelectField *roomsField() const { return form_->roomsField(); }
    MultiSelectField *kitchenField() const { return form_->kitchenField(); }
    MultiSelectField *laundryField() const { return form_->laundryField(); }
    QCheckBox *multiTechnicianTick() const { return form_->multiTechnicianTick(); }
    QCheckBox *ownProductsTick() const { return form_->ownProductsTick(); }
    QPlainTextEdit *internalNotes() const { return form_->internalNotes(); }
    QPlainTextEdit *customerNotes() const { return form_->customerNotes(); }
    QLineEdit *minutesField() const { return form_->minutesField(); }
    QLabel *noPhotosLabel() const { return noPhotos_; }
    // One line per photo of the call, in its order.
    QList<QWidget *> photoLines() const { return photoLines_; }
    QList<Riga *> coordinateLines() const { return {latitude_, longitude_}; }
    QPushButton *installButton() const { return form_->installButton(); }
    QPushButton *replaceButton() const { return form_->replaceButton(); }
    QPushButton *technicalDataButton() const { return form_->technicalDataButton(); }
    QPushButton *photoButton() const { return photo_; }
    QPushButton *proceedButton() const { return proceed_; }
    QToolButton *inProgressButton() const { return inProgress_; }
    QToolButton *navigateButton() const { return navigate_; }
    QToolButton *callButton() const { return callButton_; }
    ConnectionMonitor *monitor() const { return monitor_; }
    QColor titleColour() const;
    // The report was saved but its photos were not: the next "Procedi" sends them (with an
    // update of the report if the form changed meanwhile).
    bool photosPending() const { return photosPending_; }

    QCoro::Task<void> proceed();
    QCoro::Task<void> toggleInProgress();
    QCoro::Task<void> takePhotos();
    QCoro::Task<void> openActions();
    QCoro::Task<void> navigate();
    void removePhoto(int row);

signals:
    // Each selection list once shown (or failed).
    void selectionsLoaded();
    // After "Procedi", whatever its outcome.
    void proceeded(bool ok);
    void statusChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPhotos();
    void recolour();

    AppContext context_;
    ServiceCsPtr call_;
    ServiceReportForm *form_;
    QScrollArea *scroll_;
    ConnectionMonitor *monitor_;
    QLabel *noPhotos_;
    QScrollArea *photoBox_;
    QWidget *photoRows_;
    QList<QWidget *> photoLines_;
    Riga *latitude_;
    Riga *longitude_;
    QPushButton *photo_;
    QPushButton *proceed_;
    QWidget *bottomSpace_;
    FloatingButtons *floating_;
    QToolButton *inProgress_;
    QToolButton *navigate_;
    QToolButton *callButton_;
    bool proceeding_ = false;
    bool statusBusy_ = false;
    bool navigating_ = false;
    bool photosPending_ = false;
};

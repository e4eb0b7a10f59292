// The working screen of one open call: who and where the customer is, the call marked as in
// progress, a call to the customer or the agent, the route to the site, and the report (the
// work done, notes, minutes, photos) sent before the customer signs. The call is the list's own
// instance and is changed in place.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/serivceModel.h"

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

// The title bar's colour: grey open, amber in progress, light green otherwise.
APP_EXPORT QColor statusColour(const QString &status);
// The status "In corso" asks for: back to open from in progress, in progress from anything else.
APP_EXPORT QString toggledStatus(const QString &status);
// Minutes as typed: digits only (blanks around them allowed); none for anything else.
APP_EXPORT std::optional<std::int64_t> wholeMinutes(const QString &text);

}  // namespace detailService

class APP_EXPORT DetailService : public AppScreen {
    Q_OBJECT
public:
    // call is shared with the list card and the screens opened from here.
    DetailService(const AppContext &context, ServiceCsPtr call, QWidget *parent = nullptr);

    const ServiceCsPtr &call() const { return call_; }
    // "ragsoc", "contoDest", "destinazione", "indirizzo", "dataChiamata", "oggetto".
    QPlainTextEdit *readOnlyField(const QString &name) const;
    MultiSelectField *roomsField() const { return rooms_; }
    MultiSelectField *kitchenField() const { return kitchen_; }
    MultiSelectField *laundryField() const { return laundry_; }
    QCheckBox *multiTechnicianTick() const { return multiTecnico_; }
    QCheckBox *ownProductsTick() const { return nostriProd_; }
    QPlainTextEdit *internalNotes() const { return noteInterne_; }
    QPlainTextEdit *customerNotes() const { return note_; }
    QLineEdit *minutesField() const { return tempo_; }
    QLabel *noPhotosLabel() const { return noPhotos_; }
    // One line per photo of the call, in its order.
    QList<QWidget *> photoLines() const { return photoLines_; }
    QList<Riga *> coordinateLines() const { return {latitude_, longitude_}; }
    QPushButton *installButton() const { return install_; }
    QPushButton *replaceButton() const { return replace_; }
    QPushButton *technicalDataButton() const { return technical_; }
    QPushButton *photoButton() const { return photo_; }
    QPushButton *proceedButton() const { return proceed_; }
    QToolButton *inProgressButton() const { return inProgress_; }
    QToolButton *navigateButton() const { return navigate_; }
    QToolButton *callButton() const { return callButton_; }
    ConnectionMonitor *monitor() const { return monitor_; }
    QColor titleColour() const;
    // The report was saved but its photos were not: the next "Procedi" sends only the photos.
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
    QPlainTextEdit *addField(const QString &name, const QString &label, const QString &text, int lines,
                             bool editable);
    MultiSelectField *addSelection(const QString &name, const QString &title, int boxHeight);
    QCoro::Task<void> loadSelections();
    QCoro::Task<void> loadSelection(MultiSelectField *field, int which);
    void showPhotos();
    void recolour();

    AppContext context_;
    ServiceCsPtr call_;
    QWidget *form_;
    QVBoxLayout *formLayout_;
    QScrollArea *scroll_;
    ConnectionMonitor *monitor_;
    QMap<QString, QPlainTextEdit *> readOnly_;
    MultiSelectField *rooms_;
    MultiSelectField *kitchen_;
    MultiSelectField *laundry_;
    QCheckBox *multiTecnico_;
    QCheckBox *nostriProd_;
    QPlainTextEdit *noteInterne_;
    QPlainTextEdit *note_;
    QLineEdit *tempo_;
    QLabel *noPhotos_;
    QScrollArea *photoBox_;
    QWidget *photoRows_;
    QList<QWidget *> photoLines_;
    Riga *latitude_;
    Riga *longitude_;
    QPushButton *install_;
    QPushButton *replace_;
    QPushButton *technical_;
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

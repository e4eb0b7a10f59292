// One stop in full, where the driver finishes it: confirmation (or the customer's signature), a
// note for the office, a call to the customer or the sales agent, the route to the destination
// and the signed transport document.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/deliveryModel.h"

#include <QCoro/QCoroTask>

#include <optional>

class FloatingButtons;
class Overlay;
class QPushButton;
class QScrollArea;
class QToolButton;
class Riga;

class APP_EXPORT DetailDelivery : public AppScreen {
    Q_OBJECT
public:
    // delivery is shared with the list and the signature screen.
    DetailDelivery(const AppContext &context, DeliveryPtr delivery, QWidget *parent = nullptr);

    const DeliveryPtr &delivery() const { return delivery_; }
    // The note typed so far (kept between openings of the note dialog).
    QString noteText() const { return noteText_; }
    QScrollArea *scrollArea() const { return scroll_; }
    QToolButton *navigateButton() const { return navigate_; }
    QToolButton *callButton() const { return call_; }
    QToolButton *deliverButton() const { return deliver_; }
    QPushButton *addNoteButton() const { return addNote_; }
    // nullptr when the stop has no signed document.
    QPushButton *viewDocumentButton() const { return viewDocument_; }

    // The floating buttons' and text buttons' actions, each finishing when its dialog closes.
    QCoro::Task<void> openConfirmation();
    QCoro::Task<void> openNote();
    QCoro::Task<void> openActions();
    QCoro::Task<void> viewDocument();
    QCoro::Task<void> navigate();

signals:
    // After a confirmation the server accepted.
    void confirmed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *addCard(const QString &name, const QString &title, int height);
    Riga *addRiga(QWidget *card, const QString &name, const QString &label, const QString &value);
    QCoro::Task<void> confirm(Overlay *dialog);
    QCoro::Task<void> saveNote(Overlay *dialog);
    void fitArticleColumn();

    AppContext context_;
    DeliveryPtr delivery_;
    QString noteText_;
    QScrollArea *scroll_;
    QWidget *content_;
    FloatingButtons *floating_;
    QToolButton *navigate_;
    QToolButton *call_;
    QToolButton *deliver_;
    QPushButton *addNote_;
    QPushButton *viewDocument_ = nullptr;
    QList<QWidget *> articleNames_;
    bool navigating_ = false;
    // "Visualizza DDT": a link is on its way; when it was last pressed (on appClock()).
    bool openingDocument_ = false;
    std::optional<qint64> lastDocumentAt_;
};

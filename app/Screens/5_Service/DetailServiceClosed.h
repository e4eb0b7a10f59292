// A closed call, as its report was sent, with the pictures on the server; the pencil turns on
// edit mode, in which the report can be corrected and sent again with "Modifica".
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/serivceModel.h"
#include "Screens/5_Service/serviceReportForm.h"

#include <QCoro/QCoroTask>

class QPushButton;
class QScrollArea;
class QToolButton;

class APP_EXPORT DetailServiceClosed : public AppScreen {
    Q_OBJECT
public:
    DetailServiceClosed(const AppContext &context, ServiceCsPtr call, QWidget *parent = nullptr);

    const ServiceCsPtr &call() const { return call_; }
    ServiceReportForm *form() const { return form_; }
    QToolButton *editButton() const { return edit_; }
    QPushButton *picturesButton() const { return pictures_; }
    QPushButton *updateButton() const { return update_; }
    QToolButton *callButton() const { return callButton_; }
    bool editing() const { return editing_; }
    void setEditing(bool on);

    QCoro::Task<void> sendUpdate();

signals:
    void selectionsLoaded();
    // The pictures' list has been read (or failed).
    void picturesLoaded();
    // After each "Modifica" that went to the server, with its outcome.
    void updated(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> loadPictures();
    void paintPicturesButton();

    AppContext context_;
    ServiceCsPtr call_;
    ServiceReportForm *form_;
    QScrollArea *scroll_;
    QToolButton *edit_;
    QPushButton *pictures_;
    QPushButton *update_;
    QToolButton *callButton_;
    QWidget *bottomSpace_;
    bool editing_ = false;
    bool updating_ = false;
};

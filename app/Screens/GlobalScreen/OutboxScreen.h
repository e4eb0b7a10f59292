// "Da inviare": the field work of this account that is still on this computer, what it is,
// which stop or call, when it was made and where it stands, with "Invia ora" for the chosen entry
// (or all of it when none is chosen, the refused ones too) and "Elimina" for one entry (asked
// first: the data is lost).
#pragma once

#include "GlobalWidgets/appScreen.h"
#include "appContext.h"

#include <QCoro/QCoroTask>

class QLabel;
class QListView;
class QStandardItemModel;
class QPushButton;

class APP_EXPORT OutboxScreen : public AppScreen {
    Q_OBJECT
public:
    explicit OutboxScreen(const AppContext &context, QWidget *parent = nullptr);

    QListView *list() const { return list_; }
    // The lines shown, top to bottom.
    QStringList lines() const;
    void choose(int row);
    QPushButton *sendNowButton() const { return sendNow_; }
    QPushButton *removeButton() const { return remove_; }
    // One entry's line as the list shows it.
    static QString describe(const OutboxEntry &entry);

private:
    void refill();
    void sendChosen();
    QCoro::Task<void> removeChosen();
    AppContext context_;
    QLabel *empty_;
    QListView *list_;
    QStandardItemModel *model_;
    QPushButton *sendNow_;
    QPushButton *remove_;
};

// The drawer entry's text: "Da inviare", with the count while anything waits.
APP_EXPORT QString outboxEntryText(int count);

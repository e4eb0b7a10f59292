// A list of painted cards with its three states: the cards, a centred message ("errore", "Non
// sono presenti ..."), and the loader while nothing has arrived yet. A click, or Enter on the
// current card, opens a card.
#pragma once

#include "app_export.h"

#include <QStackedWidget>

class QAbstractItemDelegate;
class QAbstractItemModel;
class QLabel;
class QListView;

class APP_EXPORT CardList : public QStackedWidget {
    Q_OBJECT
public:
    // Starts on the loader.
    CardList(QAbstractItemModel *model, QAbstractItemDelegate *cards, QWidget *parent = nullptr);

    QListView *view() const { return view_; }
    QLabel *message() const { return message_; }
    void showCards();
    void showMessage(const QString &text);
    void showLoader();
    // "list", "message" or "loader".
    QString state() const;

signals:
    void opened(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QListView *view_;
    QLabel *message_;
    QWidget *loader_;
};

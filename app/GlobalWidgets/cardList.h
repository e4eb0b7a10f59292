// A list of painted cards with its three states: the cards, a centred message ("errore", "Non
// sono presenti ..."), and the loader while nothing has arrived yet. A click, or Enter on the
// current card, opens a card.
#pragma once

#include "app_export.h"
#include "Models/errors.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStackedWidget>

#include <optional>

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

    // Hands what request brings to show, unless a newer load has started meanwhile (its answer
    // is the one to show); a request that fails shows "errore". loaded() follows either.
    template <typename T, typename Show>
    QCoro::Task<void> load(QCoro::Task<T> request, Show show) {
        const quint64 generation = ++requested_;
        QPointer<CardList> self(this);
        std::optional<T> value;
        try {
            value = co_await std::move(request);
        } catch (const std::exception &e) {
            logError(e);
        }
        if (!self || generation != requested_) co_return;
        if (value)
            show(std::move(*value));
        else
            showMessage(QStringLiteral("errore"));
        emit loaded();
    }

signals:
    void opened(int row);
    void loaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QListView *view_;
    QLabel *message_;
    QWidget *loader_;
    quint64 requested_ = 0;
};

// A list of painted cards with its three states: the cards, a centred message ("errore", "Non
// sono presenti ..."), and the loader while nothing has arrived yet. A click, or Enter on the
// current card, opens a card. A load while cards are shown keeps them, with "caricamento..."
// over their top edge until the answer is in; a load after a message shows the loader in its
// place, so an old "errore" never stands for the request under way.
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
    // The message's weight: semi-bold (600) unless a list writes it otherwise.
    void setMessageWeight(int weight);
    // The sign of a refresh under way over the cards.
    QWidget *refreshIndicator() const { return refreshing_; }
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
        showWorking();
        std::optional<T> value;
        try {
            value = co_await std::move(request);
        } catch (const std::exception &e) {
            logError(e);
        }
        if (!self || generation != requested_) co_return;
        setRefreshing(false);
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
    void resizeEvent(QResizeEvent *event) override;

private:
    // A request starts: the sign over the cards, or the loader in place of a message.
    void showWorking();
    void setRefreshing(bool on);
    void placeRefreshIndicator();
    QListView *view_;
    QLabel *message_;
    QWidget *loader_;
    QWidget *refreshing_;
    quint64 requested_ = 0;
};

// What the customer's document screens share: a table of text cells (some holding an action
// icon), and a screen that reads the selected customer and asks the server for that customer's
// rows every time it is redrawn.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/anagraModel.h"

#include <QAbstractTableModel>
#include <QCoro/QCoroTask>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QVector>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QTableView;
class QToolButton;

struct APP_EXPORT TableCell {
    QString text;
    QIcon icon;  // an action: the cell works as a button
    QString toolTip;  // what the action does (also its accessible name)
    bool hasAction() const { return !icon.isNull(); }
};

struct APP_EXPORT TableRow {
    QVector<TableCell> cells;
    bool red = false;  // the whole row in the red form style
};

// The look and behaviour every document table shares: whole-row selection, no grid, grey header
// titles, cells in the form field style, action icons centred in their cells.
APP_EXPORT void setUpDocumentTable(QTableView *table);

class APP_EXPORT DocumentTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DocumentTableModel(QStringList headers, QObject *parent = nullptr);

    void setRows(QVector<TableRow> rows);
    void setCentredColumns(QList<int> columns) { centred_ = std::move(columns); }
    const TableRow &rowAt(int row) const { return rows_.at(row); }
    QString textAt(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList headers_;
    QVector<TableRow> rows_;
    QList<int> centred_;
};

class APP_EXPORT CustomerTableScreen : public AppScreen {
    Q_OBJECT
public:
    DocumentTableModel *model() const { return model_; }
    QTableView *table() const { return table_; }
    QToolButton *refreshButton() const { return refresh_; }
    // "errore" or the screen's empty text; empty while the table or the loader shows.
    QString message() const;
    bool loading() const;
    // A request is under way (possibly behind rows already shown).
    bool busy() const { return running_; }
    const Anagra &customer() const { return customer_; }

    // Asks for the rows again with the customer held now. A request already under way is followed
    // by one more rather than by one per call, and only the last answer is shown.
    void redraw();

signals:
    // A request has ended and its outcome is on screen.
    void tableShown();
    // The stored customer has been read and the screen redrawn with it.
    void customerRead();

protected:
    CustomerTableScreen(const QString &title, QString emptyText, const QStringList &headers, QWidget *parent);
    // Subclasses call this last in their constructor: the first request and the customer read.
    void start();
    // Fetches the rows of this account; the returned function puts them into the model (it runs
    // only when the answer is still wanted) and answers how many rows are shown.
    virtual QCoro::Task<std::function<int()>> fetch(std::int64_t conto) = 0;
    // A click (or Enter/Space) on a cell that holds an action.
    virtual void cellAction(int row, int column);
    // Enter or Space on a row without an action cell.
    virtual void rowChosen(int row);
    // Puts w between the title bar and the table.
    void addAboveTable(QWidget *w);
    // The loader then shows only while nothing has arrived yet; later requests leave what is on
    // screen until their answer replaces it.
    void setKeepShownWhileLoading(bool keep) { keepShownWhileLoading_ = keep; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Below 1100 of room the columns that share the width equally get shares by what they hold.
    void fitColumns();
    QCoro::Task<void> readCustomer();
    QCoro::Task<void> load();
    void triggerAt(const QModelIndex &index);

    QString emptyText_;
    Anagra customer_;
    DocumentTableModel *model_;
    QTableView *table_;
    QStackedWidget *pages_;
    QLabel *message_;
    QWidget *loader_;
    QToolButton *refresh_;
    int aboveTable_ = 0;
    QPersistentModelIndex lastTriggered_;
    std::optional<qint64> lastTriggerAt_;  // on appClock()
    bool running_ = false;
    bool keepShownWhileLoading_ = false;
    bool again_ = false;
};

// The articles used on a call, for one kind of work ("installazione" or "sostituzione"): the
// offered articles with "-" and "+", a search by description, and the total of the call's
// articles of both kinds. The call's articles change as the quantities do.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/serivceModel.h"

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace articoService {

// The quantity rules of the chooser, on the offered article and the call's articles.
// "+": one more, of this kind.
APP_EXPORT void increase(ArticoService &offered, QList<ArticoService> &articoli, const QString &kind);
// "-": of this kind; one fewer unless at 0 already.
APP_EXPORT void decrease(ArticoService &offered, QList<ArticoService> &articoli, const QString &kind);
// The offered articles with the quantities the call holds for this kind.
APP_EXPORT void showCallQuantities(QList<ArticoService> &offered, const QList<ArticoService> &articoli,
                                   const QString &kind);
// prezzo times quantita over every article of the call, both kinds.
APP_EXPORT double total(const QList<ArticoService> &articoli);

}  // namespace articoService

class APP_EXPORT ArticoServiceAll : public AppScreen {
    Q_OBJECT
public:
    ArticoServiceAll(ServiceCsPtr call, QString kind, QWidget *parent = nullptr);

    const QList<ArticoService> &offered() const { return offered_; }
    QLineEdit *searchField() const { return search_; }
    QLabel *totalLabel() const { return total_; }
    QPushButton *saveButton() const { return save_; }
    QToolButton *cancelButton() const { return cancel_; }
    QLabel *messageLabel() const { return message_; }
    // One row per offered article, in order; hidden ones stay in the list.
    QList<QWidget *> rows() const { return rows_; }
    // The row's "-", quantity and "+" ("meno", "quantita", "piu" in the row).
    void pressPlus(int row);
    void pressMinus(int row);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> load();
    void buildRows();
    void redraw();
    void fitBottomBar();

    ServiceCsPtr call_;
    QString kind_;
    QList<ArticoService> offered_;
    QLineEdit *search_;
    QStackedWidget *pages_;
    QWidget *rowsBox_;
    QVBoxLayout *rowsLayout_;
    QList<QWidget *> rows_;
    QLabel *message_;
    QWidget *loader_;
    QWidget *header_;
    QWidget *bottomBar_;
    QLabel *total_;
    QToolButton *cancel_;
    QPushButton *save_;
};

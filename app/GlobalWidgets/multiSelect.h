// A drop-down field for choosing several entries of a list: the menu lists every option with a
// tick showing whether it is chosen, a press adds or removes it without closing the menu, and
// the closed field shows the chosen entries in the order they were chosen.
#pragma once

#include "app_export.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QMenu;
class QPushButton;

class APP_EXPORT MultiSelectField : public QWidget {
    Q_OBJECT
public:
    MultiSelectField(const QString &hint, int boxHeight, QWidget *parent = nullptr);

    void setOptions(const QStringList &options);
    QStringList options() const { return options_; }
    // The chosen entries, in the order chosen.
    QStringList choices() const { return choices_; }
    void setChoices(const QStringList &choices);
    // Adds the option when it is not chosen, removes it when it is.
    void toggle(const QString &option);
    // What the closed field shows: the choices joined with " , ", or the hint.
    QString shownText() const;
    QPushButton *button() const { return button_; }
    // The menu while it is open; nullptr otherwise.
    QMenu *menu() const;
    void openMenu();

signals:
    void choicesChanged(const QStringList &choices);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QString hint_;
    QStringList options_;
    QStringList choices_;
    QPushButton *button_;
    // Goes back to null by itself when the menu closes (it deletes itself).
    QPointer<QMenu> menu_;
};

// The title bars: grey with rounded bottom corners, or in a given colour.
#pragma once

#include "app_export.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

class APP_EXPORT MainAppbar : public QWidget {
    Q_OBJECT
public:
    // leading and title may be nullptr; actions are laid out at the right, in order.
    MainAppbar(QWidget *leading, QWidget *title, const QList<QWidget *> &actions, QWidget *parent = nullptr,
               const QColor &background = QColor());
    QWidget *titleWidget() const { return title_; }
    QColor background() const { return background_; }
    void setBackground(const QColor &colour);
    QSize sizeHint() const override { return {800, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor background_;
    QWidget *title_;
};

class APP_EXPORT MainColoredAppbar : public MainAppbar {
    Q_OBJECT
public:
    MainColoredAppbar(const QString &title, const QList<QWidget *> &actions, const QColor &background,
                      QWidget *parent = nullptr);
};

// Building blocks for title bars.
APP_EXPORT QLabel *appbarTitle(const QString &text);
// A search field for the title place: white text and a white rounded border, 40 high, a search
// icon in front; objectName "search".
APP_EXPORT class QLineEdit *appbarSearchField(const QString &hint);
// A white icon button for title bars; objectName helps tests find it.
// Names the buttons a line edit shows for its actions (a leading icon, Qt's clear button) for
// screen readers: an action without text gets the field's accessible name.
APP_EXPORT void nameFieldButtons(class QLineEdit *field);
APP_EXPORT QToolButton *appbarButton(const QIcon &icon, const QString &toolTip, const QString &objectName);
// The drawer button (three lines) and the back arrow, drawn so they need no image files.
APP_EXPORT QIcon menuIcon(const QColor &color = Qt::white);
APP_EXPORT QIcon backIcon(const QColor &color = Qt::white);
APP_EXPORT QIcon refreshIcon(const QColor &color = Qt::white);
APP_EXPORT QIcon searchIcon(const QColor &color = Qt::white);
APP_EXPORT QIcon gridIcon(const QColor &color = Qt::white);

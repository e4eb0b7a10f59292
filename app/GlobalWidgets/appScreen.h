// A screen: a title bar, a body and, for area homes, a navigation drawer.
#pragma once

#include "app_export.h"

#include <QColor>
#include <QWidget>

class MainAppbar;
class NavDrawer;
class QScrollArea;
class QVBoxLayout;

class APP_EXPORT AppScreen : public QWidget {
    Q_OBJECT
public:
    explicit AppScreen(QWidget *parent = nullptr);
    // A title bar whose leading button opens the drawer (when there is one) or goes back; in the
    // brand grey unless a background is given.
    MainAppbar *setTitle(const QString &title, const QList<QWidget *> &actions = {},
                         const QColor &background = QColor());
    // The same with a widget (a search field) in the title place.
    MainAppbar *setTitleWidget(QWidget *title, const QList<QWidget *> &actions = {},
                               const QColor &background = QColor());
    void setAppbar(MainAppbar *bar);
    QVBoxLayout *body() const { return body_; }
    // The body inside a frameless area that scrolls up and down when the window is too short for
    // what it holds (a laptop's 600 rows); where everything fits it looks like body(). The first
    // call makes the area, later calls return the same layout.
    QVBoxLayout *scrollingBody();
    QScrollArea *bodyScrollArea() const { return bodyScroll_; }
    // The width the screen's layout gives its content now: the screen less its layout's margins,
    // which an open drawer widens as it pushes the screen aside.
    int room() const;
    NavDrawer *drawer() const { return drawer_; }
    void setDrawer(NavDrawer *drawer);
    MainAppbar *appbar() const { return appbar_; }

private:
    QVBoxLayout *outer_;
    QVBoxLayout *body_;
    MainAppbar *appbar_ = nullptr;
    NavDrawer *drawer_ = nullptr;
    QScrollArea *bodyScroll_ = nullptr;
    QVBoxLayout *scrollingBody_ = nullptr;
};

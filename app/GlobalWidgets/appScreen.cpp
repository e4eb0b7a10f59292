#include "GlobalWidgets/appScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/navDrawer.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

AppScreen::AppScreen(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    outer_->addLayout(body_, 1);
}

void AppScreen::setDrawer(NavDrawer *drawer) { drawer_ = drawer; }

MainAppbar *AppScreen::setTitle(const QString &title, const QList<QWidget *> &actions, const QColor &background) {
    return setTitleWidget(appbarTitle(title), actions, background);
}

MainAppbar *AppScreen::setTitleWidget(QWidget *title, const QList<QWidget *> &actions, const QColor &background) {
    QToolButton *leading = nullptr;
    if (drawer_) {
        leading = appbarButton(menuIcon(), QStringLiteral("Menu"), QStringLiteral("menu"));
        connect(leading, &QToolButton::clicked, drawer_, &NavDrawer::openDrawer);
    } else {
        leading = appbarButton(backIcon(), QStringLiteral("Indietro"), QStringLiteral("back"));
        connect(leading, &QToolButton::clicked, this, [this] {
            if (Navigator *nav = Navigator::of(this)) nav->back(this);
        });
    }
    auto *bar = new MainAppbar(leading, title, actions, this, background);
    setAppbar(bar);
    return bar;
}

void AppScreen::setAppbar(MainAppbar *bar) {
    if (appbar_) {
        outer_->removeWidget(appbar_);
        appbar_->deleteLater();
    }
    appbar_ = bar;
    outer_->insertWidget(0, bar);
}

/*
 * Builds a screen as one vertical column: an optional title bar on top and a body that takes the
 * remaining height. Callers put content into the body directly or through a scroll area created on
 * first request. The title functions build a bar and hand it to setAppbar, which swaps out the
 * previous one. Whether the bar's first button opens the drawer or goes back is settled while the
 * bar is built, so setDrawer has to run before the title is set.
 */
#include "GlobalWidgets/appScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/navDrawer.h"

#include <QLabel>
#include <QScrollArea>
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
    // The stretch of 1 gives the body all the height that the bar leaves over.
    outer_->addLayout(body_, 1);
}

QVBoxLayout *AppScreen::scrollingBody() {
    if (scrollingBody_) return scrollingBody_;
    bodyScroll_ = new QScrollArea(this);
    bodyScroll_->setObjectName(QStringLiteral("bodyScroll"));
    bodyScroll_->setFrameShape(QFrame::NoFrame);
    bodyScroll_->setWidgetResizable(true);
    bodyScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(bodyScroll_);
    content->setObjectName(QStringLiteral("bodyContent"));
    // Neither the content nor the viewport fills its background, so the screen's white shows
    // through the scroll area.
    content->setAutoFillBackground(false);
    bodyScroll_->viewport()->setAutoFillBackground(false);
    scrollingBody_ = new QVBoxLayout(content);
    scrollingBody_->setContentsMargins(0, 0, 0, 0);
    bodyScroll_->setWidget(content);
    body_->addWidget(bodyScroll_);
    return scrollingBody_;
}

int AppScreen::room() const {
    const QMargins m = layout()->contentsMargins();
    return width() - m.left() - m.right();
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
            // The navigator is looked up at the click, not when the bar is built; without one the
            // click does nothing.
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
        // Deletion waits for the event loop, so a bar can be replaced from a click on one of its
        // own buttons.
        appbar_->deleteLater();
    }
    appbar_ = bar;
    outer_->insertWidget(0, bar);
}

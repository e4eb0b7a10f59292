#include "Screens/5_Service/ServiceHomeScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/homeTile.h"
#include "GlobalWidgets/pages.h"
#include "Screens/5_Service/ServiceNavDrawer.h"
#include "Screens/5_Service/ScanService.h"
#include "Screens/5_Service/ServiceClosedList.h"
#include "Screens/5_Service/ServiceOpenList.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ServiceHomeScreen::ServiceHomeScreen(const AppContext &context, QWidget *parent)
    : AppScreen(parent), context_(context) {
    setObjectName(QStringLiteral("ServiceHomeScreen"));
    drawer_ = new ServiceNavDrawer(this, context_);
    setTitle(QStringLiteral("Assistenza clienti"));

    open_ = homeTile::make(this, QStringLiteral("Assistenze\naperte"), QStringLiteral("place"), QStringLiteral("openTile"));
    closed_ =
        homeTile::make(this, QStringLiteral("Assistenze\nchiuse"), QStringLiteral("place"), QStringLiteral("closedTile"));
    scan_ = homeTile::make(this, QStringLiteral("Scansiona QR"), QStringLiteral("qr"), QStringLiteral("scanTile"));
    connect(open_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->open(new ServiceOpenList(context_), createRouteBTT());
    });
    connect(closed_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->open(new ServiceClosedList(context_), createRouteBTT());
    });
    connect(scan_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->open(new ScanService(context_), createRouteBTT());
    });

    // Spaced evenly: the same room before, between and after the tiles.
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch(1);
    for (QPushButton *tile : {open_, closed_, scan_}) {
        row->addWidget(tile);
        row->addStretch(1);
    }

    QVBoxLayout *col = body();
    col->addSpacing(120);
    col->addLayout(row);
    col->addStretch();
    col->addWidget(assetImage(QStringLiteral("assets/images/logo_rectangular.png"), 150, this), 0, Qt::AlignHCenter);
    col->addSpacing(20);
    fitTiles();
}

void ServiceHomeScreen::fitTiles() {
    const bool large = homeTile::windowSizeOf(this).width() >= homeTile::kLargeFrom;
    // Three in a row at the designed side where the room holds them (with room round each one);
    // narrower, the tiles shrink with it instead of running into each other.
    const int designed = large ? 230 : 150;
    int side = homeTile::sideFor(room() - 80, 3, 40, designed);
    if (side < designed) side = homeTile::sideFor(room() - 40, 3, 20, designed);
    homeTile::fitRow({open_, closed_, scan_}, side, large);
    // The tiles stand at their new places at once, not after the next turn of the event loop.
    layout()->activate();
}

void ServiceHomeScreen::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    fitTiles();
}

void ServiceHomeScreen::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    fitTiles();
}

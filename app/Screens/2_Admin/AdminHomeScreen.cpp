/*
 * Shows four tiles that open the areas of the program, and keeps them readable at any window size.
 * The constructor creates the tiles, connects them and puts them in a grid. fitTiles() then
 * chooses between one row of four and two rows of two, and sets the size of tiles, icons and text;
 * it runs at construction, on every resize and on every show. columns_ remembers the arrangement
 * in the grid, so tiles move only when it changes.
 */
#include "Screens/2_Admin/AdminHomeScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/homeTile.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Screens/2_Admin/AdminAccountScreenWindows.h"
#include "Screens/2_Admin/AdminNavDrawer.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/homeScreens.h"
#include "Services/versionAppServiceWindows.h"
#include "constants.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Room kept free beside the tiles, and above and below them for the title bar and the logo.
constexpr int kSideMargin = 20;
constexpr int kReservedHeight = 64 + 130;
}  // namespace

AdminHomeScreen::AdminHomeScreen(const AppContext &context, QWidget *parent) : AppScreen(parent), context_(context) {
    setObjectName(QStringLiteral("AdminHomeScreen"));
    gate_ = new VersionGate(this);
    drawer_ = new AdminNavDrawer(this, context_);
    setTitle(QStringLiteral("Home admin"));

    customers_ = makeTile(QStringLiteral("Clienti"), QStringLiteral("sell"), QStringLiteral("customersTile"));
    account_ = makeTile(QStringLiteral("Admin"), QStringLiteral("admin"), QStringLiteral("accountTile"));
    warehouse_ = makeTile(QStringLiteral("Logistica"), QStringLiteral("truck"), QStringLiteral("warehouseTile"));
    service_ =
        makeTile(QStringLiteral("Assistenza\nclienti"), QStringLiteral("service"), QStringLiteral("serviceTile"));

    // This tile is the one that asks the version gate first; the other three open their screens
    // directly.
    connect(customers_, &QPushButton::clicked, this, [this] {
        if (!gate_->allows()) return;
        if (Navigator *nav = Navigator::of(this)) nav->open(new ClientHomeScreenWindows(context_), createRouteBTT());
    });
    connect(account_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->open(new AdminAccountScreenWindows, createRouteBTT());
    });
    connect(warehouse_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->open(new WarehouseHomeScreen(context_), createRouteBTT());
    });
    connect(service_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->open(new ServiceHomeScreen(context_), createRouteBTT());
    });

    grid_ = new QGridLayout;
    QGridLayout *grid = grid_;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(40);
    const QList<QPushButton *> tiles{customers_, account_, warehouse_, service_};
    // Starts as one row of four, which has to agree with the initial value of columns_, or
    // fitTiles() would take the tiles to be arranged already.
    for (int i = 0; i < tiles.size(); ++i) grid->addWidget(tiles[i], i / 4, i % 4);

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addLayout(grid);
    row->addStretch();

    QVBoxLayout *col = body();
    col->addStretch();
    col->addLayout(row);
    col->addStretch();
    col->addWidget(assetImage(QStringLiteral("assets/images/logo_rectangular.png"), 150, this), 0, Qt::AlignHCenter);
    col->addSpacing(20);
    // A first fit, made when the screen may not be in its window yet; showEvent() repeats it with
    // the real sizes.
    fitTiles();
}

QPushButton *AdminHomeScreen::makeTile(const QString &text, const QString &icon, const QString &name) {
    return homeTile::make(this, text, icon, name);
}

// Works out the side for four columns and falls back to two when that is too small, limits it by
// height when there are two rows, and only then picks icon and font, which depend on the final
// side.
void AdminHomeScreen::fitTiles() {
    const QSize win = homeTile::windowSizeOf(this);
    const int designed = win.width() >= homeTile::kLargeFrom ? 230 : 150;
    // Four in a row while each keeps a readable side, two rows of two where the room is narrower
    // (an 800 wide window with the drawer open): tiles pressed below that run into each other.
    constexpr int kSmallest = 150;
    const int room = AppScreen::room() - 2 * kSideMargin;
    int columns = 4;
    int side = homeTile::sideFor(room, columns, grid_->horizontalSpacing(), designed);
    if (side < kSmallest) {
        columns = 2;
        side = homeTile::sideFor(room, columns, grid_->horizontalSpacing(), designed);
    }
    // Two rows must still leave the logo its place under them.
    const int rows = (4 + columns - 1) / columns;
    // With a height of 600 and a spacing of 40, each of two rows gets (600 - 194 - 40) / 2 = 183.
    // At 400 it would be 83, and the lower bound of 150 * 3 / 4 = 112 applies instead. A single
    // row skips this limit.
    if (rows > 1) {
        const int tall = (height() - kReservedHeight - grid_->verticalSpacing() * (rows - 1)) / rows;
        side = std::max(kSmallest * 3 / 4, std::min(side, tall));
    }
    // A high window alone is not enough: tiles narrowed below 200 keep the small icon and heading.
    const bool roomy = win.height() >= homeTile::kLargeFrom && side >= 200;
    const int iconSide = roomy ? 45 : 25;
    const TextStyle &style = roomy ? theme::headlineMedium : theme::headlineSmall;
    const QList<QPushButton *> tiles{customers_, account_, warehouse_, service_};
    // Going from four columns to two, the third tile moves from row 0, column 2 to row 1, column
    // 0. Each tile is taken out of its old cell before any is placed again, and an unchanged
    // arrangement leaves the grid alone during a resize.
    if (columns != columns_) {
        columns_ = columns;
        for (QPushButton *tile : tiles) grid_->removeWidget(tile);
        for (int i = 0; i < tiles.size(); ++i) grid_->addWidget(tiles[i], i / columns, i % columns);
    }
    for (QPushButton *tile : tiles) homeTile::fit(tile, side, iconSide, style);
    // The tiles stand at their new places at once, not after the next turn of the event loop.
    layout()->activate();
}

void AdminHomeScreen::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    fitTiles();
}

void AdminHomeScreen::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    fitTiles();
}

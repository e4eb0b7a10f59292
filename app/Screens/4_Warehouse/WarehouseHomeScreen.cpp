/*
 * Builds the logistics home: a centred row of three tiles over the logo, each opening a new screen
 * through the navigator. The constructor makes the tiles first, then sizes them and starts reading
 * the stored user, which may finish later. Every resize and show sizes the tiles again, because
 * their side depends on the room the window leaves them.
 */
#include "Screens/4_Warehouse/WarehouseHomeScreen.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/homeTile.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "Screens/4_Warehouse/BarcodeScannerAssegnaDDT.h"
#include "Screens/4_Warehouse/DeliveryList.h"
#include "Screens/4_Warehouse/ScanDelivery.h"
#include "Screens/4_Warehouse/WarehouseNavDrawer.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

WarehouseHomeScreen::WarehouseHomeScreen(const AppContext &context, QWidget *parent)
    : AppScreen(parent), context_(context) {
    setObjectName(QStringLiteral("WarehouseHomeScreen"));
    drawer_ = new WarehouseNavDrawer(this, context_);
    setTitle(QStringLiteral("Logistica"));

    deliveries_ = makeTile(QStringLiteral("Consegne"), QStringLiteral("place"), QStringLiteral("deliveriesTile"));
    scan_ = makeTile(QStringLiteral("Scansiona QR\ncolli"), QStringLiteral("qr"), QStringLiteral("scanTile"));
    assign_ =
        makeTile(QStringLiteral("Assegna vettori\nscansione QR"), QStringLiteral("qr"), QStringLiteral("assignTile"));
    // The screen is created inside the test, so a click without a navigator leaves no ownerless
    // widget behind.
    connect(assign_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->open(new BarcodeScannerAssegnaDDT, createRouteBTT());
    });
    connect(scan_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->open(new ScanDelivery(context_), createRouteBTT());
    });
    connect(deliveries_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->open(new DeliveryList(context_), createRouteBTT());
    });

    // The spacing of 20 is also the gap fitTiles() counts with; change both together.
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    row->addStretch();
    for (QPushButton *tile : {deliveries_, scan_, assign_}) row->addWidget(tile);
    row->addStretch();

    QVBoxLayout *col = body();
    col->addStretch();
    col->addLayout(row);
    col->addStretch();
    col->addWidget(assetImage(QStringLiteral("assets/images/logo_rectangular.png"), 150, this), 0, Qt::AlignHCenter);
    col->addSpacing(20);
    // Needs the three tiles and the layout, so it comes after both.
    fitTiles();
    readUser();
}

QCoro::Task<void> WarehouseHomeScreen::readUser() {
    QPointer<WarehouseHomeScreen> self(this);
    User user;
    try {
        user = co_await userModel::fetchUserFromPref();
    } catch (const std::exception &e) {
        logError(e);
        co_return;
    }
    // The screen may have been closed while the preferences were read, so no member is touched
    // before this test.
    if (!self) co_return;
    user_ = user;
    update();
}

QPushButton *WarehouseHomeScreen::makeTile(const QString &text, const QString &icon, const QString &name) {
    return homeTile::make(this, text, icon, name);
}

// Three tiles of 230 with two gaps of 20 take 730; the smaller design of 170 takes 550.
void WarehouseHomeScreen::fitTiles() {
    const bool large = homeTile::windowSizeOf(this).width() >= homeTile::kLargeFrom;
    // Three in a row at the designed side where the room holds them; narrower (a drawer pushing the
    // home aside) the tiles shrink with it instead of running into each other.
    const int side = homeTile::sideFor(room() - 40, 3, 20, large ? 230 : 170);
    homeTile::fitRow({deliveries_, scan_, assign_}, side, large);
    // The tiles stand at their new places at once, not after the next turn of the event loop.
    layout()->activate();
}

void WarehouseHomeScreen::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    fitTiles();
}

// The constructor may have run before the screen was placed in its window, so the size is worked
// out again here.
void WarehouseHomeScreen::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    fitTiles();
}

/*
 * Builds the service area's side menu: the base drawer gets a factory for the home screen, the
 * history entry is added with its click opening the closed calls, and finishEntries() ends the
 * constructor.
 */
#include "Screens/5_Service/ServiceNavDrawer.h"

#include "GlobalAnimation/navigator.h"
#include "Screens/5_Service/ServiceClosedList.h"
#include "Screens/5_Service/ServiceHomeScreen.h"

#include <QPushButton>

ServiceNavDrawer::ServiceNavDrawer(AppScreen *screen, const AppContext &context)
    : AreaNavDrawer(screen, context, [](const AppContext &c) { return new ServiceHomeScreen(c); }) {
    setObjectName(QStringLiteral("ServiceNavDrawer"));
    history_ = addEntry(QStringLiteral("Storico service"), symbolIcon(QStringLiteral("history")));
    history_->setObjectName(QStringLiteral("storicoService"));
    connect(history_, &QPushButton::clicked, this, [this] {
        // The navigator is looked up at each click; with none found the click does nothing.
        if (Navigator *nav = Navigator::of(parentWidget())) nav->open(new ServiceClosedList(this->context()));
    });
    finishEntries(5);
}

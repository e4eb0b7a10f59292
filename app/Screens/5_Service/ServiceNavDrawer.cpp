#include "Screens/5_Service/ServiceNavDrawer.h"

#include "Screens/5_Service/ServiceHomeScreen.h"

#include <QPushButton>

ServiceNavDrawer::ServiceNavDrawer(AppScreen *screen, const AppContext &context)
    : AreaNavDrawer(screen, context, [](const AppContext &c) { return new ServiceHomeScreen(c); }) {
    setObjectName(QStringLiteral("ServiceNavDrawer"));
    history_ = addEntry(QStringLiteral("Storico service"), symbolIcon(QStringLiteral("history")));
    history_->setObjectName(QStringLiteral("storicoService"));
    // The closed calls come with the next part of the service area.
    history_->setEnabled(false);
    history_->setToolTip(QStringLiteral("Non ancora disponibile in questa versione"));
    finishEntries(6);
}

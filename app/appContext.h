// What the screens of one application root share. The root makes it; every screen receives it in
// its constructor and hands it to the screens it opens, so a screen has it from its first moment,
// before it is placed anywhere, and never has to search the widget tree for it.
#pragma once

#include "Models/orderModel.h"
#include "Models/userModel.h"
#include "Services/outbox.h"

#include <memory>

struct AppContext {
    // The cart being filled, never null. Screens share its ownership with the root: one that is
    // still waiting to be placed, or is being torn down after the root, keeps a live cart.
    OrderPtr cart;
    // The field work of this computer not yet on the server, never null. The driver's and the
    // technician's screens hand their writes to it instead of sending them themselves.
    std::shared_ptr<Outbox> outbox;
};

// The account whose work the outbox keeps: the profile's user name, its e-mail address when it
// has none.
QString outboxAccountOf(const User &user);

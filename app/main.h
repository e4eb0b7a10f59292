// The application's entry, called by the host once it has created the application object.
#pragma once

#include "app_export.h"

extern "C" APP_EXPORT int fieldoraAppMain(int argc, char **argv);

// The application's entry, called by the host once it has created the application object and
// the top-level window.
#pragma once

#include <QRect>
#include <QSize>

#include "app_export.h"

class QWidget;

// Prepares the window and shows the first screen inside it; 0 on success, kAlreadyOpen when
// another client already runs on this account's data (it was asked to come forward, or the person
// was told): the host then ends without a window. The arguments are read only for configuration
// options.
extern "C" APP_EXPORT int fieldoraAppMain(QWidget *window, int argc, char **argv);
inline constexpr int kAlreadyOpen = 2;

// Called by the host before anything else, with no application object yet: "--help",
// "--version" and an unknown option end the process here with the code returned; -1 goes on.
extern "C" APP_EXPORT int fieldoraCommandLine(int argc, char **argv);

// Fonts, Italian translations of the toolkit's own texts, locale and base palette; called by the
// entry and by screen tests so both see the same look.
APP_EXPORT void installLookAndLanguage();

// The window's fixed size on a screen whose free area (without task bars) is available: 1200 x 800
// where that fits, otherwise as much of it as the area holds, so the bottom of a screen ("Procedi",
// "Salva", the totals) never falls off a laptop's screen.
APP_EXPORT QSize fittedWindowSize(const QSize &available);
// Gives window its fitted size and keeps it where the host put it when it fits the free area
// there; otherwise moves it just enough that all of it lies on that area (without a window manager
// nothing else would: the host's origin at 10,10 left the last 10 pixels off an 800 x 600 screen).
APP_EXPORT void fitWindowTo(QWidget *window, const QRect &available);

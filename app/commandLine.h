// What the command line does before any window opens: `--help` lists the settings it takes,
// `--version` prints the version, and an option nobody knows (a misspelt setting) is reported
// instead of being ignored. Other arguments are left alone, as they always were.
#pragma once

#include "core_export.h"

#include <QStringList>
#include <QTextStream>

#include <optional>

namespace commandLine {

// arguments as the process got them (the program first). The exit code when the process should
// end here (help or version printed to out: 0; an unknown option reported on err: 2); none to
// go on and open the window.
CORE_EXPORT std::optional<int> handle(const QStringList &arguments, QTextStream &out, QTextStream &err);

}  // namespace commandLine

#include "main.h"

#include "Platform/store.h"
#include "config.h"

#include <QCoreApplication>
#include <QTextStream>

extern "C" int fieldoraAppMain(int argc, char **argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    setConfig(Config::load(args));
    setStore(std::make_unique<DesktopStore>());
    QTextStream(stdout) << "Fieldora " << FIELDORA_VERSION_TEXT << " — API https://" << config().apiHost << "/\n";
    return 0;
}

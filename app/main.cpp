#include "main.h"

#include "OrderApp.h"
#include "Platform/platform.h"
#include "Platform/store.h"
#include "commandLine.h"
#include "config.h"
#include "constants.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidget>

static void initAssets() { Q_INIT_RESOURCE(assets); }

void installLookAndLanguage() {
    initAssets();
    static bool done = false;
    if (done) return;
    done = true;
    for (const char *weight : {"Regular", "Medium", "SemiBold", "Bold"}) {
        if (QFontDatabase::addApplicationFont(
                QStringLiteral(":/assets/fonts/Nunito-%1.ttf").arg(QLatin1String(weight))) < 0) {
            qWarning() << "Font Nunito" << weight << "non caricato";
        }
    }
    QFont base(QString::fromLatin1(kFontFamily));
    base.setPixelSize(16);
    QApplication::setFont(base);
    // The toolkit's own texts (standard buttons, date pickers, tooltips) in Italian.
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    QLocale::setDefault(italian);
    for (const char *catalogue : {"qtbase", "qt"}) {
        auto *translator = new QTranslator(qApp);
        if (translator->load(italian, QLatin1String(catalogue), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            break;
        }
        delete translator;
    }
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, blackText);
    pal.setColor(QPalette::Highlight, primaryColor);
    QApplication::setPalette(pal);
}

extern "C" int fieldoraAppMain(QWidget *window, int argc, char **argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    setConfig(Config::load(args));
    setStore(std::make_unique<DesktopStore>());
    installLookAndLanguage();

    window->setWindowTitle(QStringLiteral("Fieldora"));
    // The drawn icon in the title bar and the task bar on every system, whatever icon the
    // executable carries.
    const QIcon icon(QStringLiteral(":/assets/images/logo_small.png"));
    QApplication::setWindowIcon(icon);
    window->setWindowIcon(icon);
    // A fixed window: minimum and maximum equal the size.
    window->setFixedSize(1200, 800);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *app = new OrderApp(window);
    layout->addWidget(app);
    app->start();
    return 0;
}

extern "C" int fieldoraCommandLine(int argc, char **argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return commandLine::handle(args, out, err).value_or(-1);
}

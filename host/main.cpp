// The host process: creates the application object and the top-level window, loads the
// application library from the "data" folder beside the executable and enters it.
#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QScreen>
#include <QTextStream>
#include <QWidget>

#ifdef _WIN32
#include "windows/win32_host.h"
#endif

using AppMain = int (*)(QWidget *, int, char **);

int main(int argc, char **argv) {
#ifdef _WIN32
    // A console when started from one (or under a debugger), and COM for the platform services.
    win32host::attachConsole();
    win32host::ComApartment com;
#endif
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Fieldora"));
    QApplication::setApplicationName(QStringLiteral("Fieldora"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Fieldora"));
    // Logical pixels: the toolkit applies the monitor's scale itself.
    window.setGeometry(10, 10, 1280, 720);
    window.setAttribute(Qt::WA_DeleteOnClose, false);

    const QString dataFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
#ifdef _WIN32
    win32host::addLibraryFolder(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(dataFolder).utf16()));
#endif
    QLibrary library(QDir(dataFolder).filePath(QStringLiteral("app")));
    const auto entry = reinterpret_cast<AppMain>(library.resolve("fieldoraAppMain"));
    if (!entry || entry(&window, argc, argv) != 0) {
        QTextStream(stderr) << "Failed to create view controller.\n";
        return 1;
    }
    window.show();
    // Closing the window ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    const int rc = QApplication::exec();
    return rc == 0 ? 0 : rc;
}

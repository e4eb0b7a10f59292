// The host process: creates the application object and the top-level window, loads the
// application library from the "data" folder beside the executable and enters it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QScreen>
#include <QTextStream>
#include <QWidget>

#ifdef _WIN32
#include "windows/win32_host.h"
#else
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

using AppMain = int (*)(QWidget *, int, char **);
using CommandLine = int (*)(int, char **);
// fieldoraAppMain's answer when another client runs on the same data (kAlreadyOpen in app/main.h).
constexpr int kAppAlreadyOpen = 2;

namespace {

QString dataFolderOf(const char *argv0) {
    // Before the application object exists there is no applicationDirPath(): the folder of the
    // executable as the system started it.
#if defined(_WIN32)
    const std::wstring exe = win32host::executablePath();
    if (!exe.empty())
        return QDir(QFileInfo(QString::fromStdWString(exe)).absolutePath()).filePath(QStringLiteral("data"));
#elif defined(__linux__)
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!self.isEmpty()) return QDir(QFileInfo(self).absolutePath()).filePath(QStringLiteral("data"));
#endif
    return QDir(QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath()).filePath(QStringLiteral("data"));
}

#ifndef _WIN32
// SIGTERM and SIGINT end the run as closing the window does, so what the process keeps while it
// runs (its lock, its private temporary folder) goes with it. The handler only writes a byte; the
// event loop does the rest.
int signalPipe[2] = {-1, -1};

void onEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void endOnSignals(QApplication &application) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [notifier] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}
#endif

}  // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    // A console when started from one (or under a debugger), and COM for the platform services.
    win32host::attachConsole();
    win32host::ComApartment com;
#endif
    const QString dataFolder = dataFolderOf(argv[0]);
#ifdef _WIN32
    win32host::addLibraryFolder(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(dataFolder).utf16()));
#endif
    QLibrary library(QDir(dataFolder).filePath(QStringLiteral("app")));
    // "--help" and "--version" answer without a window (and without a display to open one on).
    if (const auto commandLine = reinterpret_cast<CommandLine>(library.resolve("fieldoraCommandLine"))) {
        const int code = commandLine(argc, argv);
        if (code >= 0) return code;
    }
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Fieldora"));
    QApplication::setApplicationName(QStringLiteral("Fieldora"));
#ifndef _WIN32
    endOnSignals(application);
#endif

    QWidget window;
    window.setWindowTitle(QStringLiteral("Fieldora"));
    // Logical pixels: the toolkit applies the monitor's scale itself.
    window.setGeometry(10, 10, 1280, 720);
    window.setAttribute(Qt::WA_DeleteOnClose, false);

    const auto entry = reinterpret_cast<AppMain>(library.resolve("fieldoraAppMain"));
    const int started = entry ? entry(&window, argc, argv) : 1;
    // Another client already runs on this account's data and has been told; nothing is wrong.
    if (started == kAppAlreadyOpen) return 0;
    if (started != 0) {
        QTextStream(stderr) << "Failed to create view controller.\n";
        return 1;
    }
    window.show();
    // Closing the window ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    const int rc = QApplication::exec();
    return rc == 0 ? 0 : rc;
}

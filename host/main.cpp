// The host process: creates the application object, loads the application library from the
// "data" folder beside the executable and enters it.
#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QTextStream>

using AppMain = int (*)(int, char **);

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Fieldora"));
    QApplication::setApplicationName(QStringLiteral("Fieldora"));

    QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app")));
    const auto entry = reinterpret_cast<AppMain>(library.resolve("fieldoraAppMain"));
    if (!entry) {
        QTextStream(stderr) << "Failed to create view controller.\n";
        return 1;
    }
    return entry(argc, argv);
}

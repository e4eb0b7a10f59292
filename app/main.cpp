#include "main.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

#include "OrderApp.h"
#include "Platform/fileSaver.h"
#include "Platform/platform.h"
#include "Platform/singleInstance.h"
#include "Platform/store.h"
#include "commandLine.h"
#include "config.h"
#include "constants.h"

#include <QApplication>
#include <QDebug>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QPushButton>
#include <QToolButton>
#include <QTextStream>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidget>

static void initAssets() { Q_INIT_RESOURCE(assets); }

namespace {

// Enter on a button that has the focus presses it, as Space does: the desktop's convention,
// for every button of the application at once. Only the focused button itself takes it, so
// Enter typed in a field never reaches a button; held down, it presses once.
class EnterPressesFocusedButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        // Push buttons and the icon buttons (the app bar's menu and back arrows, the floating
        // buttons); a tick keeps Space, as desktops do.
        QAbstractButton *button = qobject_cast<QPushButton *>(watched);
        if (!button) button = qobject_cast<QToolButton *>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible()) return false;
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
};

}  // namespace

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
    qApp->installEventFilter(new EnterPressesFocusedButton(qApp));
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, blackText);
    pal.setColor(QPalette::Highlight, primaryColor);
    QApplication::setPalette(pal);
}

QSize fittedWindowSize(const QSize &available) {
    const QSize designed(1200, 800);
    if (!available.isValid() || available.isEmpty()) return designed;
    return designed.boundedTo(available);
}

void fitWindowTo(QWidget *window, const QRect &available) {
    const QSize size = fittedWindowSize(available.size());
    window->setFixedSize(size);
    if (!available.isValid() || available.isEmpty()) return;
    const QPoint at = window->pos();
    const auto along = [](int wanted, int first, int room, int length) {
        return length >= room ? first : std::clamp(wanted, first, first + room - length);
    };
    window->move(along(at.x(), available.left(), available.width(), size.width()),
                 along(at.y(), available.top(), available.height(), size.height()));
}

extern "C" int fieldoraAppMain(QWidget *window, int argc, char **argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    setConfig(Config::load(args));
    installLookAndLanguage();
    // One client per account's data, for the whole run: a second one would send the first one's
    // work in flight again.
    auto *single = new SingleInstance(qApp);
    if (!single->claim(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))) {
        qInfo().noquote() << SingleInstance::alreadyOpenText();
        // The running one brought its window forward; only when it did not answer is it said here.
        if (!single->othersAnswered())
            QMessageBox::information(nullptr, QStringLiteral("Fieldora"), SingleInstance::alreadyOpenText());
        delete single;
        return kAlreadyOpen;
    }
    QObject::connect(single, &SingleInstance::raiseRequested, window, [window] {
        qInfo().noquote() << QStringLiteral("Seconda apertura: finestra portata in primo piano");
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
    });
    setStore(std::make_unique<DesktopStore>());
    // What a previous run could not remove (it crashed, was killed or ended by a signal).
    removeLeftTempFolders();

    window->setWindowTitle(QStringLiteral("Fieldora"));
    // The drawn icon in the title bar and the task bar on every system, whatever icon the
    // executable carries.
    const QIcon icon(QStringLiteral(":/assets/images/logo_small.png"));
    QApplication::setWindowIcon(icon);
    window->setWindowIcon(icon);
    // A fixed window: minimum and maximum equal the size, the designed one where the screen has room.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    fitWindowTo(window, screen ? screen->availableGeometry() : QRect());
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

// The screen tour: the real application against the demo API, signed in as each role in turn,
// with every screen and dialog opened in a real window at the size the screen allows. Each one is
// saved as a picture and looked at in the running process: widgets outside their parent or the
// window, widgets of one layout on top of each other, painted items outside their cells, text cut
// by the room it was given, controls and rows that assistive technology cannot name or act on.
// One line per finding; the exit code is 1 when there is any.
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/Riga.h"
#include "GlobalWidgets/appScreen.h"
#include "GlobalWidgets/cardList.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/multiSelect.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/anagraModel.h"
#include "Platform/customCameraScreen.h"
#include "Screens/1_Login/LoginScreenWindows.h"
#include "Screens/1_Login/RegisterScreen.h"
#include "Screens/2_Admin/AccountScreen.h"
#include "Screens/2_Admin/AdminAccountScreenWindows.h"
#include "Screens/2_Admin/AdminHomeScreen.h"
#include "Screens/2_Admin/AnagraListScreen.h"
#include "Screens/3_Clients/Account/AccountScreenWindows.h"
#include "Screens/3_Clients/Artico/ProductDetail.h"
#include "Screens/3_Clients/Artico/ProductDetailWindows.h"
#include "Screens/3_Clients/Artico/catalogueModels.h"
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "Screens/3_Clients/ClientHomeScreenWindows.h"
#include "Screens/3_Clients/Documents/DDTListScreen.h"
#include "Screens/3_Clients/Documents/ProductsDocsListWindows.h"
#include "Screens/3_Clients/Invoice/InvoiceListScreen.h"
#include "Screens/3_Clients/LoanToUse/LoanListScreen.h"
#include "Screens/3_Clients/Order/ConfirmOrder.h"
#include "Screens/3_Clients/Order/DestinationOrder.h"
#include "Screens/3_Clients/Order/OrderListScreen.h"
#include "Screens/3_Clients/Order/PaymentOrder.h"
#include "Screens/3_Clients/Order/ProcessBillWindows.h"
#include "Screens/3_Clients/Order/SelectOrderScreen.h"
#include "Screens/4_Warehouse/BarcodeScannerAssegnaDDT.h"
#include "Screens/4_Warehouse/DeliveryList.h"
#include "Screens/4_Warehouse/DetailDelivery.h"
#include "Screens/4_Warehouse/MapsDelivery.h"
#include "Screens/4_Warehouse/ScanDelivery.h"
#include "Screens/4_Warehouse/SignatureDelivery.h"
#include "Screens/4_Warehouse/WarehouseHomeScreen.h"
#include "Screens/5_Service/ArticoServiceAll.h"
#include "Screens/5_Service/DetailService.h"
#include "Screens/5_Service/DetailServiceClosed.h"
#include "Screens/5_Service/MapsService.h"
#include "Screens/5_Service/ScanService.h"
#include "Screens/5_Service/ServiceClosedList.h"
#include "Screens/5_Service/ServiceHomeScreen.h"
#include "Screens/5_Service/ServiceOpenList.h"
#include "Screens/5_Service/SignatureService.h"
#include "Screens/5_Service/TecnicalInfoService.h"
#include "Screens/5_Service/ViewPictureScreen.h"
#include "Screens/GlobalScreen/InfoAppScreen.h"
#include "Screens/GlobalScreen/OutboxScreen.h"
#include "Services/versionAppServiceWindows.h"
#include "main.h"
#include "screenfixture.h"

#include <QAbstractScrollArea>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QStackedLayout>
#include <QtMath>
#include <QToolButton>

#include <cstdio>
#include <functional>

using namespace screentesting;

namespace {

// startAs() compares the address it is given with kCustomer and kAdmin to decide whether a chosen
// customer has to be saved first, so a role must start with these very addresses to get that
// preparation.
const QString kCustomer = QStringLiteral("cliente@fieldora.demo");
const QString kAdmin = QStringLiteral("admin@fieldora.demo");
const QString kDriver = QStringLiteral("autista@fieldora.demo");
const QString kTechnician = QStringLiteral("tecnico@fieldora.demo");

// ---- what is looked at on each screen -----------------------------------------------------------

// Why the label does not show its whole text, "" when it does. Plain text is measured with the
// label's font at the width it got (wrapped when it wraps); rich text through the same document
// a label lays it out with.
QString labelCut(const QLabel *label) {
    // The checks run from the special cases to the general one: a picture is judged by its size
    // alone, an empty label and one that shortens itself pass, and what is left is measured as
    // text. An empty result means nothing is cut, which is what lookAt() tests for.
    QRect room = label->contentsRect();
    const QPixmap picture = label->pixmap();
    if (!picture.isNull() && !label->hasScaledContents()) {
        // A pixmap made for a dense screen holds more pixels than it covers: 600x400 pixels at a
        // ratio of 2 occupy 300x200, and it is this size that has to fit the label's room.
        const QSize shown = picture.deviceIndependentSize().toSize();
        if (shown.width() > room.width() || shown.height() > room.height())
            return QStringLiteral("picture cut: %1x%2 shown in %3x%4")
                .arg(shown.width())
                .arg(shown.height())
                .arg(room.width())
                .arg(room.height());
        return {};
    }
    if (label->text().isEmpty()) return {};
    // A label that shortens its own text with an ellipsis where it runs out of room.
    if (label->property("elidesOnPurpose").toBool()) return {};
    // QLabel keeps its margin inside the contents rectangle, so it has to come off every side
    // before comparing: contents 200 wide with a margin of 8 leave 184 for the text.
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    QSize needed;
    // With AutoText the label itself decides between plain and rich by Qt::mightBeRichText(), so
    // the same question is asked here; measuring markup as plain text would count the tags as
    // words.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        // A QTextDocument starts with a margin of 4 on each side, which would make every rich text
        // seem 8 wider and 8 higher than it is.
        doc.setDocumentMargin(0);
        doc.setHtml(label->text());
        if (label->wordWrap()) {
            // The width has to be set before the height is read, since the height follows from the
            // line breaks. The ideal width then exceeds the room when something in the text cannot
            // be broken to fit, such as one long word.
            doc.setTextWidth(room.width());
            needed = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
        } else {
            needed = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
        }
    } else {
        // The rectangle is as wide as the room, so wrapped text breaks where it does in the label,
        // and 100000 high, so the height comes back as what the text needs and not as what it has.
        const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
        needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text()).size();
    }
    // An exact fit passes: text that needs 184x20 in a room of 184x20 is whole, and one pixel more
    // in either direction is a finding.
    if (needed.width() <= room.width() && needed.height() <= room.height()) return {};
    QString shown = label->text().simplified();
    // The finding quotes the words a person reads, not the markup, so that they can be looked for
    // in the picture.
    if (rich) shown = QTextDocumentFragment::fromHtml(label->text()).toPlainText().simplified();
    // The quotation is kept to 60 characters: a text of 61 gives its first 57 and three dots.
    if (shown.size() > 60) shown = shown.left(57) + QStringLiteral("...");
    return QStringLiteral("text cut: \"%1\" needs %2x%3, has %4x%5")
        .arg(shown)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// A push or tool button given less width than its words, icon and padding need: the style
// clips the text at the padding.
QString buttonCut(const QAbstractButton *button) {
    if (button->text().isEmpty()) return {};
    // A tile draws its caption with labels of its own, checked as labels.
    if (button->layout()) return {};
    // A tool button set to show its icon alone may still carry a text, which it does not draw and
    // so cannot cut. Buttons that are neither tool nor push buttons, a check box for one, leave
    // with no finding.
    if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return {};
    } else if (!qobject_cast<const QPushButton *>(button)) {
        return {};
    }
    // The size hint already counts words, icon and the style's padding, so it stands for the width
    // needed. Height is not compared: a hint of 120x40 in a button of 120x30 gives no finding.
    const int needed = button->sizeHint().width();
    if (needed <= button->width()) return {};
    QString plain = button->text();
    plain.remove(QLatin1Char('&'));
    return QStringLiteral("button text cut: \"%1\" needs %2 wide, has %3").arg(plain.simplified()).arg(needed).arg(button->width());
}

// The protected parts of Qt's classes the checks read, reached the legal way.
struct Receivers : QObject {
    using QObject::receivers;
};

// Rows that do something when pressed: the view answers a click or an activation, or it is the
// card list of a screen, which opens a card on a click.
bool rowsAreActionable(const QAbstractItemView *view) {
    // receivers() is protected in QObject. Named through Receivers it is accessible, yet the
    // pointer keeps the type of a QObject member, which is why it can be called on a view that is
    // no Receivers at all.
    auto receivers = &Receivers::receivers;
    // The item widgets connect the view's signals to themselves; what counts is whether anyone
    // listens to theirs.
    if (qobject_cast<const QTableWidget *>(view)) {
        for (const char *signal : {SIGNAL(itemClicked(QTableWidgetItem*)), SIGNAL(itemActivated(QTableWidgetItem*)),
                                   SIGNAL(itemDoubleClicked(QTableWidgetItem*)), SIGNAL(cellClicked(int,int)),
                                   SIGNAL(cellActivated(int,int)), SIGNAL(cellDoubleClicked(int,int))})
            if ((view->*receivers)(signal) > 0) return true;
        return false;
    }
    // For the other views one listener on one of these signals is enough. A listener counts
    // whatever it does with the signal, so connecting to clicked() for any purpose makes
    // rowAccessFaults() expect an action on the rows.
    for (const char *signal : {SIGNAL(clicked(QModelIndex)), SIGNAL(activated(QModelIndex)),
                               SIGNAL(doubleClicked(QModelIndex)), SIGNAL(pressed(QModelIndex))}) {
        if ((view->*receivers)(signal) > 0) return true;
    }
    // A card list is recognised by its place in the widget tree, since the view inside it may have
    // no listener on the signals above. The search goes up through all the parents, not just the
    // nearest.
    for (const QWidget *p = view->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const CardList *>(p)) return true;
    return false;
}

// What assistive technology finds in the rows of an item view that are on screen: each row's
// items, found where they are painted, must give the row a text, and a row that opens something
// must offer that as an action.
QStringList rowAccessFaults(QAbstractItemView *view) {
    QStringList faults;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    if (!iface) return {QStringLiteral("no accessible interface")};
    // Asked once for the whole view: it decides whether a row without an action is a fault at all.
    // Rows that are merely read need a text and nothing more.
    const bool actionable = rowsAreActionable(view);
    QAbstractItemModel *model = view->model();
    const QRect shown = view->viewport()->rect();
    int nameless = 0, actionless = 0, firstNameless = -1, firstActionless = -1;
    // The bound of 2000 keeps a large catalogue from being walked to its end. Rows from index 2000
    // on are not examined even when they are scrolled into view, so a screen should be looked at
    // near the top of its list.
    for (int row = 0; row < std::min(model->rowCount(view->rootIndex()), 2000); ++row) {
        bool named = false, pressable = false, onScreen = false;
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QRect cell = view->visualRect(index);
            // visualRect() answers in the viewport's coordinates, the same as shown. Cells
            // scrolled out of view are passed over, and a row with no cell in view counts neither
            // as named nor as nameless.
            if (!cell.intersects(shown)) continue;
            onScreen = true;
            // The centre is that of the visible part, in screen coordinates as childAt() expects.
            // A cell from y -80 to 19 has its own centre at -30, outside the view, while the part
            // on screen runs from 0 to 19 and is hit at 9.
            const QPoint centre = view->viewport()->mapToGlobal((cell & shown).center());
            QAccessibleInterface *item = iface->childAt(centre.x(), centre.y());
            if (!item) continue;
            // One cell with a text names the whole row, and one cell with an action makes it
            // pressable, so an empty column beside a filled one is no fault.
            if (!item->text(QAccessible::Name).trimmed().isEmpty()) named = true;
            if (QAccessibleActionInterface *actions = item->actionInterface()) {
                const QStringList names = actions->actionNames();
                // Opening a menu is accepted as well as pressing: either gives a person using
                // assistive technology a way into the row.
                if (names.contains(QAccessibleActionInterface::pressAction()) ||
                    names.contains(QAccessibleActionInterface::showMenuAction()))
                    pressable = true;
            }
        }
        if (!onScreen) continue;
        // The counter rises only for a faulty row, and its old value of 0 marks the first one.
        // With rows 3 and 7 nameless the count ends at 2 and the first stays 3. Row numbers are
        // the model's, counted from 0.
        if (!named && nameless++ == 0) firstNameless = row;
        if (actionable && !pressable && actionless++ == 0) firstActionless = row;
    }
    if (nameless)
        faults << QStringLiteral("%1 rows on screen without a text for assistive technology (first: row %2)")
                      .arg(nameless)
                      .arg(firstNameless);
    if (actionless)
        faults << QStringLiteral("%1 rows that open something offer no action to assistive technology (first: row %2)")
                      .arg(actionless)
                      .arg(firstActionless);
    return faults;
}

// Every finding on what window shows now: "<what> <widget path>".
QStringList lookAt(QWidget *window) {
    // Findings come from three places: misplacedWidgets() and unnamedControls() take the window as
    // a whole, while walk() goes down the tree and puts each widget to the checks for its kind. A
    // widget can be of several kinds and then gets several findings.
    QStringList found;
    // The function calls itself for each child, so it needs a name it can capture; a lambda
    // declared with auto could not refer to itself here. It captures by reference and is not kept
    // beyond this call.
    std::function<void(QWidget *)> walk = [&](QWidget *w) {
        for (QObject *child : w->children()) {
            auto *c = qobject_cast<QWidget *>(child);
            // Passing over a hidden widget passes over everything inside it as well. A child that
            // is a window of its own, such as an open menu, is left out too; visit() hands such a
            // popup to lookAt() separately.
            if (!c || c->isWindow() || !c->isVisible()) continue;
            const QString path = widgetPath(c, window);
            if (auto *label = qobject_cast<QLabel *>(c)) {
                const QString cut = labelCut(label);
                if (!cut.isEmpty()) found << cut + QLatin1Char(' ') + path;
            }
            // Riga is asked itself whether its text fitted, since labelCut() measures QLabel only.
            if (auto *line = qobject_cast<Riga *>(c); line && !line->fitted())
                found << QStringLiteral("text faded out: \"%1\" in %2x%3 %4")
                             .arg(line->text().simplified().left(60))
                             .arg(line->width())
                             .arg(line->height())
                             .arg(path);
            if (auto *button = qobject_cast<QAbstractButton *>(c)) {
                const QString cut = buttonCut(button);
                if (!cut.isEmpty()) found << cut + QLatin1Char(' ') + path;
            }
            if (auto *area = qobject_cast<QAbstractScrollArea *>(c)) {
                // A column pushed behind a horizontal bar: the screens scroll up and down only.
                const QScrollBar *bar = area->horizontalScrollBar();
                auto *scroll = qobject_cast<QScrollArea *>(area);
                // With the bar switched off nothing on screen tells that there is more to the
                // right, so the widths are compared directly: content 900 wide in a viewport of
                // 860 is reported as 40 wider. Areas marked scrollsSideways are meant to be wider
                // and are exempt.
                if (scroll && scroll->widget() && scroll->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                    scroll->widget()->width() > scroll->viewport()->width() && !area->property("scrollsSideways").toBool())
                    found << QStringLiteral("content %1 wider than its scroll area, cut off at the right %2")
                                 .arg(scroll->widget()->width() - scroll->viewport()->width())
                                 .arg(path);
                if (bar && bar->isVisible() && bar->maximum() > 0 && !area->property("scrollsSideways").toBool())
                    found << QStringLiteral("content %1 wider than its scroll area, behind a horizontal scroll bar %2")
                                 .arg(bar->maximum())
                                 .arg(path);
                // A strip that scrolls sideways opens at its first item, whole: an item its viewport
                // cuts at the left edge says it opened scrolled in (the one cut at the right edge is
                // what shows that it moves).
                if (scroll && scroll->widget() && area->property("scrollsSideways").toBool()) {
                    // The items are the content widget's direct children; what lies deeper moves
                    // with them and would repeat the same finding.
                    for (const QWidget *item : scroll->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                        if (item->isWindow() || !item->isVisible()) continue;
                        const QRect inView(item->mapTo(scroll->viewport(), QPoint(0, 0)), item->size());
                        // Both edges count: an item at -12 and 100 wide ends at 87, so it is cut
                        // by 12 and reported. One at -100 ends at -1, wholly out of view, and is
                        // not a cut item.
                        if (inView.left() < 0 && inView.right() >= 0)
                            found << QStringLiteral("item cut %1 px at the left edge of a sideways strip on first view %2")
                                         .arg(-inView.left())
                                         .arg(path);
                    }
                }
            }
            // A table's headers are item views too, and walk() reaches them as children of the
            // table; they are not lists of rows, so the row checks leave them out.
            if (auto *view = qobject_cast<QAbstractItemView *>(c); view && !qobject_cast<QHeaderView *>(c)) {
                // A view may have no model yet, and rowAccessFaults() uses the model without
                // asking.
                if (view->model()) {
                    for (const QString &fault : cellsCutToAStub(view)) found << fault + QLatin1Char(' ') + path;
                    for (const QString &fault : paintedOutsideVisibleCells(view)) found << fault + QLatin1Char(' ') + path;
                    for (const QString &fault : rowAccessFaults(view)) found << fault + QLatin1Char(' ') + path;
                }
            }
            // Going down comes after the widget's own checks and happens for every visible child,
            // with or without findings, so one fault does not hide those inside it.
            walk(c);
        }
    };
    found << misplacedWidgets(window);
    walk(window);
    for (const QString &unnamed : unnamedControls(window)) found << QStringLiteral("control without a name: ") + unnamed;
    // Equal lines, the same words about the same path, become one, so the number of findings
    // counts distinct faults within one look.
    found.removeDuplicates();
    return found;
}

// ---- the tour -----------------------------------------------------------------------------------

struct Shot {
    // The role and screen joined by a hyphen, the same words as the picture's file name, so a
    // caption on the contact sheet leads to its file.
    QString name;
    QImage image;
    int findings = 0;
};

// One Tour serves all the roles. startAs() has to come first in each, because the window and the
// application exist only from then on, and context(), nav() and top() use them unasked. Pictures
// and findings add up over the roles, while the window, the store and the session are new for
// each.
class Tour {
public:
    Tour(QSize size, QString sizeName, QString outDir)
        : size_(size), sizeName_(std::move(sizeName)), outDir_(std::move(outDir)) {
        // DemoServer has by now set a configuration whose image host is port 1, where the tests
        // expect no pictures. The tour wants them, so it changes that one entry to the demo's
        // image port and keeps the result in config_ for startAs().
        Config c = config();
        c.imageHost = QStringLiteral("127.0.0.1:%1").arg(server_.api().imagePort());
        setConfig(c);
        config_ = config();
        location_ = &installFakeLocation();
        location_->grantAll();
        location_->position = GeoPosition{44.2226, 12.0407};
        installUrlOpener(true);
        QDir().mkpath(outDir_);
    }

    int failures() const { return findings_; }
    const QList<Shot> &shots() const { return shots_; }

    // A fresh start of the application with this account's session stored ("" for none).
    void startAs(const QString &role, const QString &email) {
        // The role is set before anything can be reported, so a failure during the start already
        // carries the new role's name.
        role_ = role;
        // The application is a child of the window and goes with it, so its pointer is cleared
        // before the window is deleted. The window in turn goes before the server is reset: the
        // reset waits for the client to come to rest and replaces the store, and the old screens
        // should not be there to ask for more.
        app_ = nullptr;
        window_.reset();
        server_.reset();
        // server_.reset() does not touch the configuration, so it is put back here and each role
        // starts from the same one.
        setConfig(config_);
        // The outbox is a folder on disk, which the fresh in-memory store does not empty. Work one
        // role leaves unsent would otherwise still be there for the next.
        QDir(defaultOutboxFolder()).removeRecursively();
        // This has to follow the reset, which replaces the store and any session in it, and
        // precede start(), so that the application finds the account already signed in.
        if (!email.isEmpty()) server_.signIn(email.toStdString());
        // The customer's and the administrator's screens work on a chosen customer. await() runs
        // the event loop until the save is over, so the choice is in place before the application
        // is made.
        if (email == kCustomer || email == kAdmin)
            testsupport::await(anagraModel::saveAnagraPrefs(demoCustomer()));
        window_ = std::make_unique<QWidget>();
        window_->setWindowTitle(QStringLiteral("Fieldora"));
        // A fixed size keeps a screen from stretching the window to its own liking: whatever does
        // not fit shows as a finding, and all pictures have the same proportions, which
        // contactSheet() counts on.
        window_->setFixedSize(size_);
        auto *layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        app_ = new OrderApp(window_.get());
        layout->addWidget(app_);
        // A picture taken during a transition would show two screens half moved, and the checks
        // would read positions that last for a moment.
        app_->navigator()->setAnimationsEnabled(false);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) report(QStringLiteral("start"), {QStringLiteral("the window was not shown")});
        bool started = false;
        // The connection is made before start(), which runs up to its first wait at once and might
        // finish there. The slot writes to a local variable, so it is disconnected below before
        // this function returns, while the application lives on.
        const QMetaObject::Connection done =
            QObject::connect(app_, &OrderApp::startupFinished, window_.get(), [&started] { started = true; });
        keep(app_->start());
        if (!waitFor([&] { return started; })) report(QStringLiteral("start"), {QStringLiteral("the start-up did not finish")});
        QObject::disconnect(done);
        settle();
    }

    // Valid after startAs() and until the next one, which deletes the application this refers to.
    const AppContext &context() const { return app_->context(); }
    Navigator *nav() const { return app_->navigator(); }
    QWidget *top() const { return nav()->top(); }
    QWidget *window() const { return window_.get(); }
    testsupport::DemoServer &server() { return server_; }

    // Lets every request, parse and picture the screen asked for arrive and be shown: waits for
    // that state, not for a time (the pictures are painted when the window is grabbed).
    void settle() {
        if (!testsupport::settleClient())
            report(QStringLiteral("settle"), {QStringLiteral("transfers still under way: %1").arg(api::workUnderWay())});
    }

    // Runs the event loop until done holds, or gives false after the limit. Many callers ignore
    // the answer and go on to visit(), so a list that stays empty is still pictured as it stands.
    bool waitFor(const std::function<bool()> &done, int limitMs = 20000) { return QTest::qWaitFor(done, limitMs); }

    // Holds a task the application works on while the tour goes on, for example a dialog waiting
    // for its answer. Nothing waits for its end here; tasks stay in the list as long as the Tour
    // does.
    void keep(QCoro::Task<void> task) { running_.push_back(std::move(task)); }

    // Gives back the screen with its own type, already settled, so the caller can reach its model
    // and controls. The screen stays on the stack until a back() takes it off.
    template <typename Screen>
    Screen *open(Screen *screen) {
        nav()->open(screen, Transition::Plain);
        settle();
        return screen;
    }
    void back() {
        // The lowest screen stays where it is, so one back() too many is harmless, but one too few
        // leaves a screen lying under all that follows in the role.
        if (nav()->canPop()) nav()->pop();
        settle();
    }

    // The dialog on top of the window now, nullptr when none.
    Overlay *overlay() const {
        // Among several visible overlays the last child found is taken, and then the modal layer's
        // own top one, if it is an overlay, has the final word. Finished overlays are passed over,
        // since the window may still hold one that is on its way out.
        Overlay *found = nullptr;
        for (Overlay *o : window_->findChildren<Overlay *>())
            if (o->isVisible() && !o->isFinished()) found = o;
        if (QWidget *layer = modalLayer::top(window_.get()))
            if (auto *o = qobject_cast<Overlay *>(layer); o && !o->isFinished()) found = o;
        return found;
    }

    // Opens a dialog with start, looks at it under the name given and closes it again.
    void dialog(const QString &name, const std::function<void()> &start) {
        // start must return while the dialog is up. That is why the callers give a dialog that
        // waits for an answer to keep(): its task runs until it first waits and then leaves the
        // tour free to look. No overlay may be open beforehand, or the wait below would be
        // satisfied by the old one.
        start();
        if (!waitFor([this] { return overlay() != nullptr; }, 10000)) {
            report(name, {QStringLiteral("the dialog did not open")});
            return;
        }
        settle();
        visit(name);
        closeDialogs();
    }
    void closeDialogs() {
        // Closing one dialog can bring up another, so the top one is looked up afresh each time.
        // Five rounds bound the loop in case each dialog opens a further one.
        for (int i = 0; i < 5; ++i) {
            Overlay *o = overlay();
            if (!o) break;
            o->finish();
            settle();
        }
    }

    // The drawer of the screen on top, looked at open, then closed.
    void drawer(const QString &name) {
        // A drawer belongs to an AppScreen that has one; anything else on top is reported under
        // this name and so counts as a finding, without a picture.
        auto *screen = qobject_cast<AppScreen *>(top());
        if (!screen || !screen->drawer()) {
            report(name, {QStringLiteral("no drawer on this screen")});
            return;
        }
        screen->drawer()->openDrawer();
        settle();
        visit(name);
        screen->drawer()->closeDrawer();
        settle();
    }

    // Saves what the window shows and looks at it; popup is a menu or list open over it.
    void visit(const QString &screen, QWidget *popup = nullptr) {
        // The picture is of the whole window, dialogs and drawer included, since these are widgets
        // inside it. Whatever is to be seen must therefore be open and settled before the call.
        QImage image = window_->grab().toImage();
        QStringList found = lookAt(window_.get());
        if (popup && popup->isVisible()) {
            QPainter p(&image);
            // A popup is a window of its own and missing from the grab above, so it is painted in
            // where it stands on the screen: a popup at 340,260 over a window at 100,60 goes to
            // 240,200. lookAt() skips it for the same reason and is called on it separately.
            const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - window_->mapToGlobal(QPoint(0, 0));
            p.drawImage(at, popup->grab().toImage());
            for (const QString &f : lookAt(popup)) found << f;
        }
        // Within a role each screen needs a name of its own, or the later picture replaces the
        // earlier one on disk.
        const QString name = role_ + QLatin1Char('-') + screen;
        image.save(QStringLiteral("%1/%2.png").arg(outDir_, name));
        shots_.append({name, image, int(found.size())});
        report(screen, found);
    }

    // The one place where findings are counted. Steps that could not be carried out come through
    // here too, so a dialog that did not open fails the run just as a cut text does. An empty list
    // prints nothing.
    void report(const QString &screen, const QStringList &found) {
        for (const QString &f : found) {
            std::printf("%s %s-%s: %s\n", qPrintable(sizeName_), qPrintable(role_), qPrintable(screen), qPrintable(f));
            ++findings_;
        }
        // Written out at once, so the lines reach a file or pipe as the tour goes and are not lost
        // if the process ends abruptly on a later screen.
        std::fflush(stdout);
    }

private:
    // Declared first, so it exists when the constructor's body asks it for the image port, and is
    // destroyed last, after the window and its screens, which talk to it.
    testsupport::DemoServer server_;
    QSize size_;
    QString sizeName_;
    QString outDir_;
    Config config_;
    FakeLocation *location_ = nullptr;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ as its child; startAs() replaces the two together.
    OrderApp *app_ = nullptr;
    QString role_;
    QList<Shot> shots_;
    int findings_ = 0;
    // Declared last and so destroyed first, before the window and the server the tasks may refer
    // to.
    std::vector<QCoro::Task<void>> running_;
};

// The row of a model with the longest text by key.
template <typename Key>
int longestRow(int rows, Key key) {
    // Lengths are counted in characters, not in painted width. The start at -1 lets row 0 win even
    // with an empty text, and a tie stays with the earlier row: lengths 4, 9, 9 give row 1. With
    // no rows the answer is 0 as well, so it is an index only when there is a row.
    int best = 0;
    qsizetype bestLength = -1;
    for (int r = 0; r < rows; ++r) {
        const qsizetype length = key(r).size();
        if (length > bestLength) {
            bestLength = length;
            best = r;
        }
    }
    return best;
}

// ---- the roles ----------------------------------------------------------------------------------

void commonDialogs(Tour &t) {
    t.startAs(QStringLiteral("common"), QString());
    t.dialog(QStringLiteral("alert"), [&] {
        // The lambda captures nothing and takes the widget as a parameter. A coroutine keeps its
        // parameters in its own frame, while captures live in the lambda object, which is gone
        // once this statement ends, with the dialog still waiting.
        t.keep([](QWidget *w) -> QCoro::Task<void> {
            co_await CustomAlertDialog::show(
                w, QStringLiteral("Impossibile contattare il server. Controlla la connessione e riprova."), true);
        }(t.top()));
    });
    t.dialog(QStringLiteral("loader"), [&] { CustomLoader::open(t.top(), QStringLiteral("Accesso in corso..."), false); });
    t.dialog(QStringLiteral("update"), [&] { (new UpdateDialog(t.top(), QStringLiteral("9.12.30")))->open(); });
    t.dialog(QStringLiteral("ask-before-losing"), [&] {
        t.keep([](QWidget *w) -> QCoro::Task<void> {
            co_await askBeforeLosing(w, QStringLiteral("askBeforeLosing"), QStringLiteral("Eliminare il lavoro?"),
                                     QStringLiteral("Il lavoro non ancora inviato al server andrà perso."),
                                     QStringLiteral("Annulla"), QStringLiteral("Elimina"));
        }(t.top()));
    });
    t.dialog(QStringLiteral("background-location"), [&] {
        // A new fake takes the place of the one from the constructor, which had everything
        // granted. With the service on and no permission given, the steps have something to ask
        // about.
        FakeLocation &fake = installFakeLocation();
        fake.serviceOn = true;
        t.keep(warehouseLocationSteps(t.top()));
    });
    // The permissions come back before the tour goes on, so the location dialog does not colour
    // the pictures that follow.
    installFakeLocation().grantAll();
    // A minute on screen, long enough for the bar to be there still when the window is grabbed
    // after settling.
    CustomSnackBar::show(t.top(), QStringLiteral("Compilare il campo Indirizzo email."), 60000);
    t.settle();
    t.visit(QStringLiteral("snack-bar"));
    t.open(new LoadingPage);
    t.visit(QStringLiteral("loading-page"));
    t.back();
    auto *offline = new QWidget;
    offline->setObjectName(QStringLiteral("NoConnectionScreen"));
    auto *layout = new QVBoxLayout(offline);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new NoConnection);
    t.open(offline);
    t.visit(QStringLiteral("no-connection"));
}

void login(Tour &t) {
    t.startAs(QStringLiteral("login"), QString());
    t.visit(QStringLiteral("sign-in"));
    // The rest of this role works through the sign-in screen's fields, so without that screen
    // there is nothing more to do here.
    auto *login = qobject_cast<LoginScreenWindows *>(t.top());
    if (!login) return;
    // Password recovery: without an address it says what is missing, with one it asks the server.
    if (auto *recover = login->findChild<QLabel *>(QStringLiteral("Recupera"))) {
        // The link's signal is sent directly, as if the words had been clicked, so the step does
        // not depend on where they stand in the label.
        emit recover->linkActivated(QStringLiteral("#"));
        t.settle();
        t.visit(QStringLiteral("password-recovery-no-address"));
        login->emailField()->edit()->setText(kCustomer);
        emit recover->linkActivated(QStringLiteral("#"));
        t.settle();
        // The answer may come as a dialog or within the page. The picture has the same name either
        // way, but a dialog has to be closed before the next attempt to sign in.
        if (t.overlay()) {
            t.visit(QStringLiteral("password-recovery"));
            t.closeDialogs();
        } else {
            t.visit(QStringLiteral("password-recovery"));
        }
    } else {
        t.report(QStringLiteral("password-recovery"), {QStringLiteral("no recovery link")});
    }
    // An account whose address is not confirmed yet.
    login->emailField()->edit()->setText(QStringLiteral("nonattivo@fieldora.demo"));
    login->passwordField()->edit()->setText(QStringLiteral("Nonattivo#2026"));
    t.dialog(QStringLiteral("activation"), [&] { login->signInButton()->click(); });
    login->emailField()->edit()->setText(QStringLiteral("nessuno@fieldora.demo"));
    login->passwordField()->edit()->setText(QStringLiteral("Sbagliata#2026"));
    // Not opened through dialog(), which would report a refusal shown without a dialog. visit()
    // takes either form, and closeDialogs() does nothing when there is none.
    login->signInButton()->click();
    t.settle();
    t.visit(QStringLiteral("sign-in-refused"));
    t.closeDialogs();
    auto *reg = t.open(new RegisterScreen);
    t.visit(QStringLiteral("registration"));
    // Pressed with the form left empty, to see the screen with its remarks on what is missing.
    reg->registerButton()->click();
    t.settle();
    t.visit(QStringLiteral("registration-checked"));
    t.closeDialogs();
}

void customer(Tour &t) {
    t.startAs(QStringLiteral("customer"), kCustomer);
    auto *home = qobject_cast<ClientHomeScreenWindows *>(t.top());
    if (!home) {
        t.report(QStringLiteral("home"), {QStringLiteral("the customer home did not open")});
        return;
    }
    t.waitFor([&] { return home->gate()->answered(); });
    t.settle();
    t.visit(QStringLiteral("home"));
    t.drawer(QStringLiteral("drawer"));

    t.open(new SelectOrderScreen(t.context()));
    t.visit(QStringLiteral("new-order"));

    auto *all = t.open(new AllArticoScreen(t.context()));
    t.waitFor([&] { return all->model()->rowCount() > 0; });
    t.settle();
    ProductListModel *products = all->model();
    const int longest = longestRow(products->rowCount(), [&](int r) { return products->productAt(r)->name; });
    // The product is held by itself and not by its row: the search below filters the model, and
    // the same row number would then mean another product.
    const ProductPtr longProduct = products->productAt(longest);
    // The cart with the longest names of the catalogue, so the summary shows them.
    QList<int> byLength;
    for (int r = 0; r < products->rowCount(); ++r) byLength << r;
    // Row numbers are sorted, longest name first, and the model is left as it is. Products with
    // names of equal length may come in either order.
    std::sort(byLength.begin(), byLength.end(), [&](int a, int b) {
        return products->productAt(a)->name.size() > products->productAt(b)->name.size();
    });
    // Up to six lines with quantities from 1250 to 1255, wide enough to test the room for numbers
    // too. Each is a copy of the product, so setting the quantity leaves the catalogue's own
    // object alone.
    for (int i = 0; i < std::min<qsizetype>(6, byLength.size()); ++i) {
        auto line = std::make_shared<Product>(*products->productAt(byLength[i]));
        line->quantita = 1250 + i;
        t.context().cart->addProductQuantity(line);
    }
    t.settle();
    all->list()->scrollTo(products->index(longest));
    t.settle();
    t.visit(QStringLiteral("catalogue-products"));
    // The first two words of the name: "Detergente lavastoviglie professionale 5 kg" would search
    // for "Detergente lavastoviglie".
    all->setFilter(longProduct->name.section(QLatin1Char(' '), 0, 1));
    t.settle();
    t.visit(QStringLiteral("catalogue-search"));
    // The row numbers in byLength belong to the unfiltered list, and one of them is used again
    // further down, so the filter has to go first.
    all->setFilter(QString());
    t.settle();
    // The question is shown and closed without an answer being pressed; the lines put in the cart
    // above are still wanted for the summary.
    t.dialog(QStringLiteral("catalogue-clear-cart"), [&] { t.keep(all->askClearCart()); });
    all->switchView();
    t.waitFor([&] { return all->categoryModel()->rowCount() > 0; });
    t.settle();
    t.visit(QStringLiteral("catalogue-categories"));
    const QList<Category> categories = all->categoryModel()->categories();
    if (!categories.isEmpty()) {
        const int longestCategory = longestRow(categories.size(), [&](int r) { return categories[r].name; });
        auto *grid = t.open(new ProductBuyList(t.context(), categories[longestCategory]));
        t.waitFor([&] { return grid->model()->rowCount() > 0; });
        t.settle();
        t.visit(QStringLiteral("category-products"));
        if (grid->model()->rowCount() > 0) {
            ProductGridModel *gm = grid->model();
            const int r = longestRow(gm->rowCount(), [&](int i) { return gm->productAt(i)->name; });
            t.open(new ProductDetail(t.context(), gm->productAt(r)));
            t.visit(QStringLiteral("product-detail-compact"));
            t.back();
        }
        t.back();
    }
    t.open(new ProductDetailWindows(t.context(), longProduct));
    t.visit(QStringLiteral("product-detail"));
    t.back();
    // Index 6 is the seventh longest name, the first that is not among the six already in the
    // cart, so pressing the button adds a new product. A catalogue of six or fewer has none to
    // offer and the step is left out.
    if (byLength.size() > 6) {
        auto *detail = t.open(new ProductDetailWindows(t.context(), products->productAt(byLength[6])));
        t.dialog(QStringLiteral("product-added"), [&] { detail->addButton()->click(); });
        t.back();
    }
    t.back();

    auto *bill = t.open(new ProcessBillWindows(t.context(), t.context().cart));
    t.visit(QStringLiteral("cart-summary"));
    t.dialog(QStringLiteral("cart-edit-line"), [&] { t.keep(bill->editLine(0)); });
    t.dialog(QStringLiteral("cart-cancel"), [&] { t.keep(bill->askCancel()); });
    auto *destination = t.open(new DestinationOrder(t.context(), t.context().cart));
    t.waitFor([&] { return !destination->destinations().isEmpty(); }, 5000);
    t.settle();
    t.visit(QStringLiteral("destination"));
    auto *payment = t.open(new PaymentOrder(t.context(), t.context().cart));
    t.visit(QStringLiteral("payment"));
    t.dialog(QStringLiteral("payment-date"), [&] { t.keep(payment->pickDate()); });
    // Opened directly with a number given here, so the confirmation can be pictured without
    // sending an order.
    t.open(new ConfirmOrder(t.context(), QStringLiteral("124087")));
    t.visit(QStringLiteral("order-confirmed"));
    // Summary, destination, payment and confirmation were opened one on top of the other, and each
    // back() takes off one of the four.
    t.back();
    t.back();
    t.back();
    t.back();

    auto *orders = t.open(new OrderListScreen(t.context()));
    t.waitFor([&] { return orders->model()->rowCount() > 0; });
    t.settle();
    t.visit(QStringLiteral("past-orders"));
    if (orders->model()->rowCount() > 0) {
        t.dialog(QStringLiteral("past-order-detail"), [&] { t.keep(orders->showDetail(0)); });
    }
    t.back();
    auto *ddt = t.open(new DDTListScreen);
    t.visit(QStringLiteral("documents-ddt"));
    t.dialog(QStringLiteral("documents-ddt-date"), [&] { t.keep(ddt->pickStart()); });
    t.back();
    t.open(new InvoiceListScreen);
    t.visit(QStringLiteral("documents-invoices"));
    t.back();
    t.open(new LoanListScreen);
    t.visit(QStringLiteral("documents-installed"));
    t.back();
    t.open(new ProductsDocsListWindows);
    t.visit(QStringLiteral("documents-products"));
    t.back();
    t.open(new AccountScreenWindows);
    t.visit(QStringLiteral("account"));
    t.back();
    t.open(new InfoAppScreen);
    t.visit(QStringLiteral("info"));
    t.back();
}

void administrator(Tour &t) {
    t.startAs(QStringLiteral("admin"), kAdmin);
    if (!qobject_cast<AdminHomeScreen *>(t.top())) {
        t.report(QStringLiteral("home"), {QStringLiteral("the administrator home did not open")});
        return;
    }
    t.visit(QStringLiteral("home"));
    t.drawer(QStringLiteral("drawer"));
    auto *registry = t.open(new AnagraListScreen);
    t.waitFor([&] { return registry->model()->rowCount() > 0; });
    t.settle();
    t.visit(QStringLiteral("customer-registry"));
    if (registry->model()->rowCount() > 0) {
        AnagraListModel *m = registry->model();
        // The longest company name is the hardest test for the row's room. Scrolling brings it
        // into the window, since the checks on rows look at what is on screen.
        const int r = longestRow(m->rowCount(), [&](int i) { return m->customerAt(i).ragSoc; });
        registry->list()->scrollTo(m->index(r));
        t.settle();
        t.visit(QStringLiteral("customer-registry-longest"));
        t.dialog(QStringLiteral("customer-chosen"), [&] { t.keep(registry->select(r)); });
    }
    t.back();
    t.open(new AdminAccountScreenWindows);
    t.visit(QStringLiteral("customer-account"));
    t.back();
    auto *own = t.open(new AccountScreen);
    t.visit(QStringLiteral("own-account"));
    t.dialog(QStringLiteral("own-account-delete"), [&] { t.keep(own->askDelete()); });
    t.back();
    // The customer's home as the administrator reaches it, a different case from the customer's
    // own; startAs() has saved a chosen customer for this account too.
    auto *customerHome = t.open(new ClientHomeScreenWindows(t.context()));
    t.waitFor([&] { return customerHome->gate()->answered(); });
    t.settle();
    t.visit(QStringLiteral("customer-home"));
}

void driver(Tour &t) {
    t.startAs(QStringLiteral("driver"), kDriver);
    // The post-sign-in steps put the warehouse home in place once more.
    t.waitFor([&] { return qobject_cast<WarehouseHomeScreen *>(t.top()) != nullptr; });
    t.settle();
    // The wait above may have run out, so the screen is checked again before the tour relies on
    // it.
    if (!qobject_cast<WarehouseHomeScreen *>(t.top())) {
        t.report(QStringLiteral("home"), {QStringLiteral("the warehouse home did not open")});
        return;
    }
    t.visit(QStringLiteral("home"));
    t.drawer(QStringLiteral("drawer"));
    auto *round = t.open(new DeliveryList(t.context()));
    t.waitFor([&] { return round->model()->rowCount() > 0; });
    t.settle();
    t.visit(QStringLiteral("round"));
    t.drawer(QStringLiteral("round-drawer"));
    t.dialog(QStringLiteral("round-filter"), [&] { t.keep(round->openStatusFilter()); });
    t.dialog(QStringLiteral("round-carriers"), [&] { t.keep(round->openCarriers()); });
    // The tour keeps its own list of stops, so the row picked below means the same stop for the
    // map, the detail and the signature even if the screen's list is renewed meanwhile.
    const QList<DeliveryPtr> stops = round->deliveries();
    if (!stops.isEmpty()) {
        const int r = longestRow(stops.size(), [&](int i) {
            return stops[i]->ragioneSociale + stops[i]->indirizzo + stops[i]->noteConsegna + stops[i]->nomeDestinazione;
        });
        auto *map = t.open(new MapsDelivery(GeoPosition{44.2226, 12.0407}, stops));
        t.visit(QStringLiteral("map"));
        // The pin's signal is sent directly, since where a pin is painted depends on the map's
        // position and zoom. The number counts in the same list the map was given.
        t.dialog(QStringLiteral("map-stop"), [&] { emit map->pinOpened(r); });
        t.back();
        auto *detail = t.open(new DetailDelivery(t.context(), stops[r]));
        t.visit(QStringLiteral("stop-detail"));
        // One picture shows one windowful, so a long page gets a second visit with the scroll bar
        // at its end.
        detail->scrollArea()->verticalScrollBar()->setValue(detail->scrollArea()->verticalScrollBar()->maximum());
        t.settle();
        t.visit(QStringLiteral("stop-detail-end"));
        t.dialog(QStringLiteral("stop-confirm"), [&] { t.keep(detail->openConfirmation()); });
        // Confirmed in a dead spot: the confirmation waits on this computer, under "Da inviare".
        t.server().api().script("POST", "/api/aggiorna-status-consegna/", demoapi::Scripted{.status = 503});
        // The confirmation opened just before was closed unanswered. This one is answered, and the
        // 503 has to be scripted before the button is pressed to meet its request.
        t.keep(detail->openConfirmation());
        if (t.waitFor([&] { return t.overlay() != nullptr; }, 10000)) {
            if (auto *confirm = t.overlay()->findChild<QPushButton *>(QStringLiteral("conferma"))) confirm->click();
        }
        t.settle();
        t.visit(QStringLiteral("stop-confirmed-kept"));
        t.closeDialogs();
        t.dialog(QStringLiteral("stop-note"), [&] { t.keep(detail->openNote()); });
        t.dialog(QStringLiteral("stop-call"), [&] { t.keep(detail->openActions()); });
        t.open(new SignatureDelivery(t.context(), stops[r]));
        t.visit(QStringLiteral("stop-signature"));
        t.back();
        t.back();
    }
    t.back();
    auto *assign = t.open(new BarcodeScannerAssegnaDDT);
    t.waitFor([&] { return assign->driverSelector()->count() > 1; }, 10000);
    t.settle();
    t.visit(QStringLiteral("assignment"));
    assign->driverSelector()->showPopup();
    t.settle();
    // The open list of a combo box lies in a window of its own, which is what visit() needs to
    // paint it into the picture and check it.
    t.visit(QStringLiteral("assignment-drivers"), assign->driverSelector()->view()->window());
    assign->driverSelector()->hidePopup();
    t.settle();
    t.dialog(QStringLiteral("assignment-no-driver"), [&] { t.keep(assign->onCode(QStringLiteral("DDT-2026-000123"))); });
    t.dialog(QStringLiteral("assignment-date"), [&] { t.keep(assign->pickDate()); });
    t.back();
    t.open(new ScanDelivery(t.context()));
    t.visit(QStringLiteral("scanner"));
    t.back();
    t.open(new OutboxScreen(t.context()));
    // Visited after the confirmation the server refused, so that the page has kept work to show;
    // startAs() empties the outbox, so it could not come from an earlier role.
    t.visit(QStringLiteral("outbox"));
    t.back();
    auto files = std::make_shared<QStringList>();
    t.open(new TakePictureScreen(files));
    t.visit(QStringLiteral("camera"));
    t.back();
}

void technician(Tour &t) {
    t.startAs(QStringLiteral("technician"), kTechnician);
    if (!qobject_cast<ServiceHomeScreen *>(t.top())) {
        t.report(QStringLiteral("home"), {QStringLiteral("the service home did not open")});
        return;
    }
    t.visit(QStringLiteral("home"));
    t.drawer(QStringLiteral("drawer"));
    auto *open = t.open(new ServiceOpenList(t.context()));
    t.waitFor([&] { return open->model()->rowCount() > 0; });
    t.settle();
    t.visit(QStringLiteral("calls-open"));
    t.dialog(QStringLiteral("calls-open-filter"), [&] { t.keep(open->openFilter()); });
    const QList<ServiceCsPtr> calls = open->model()->calls();
    if (!calls.isEmpty()) {
        // The four texts are measured together, so the call chosen is the one with the most to
        // show as a whole, not necessarily the longest in a single field.
        const int r = longestRow(calls.size(), [&](int i) {
            return calls[i]->ragsoc + calls[i]->oggetto + calls[i]->inddest + calls[i]->nomedest;
        });
        auto *map = t.open(new MapsService(GeoPosition{44.2226, 12.0407}, calls));
        t.visit(QStringLiteral("map"));
        t.dialog(QStringLiteral("map-call"), [&] { t.keep(map->openCall(r)); });
        t.back();
        auto *detail = t.open(new DetailService(t.context(), calls[r]));
        t.settle();
        t.visit(QStringLiteral("call-detail"));
        if (auto *scroll = detail->findChild<QScrollArea *>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            t.settle();
            t.visit(QStringLiteral("call-detail-middle"));
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            t.settle();
            t.visit(QStringLiteral("call-detail-end"));
            scroll->verticalScrollBar()->setValue(0);
        }
        MultiSelectField *rooms = detail->roomsField();
        if (rooms) {
            // The field has to be in view before its menu opens, so that field and menu appear
            // together in the picture.
            if (auto *scroll = detail->findChild<QScrollArea *>()) scroll->ensureWidgetVisible(rooms);
            t.settle();
            rooms->openMenu();
            t.settle();
            // The menu is asked for again at each use, since it may not have opened or may be
            // gone; visit() accepts a null popup and then shows the window alone.
            t.visit(QStringLiteral("call-rooms-list"), rooms->menu());
            if (rooms->menu()) rooms->menu()->close();
            t.settle();
        }
        t.dialog(QStringLiteral("call-actions"), [&] { t.keep(detail->openActions()); });
        // The same screen is opened twice, with the word that tells an installation from a
        // replacement, since its words and controls may differ between the two.
        t.open(new ArticoServiceAll(calls[r], QStringLiteral("installazione")));
        t.visit(QStringLiteral("articles-install"));
        t.back();
        t.open(new ArticoServiceAll(calls[r], QStringLiteral("sostituzione")));
        t.visit(QStringLiteral("articles-replace"));
        t.back();
        t.open(new TecnicalInfoService(calls[r]));
        t.visit(QStringLiteral("technical-data"));
        t.back();
        auto files = std::make_shared<QStringList>();
        t.open(new TakePictureScreen(files));
        t.visit(QStringLiteral("photos"));
        t.back();
        t.open(new SignatureService(t.context(), calls[r]));
        t.visit(QStringLiteral("signature"));
        t.back();
        t.back();
    }
    t.back();
    auto *closed = t.open(new ServiceClosedList(t.context()));
    t.waitFor([&] { return closed->model()->rowCount() > 0; });
    t.settle();
    t.visit(QStringLiteral("calls-closed"));
    t.dialog(QStringLiteral("calls-closed-filter"), [&] { t.keep(closed->openFilter()); });
    const QList<ServiceCsPtr> done = closed->model()->calls();
    if (!done.isEmpty()) {
        const int r = longestRow(done.size(), [&](int i) { return done[i]->ragsoc + done[i]->oggetto + done[i]->note; });
        auto *detail = t.open(new DetailServiceClosed(t.context(), done[r]));
        t.settle();
        t.visit(QStringLiteral("closed-call-detail"));
        // Switches the open call to editing in place, without a new screen, so there is no back()
        // of its own for this step.
        detail->setEditing(true);
        t.settle();
        t.visit(QStringLiteral("closed-call-editing"));
        t.open(new ViewPictureScreen(done[r]));
        t.visit(QStringLiteral("closed-call-pictures"));
        t.back();
        t.back();
    }
    t.back();
    t.open(new ScanService(t.context()));
    t.visit(QStringLiteral("scanner"));
    t.back();
}

// Thumbnails of every shot in a grid, each with its name and how many findings it had.
QImage contactSheet(const QList<Shot> &shots, const QString &title) {
    const int columns = 6, thumbW = 300, gap = 16, caption = 36, header = 50;
    // All thumbnails take their height from the first shot, as the window has one size throughout:
    // 1200x800 gives 300x200. Without shots that same size stands in, and the sheet is just its
    // title.
    const QSize first = shots.isEmpty() ? QSize(1200, 800) : shots.first().image.size();
    const int thumbH = thumbW * first.height() / std::max(1, first.width());
    // Rounded up to whole rows: 61 shots need (61 + 5) / 6 = 11. At 200 high the sheet is then
    // 1912 wide and 50 + 11 * 252 + 16 = 2838 high.
    const int rows = (int(shots.size()) + columns - 1) / columns;
    QImage sheet(columns * (thumbW + gap) + gap, header + rows * (thumbH + caption + gap) + gap, QImage::Format_RGB32);
    sheet.fill(QColor(0xEE, 0xEE, 0xEE));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont bold = p.font();
    bold.setPixelSize(22);
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(QColor(0x2C, 0x2A, 0x2B));
    p.drawText(QRect(gap, 0, sheet.width() - 2 * gap, header), Qt::AlignVCenter, title);
    QFont small = p.font();
    small.setPixelSize(13);
    small.setBold(false);
    p.setFont(small);
    for (int i = 0; i < shots.size(); ++i) {
        // Shot 8 is in column 2 of row 1, both counted from 0, so it stands at x = 16 + 2 * 316 =
        // 648 and, with thumbnails 200 high, at y = 50 + 252 = 302.
        const int x = gap + (i % columns) * (thumbW + gap);
        const int y = header + (i / columns) * (thumbH + caption + gap);
        const QImage thumb = shots[i].image.scaled(thumbW, thumbH, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage(x, y, thumb);
        p.setPen(shots[i].findings ? QColor(0xED, 0x1C, 0x24) : QColor(0x83, 0x87, 0x87));
        // The frame runs one pixel outside the picture on every side, red for a shot with findings
        // and grey for one without, so it covers nothing of the screen itself.
        p.drawRect(x - 1, y - 1, thumb.width() + 1, thumb.height() + 1);
        p.setPen(QColor(0x2C, 0x2A, 0x2B));
        QString text = shots[i].name;
        if (shots[i].findings) text += QStringLiteral("  (%1)").arg(shots[i].findings);
        p.drawText(QRect(x, y + thumbH + 2, thumbW, caption - 4), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   text);
    }
    return sheet;
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QString outRoot = QStringLiteral("build/tour");
    QStringList only;
    const QStringList args = app.arguments();
    // A recognised option takes the next argument as its value and steps over it. An option at the
    // very end, without a value, is ignored, as is anything unknown. "--only driver,technician"
    // runs those two roles.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            outRoot = args[++i];
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i].split(QLatin1Char(','));
    }
    // Set before anything of the application is made, so paths taken from QStandardPaths lead to
    // the test folders and not to the user's own data; startAs() deletes a folder recursively.
    QStandardPaths::setTestModeEnabled(true);
    installLookAndLanguage();
    platform().connectivity = std::make_unique<Connectivity>();
    // The size the application gives its window on this screen.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = fittedWindowSize(screen ? screen->availableGeometry().size() : QSize());
    const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    // Each window size has its own folder, so runs on different screens stand side by side. Its
    // old contents go first, or pictures of screens since renamed would stay among the new ones.
    const QString outDir = outRoot + QLatin1Char('/') + sizeName;
    QDir(outDir).removeRecursively();
    int failures = 0;
    QList<Shot> shots;
    {
        // The block ends the Tour, and with it the window and the demo server, before the contact
        // sheet is made; what is needed afterwards is copied out at its end.
        Tour tour(size, sizeName, outDir);
        const std::pair<const char *, void (*)(Tour &)> roles[] = {
            {"login", login},   {"customer", customer},     {"admin", administrator},
            {"driver", driver}, {"technician", technician}, {"common", commonDialogs},
        };
        for (const auto &[name, run] : roles) {
            // --only chooses roles by the names in this table but does not change their order. A
            // name that is not in it selects nothing.
            if (!only.isEmpty() && !only.contains(QLatin1String(name))) continue;
            run(tour);
        }
        // A last start without an account closes the final role's screens and lets the client come
        // to rest. Anything reported on the way still counts, which is why the total is read after
        // it.
        tour.startAs(QStringLiteral("end"), QString());
        failures = tour.failures();
        shots = tour.shots();
    }
    // The total in the title can be higher than the captions' numbers added up: a step that could
    // not be carried out is a finding without a picture.
    contactSheet(shots, QStringLiteral("Fieldora %1: %2 screens, %3 findings").arg(sizeName).arg(shots.size()).arg(failures))
        .save(outDir + QStringLiteral("/contact-sheet.png"));
    std::printf("%s: %lld screens, %d findings; pictures in %s\n", qPrintable(sizeName), static_cast<long long>(shots.size()), failures,
                qPrintable(outDir));
    return failures ? 1 : 0;
}

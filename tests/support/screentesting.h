// What the screen tests share on top of testsupport.h: a real window holding the application
// root, ways to find what is on screen (dialogs, loader, notices), platform fakes that record
// what the screens asked of them, and sessions stored the way a previous run leaves them.
#pragma once

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/formFields.h"
#include "Models/userModel.h"
#include "OrderApp.h"
#include "Platform/platform.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QMetaEnum>
#include <QPainter>
#include <QSet>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTableView>
#include <QLayout>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace screentesting {

// A fixed 1200 x 800 window with the application root inside, shown offscreen. Transitions are
// switched off so a screen is on top as soon as it has been placed.
class AppWindow {
public:
    AppWindow() : window_(std::make_unique<QWidget>()) {
        window_->setFixedSize(1200, 800);
        auto *layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        app_ = new OrderApp(window_.get());
        layout->addWidget(app_);
        app_->navigator()->setAnimationsEnabled(false);
        // Every list and table model a screen brings is checked against Qt's model rules while
        // the test drives it (rows, indexes, change signals); a breach fails the test.
        QObject::connect(app_->navigator(), &Navigator::topChanged, window_.get(), [](QWidget *top) {
            if (!top) return;
            for (QAbstractItemModel *model : top->findChildren<QAbstractItemModel *>()) {
                if (model->property("fieldoraModelTested").toBool()) continue;
                model->setProperty("fieldoraModelTested", true);
                new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
            }
        });
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) qWarning("window not exposed");
    }

    QWidget *window() const { return window_.get(); }
    OrderApp *app() const { return app_; }
    // What the root hands to its screens; a test gives it to the screens it builds itself.
    const AppContext &context() const { return app_->context(); }
    Navigator *nav() const { return app_->navigator(); }
    QWidget *top() const { return nav()->top(); }
    QString topName() const { return top() ? top()->objectName() : QString(); }

    // Makes screen the only one on the stack, as the start-up does.
    template <typename Screen>
    Screen *show(Screen *screen) {
        nav()->pushAndRemoveAll(screen, Transition::Plain);
        return screen;
    }

private:
    std::unique_ptr<QWidget> window_;
    OrderApp *app_ = nullptr;
};

// The dialog or loader with this object name that is on screen now; nullptr when none.
template <typename T = Overlay>
T *visibleOverlay(const QWidget *window, const QString &name) {
    for (T *o : window->findChildren<T *>(name)) {
        if (o->isVisible() && !o->isFinished()) return o;
    }
    return nullptr;
}

inline CustomAlertDialog *visibleAlert(const QWidget *window) {
    return visibleOverlay<CustomAlertDialog>(window, QStringLiteral("CustomAlertDialog"));
}

inline CustomLoader *visibleLoader(const QWidget *window) {
    return visibleOverlay<CustomLoader>(window, QStringLiteral("CustomLoader"));
}

inline CustomSnackBar *visibleSnackBar(const QWidget *window) {
    for (CustomSnackBar *s : window->findChildren<CustomSnackBar *>()) {
        if (s->isVisible()) return s;
    }
    return nullptr;
}

// The text of the "message" label a dialog, loader or notice shows; empty when w is null.
inline QString messageOf(const QWidget *w) {
    if (!w) return {};
    const auto *label = w->findChild<QLabel *>(QStringLiteral("message"));
    return label ? label->text() : QString();
}

inline QString alertText(const QWidget *window) { return messageOf(visibleAlert(window)); }
inline QString snackText(const QWidget *window) { return messageOf(visibleSnackBar(window)); }

// A real click in the middle of w, after scrolling it into view when it sits in a scroll area,
// so the click lands on w and not on whatever covers that spot.
inline void click(QWidget *w) {
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(p)) {
            scroll->ensureWidgetVisible(w);
            break;
        }
    }
    QTest::mouseClick(w, Qt::LeftButton);
}

// A click on the dimmed area of a dialog, away from its card.
inline void clickOutside(Overlay *overlay) { QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5)); }

// Esc sent where the keyboard focus is, as a user would press it.
inline void pressEscape(QWidget *fallback) {
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
    QTest::keyClick(target, Qt::Key_Escape);
}

// Replaces the field's text by typing it, one key event per character (accented letters too,
// which QTest::keyClicks refuses).
inline void typeInto(CustomTextField *field, const QString &text) {
    QLineEdit *edit = field->edit();
    edit->clear();
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Why a label does not show its whole text ("" when it does): the wrapped (or single) lines
// must fit inside the label at the width it really has, and the label inside its window.
inline QString clippedTextOf(const QLabel *label) {
    if (!label) return QStringLiteral("no label");
    const QRect room = label->contentsRect();
    const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text());
    if (needed.height() > room.height() || needed.width() > room.width()) {
        return QStringLiteral("\"%1\" needs %2x%3, has %4x%5")
            .arg(label->text())
            .arg(needed.width())
            .arg(needed.height())
            .arg(room.width())
            .arg(room.height());
    }
    const QRect inWindow(label->mapTo(label->window(), QPoint(0, 0)), label->size());
    if (!label->window()->rect().contains(inWindow))
        return QStringLiteral("\"%1\" reaches outside the window").arg(label->text());
    return {};
}

// Where the widgets under root are not laid out as they should be: one line per widget that lies
// outside its parent or outside the window, and per two widgets of one layout that lie on each
// other. What lies in a scroll area's viewport scrolls there on purpose and is not held to the
// window (its own children are still held to it). A layout squeezed below what its widgets need
// places them like this: nothing clips them, they simply run into one another.
inline QString widgetPath(const QWidget *w, const QWidget *root) {
    QStringList parts;
    for (const QWidget *p = w; p && p != root; p = p->parentWidget()) {
        if (!p->objectName().isEmpty())
            parts.prepend(p->objectName());
        else if (p == w)
            parts.prepend(QString::fromLatin1(p->metaObject()->className()));
    }
    if (parts.size() > 4) parts = parts.mid(0, 1) + QStringList{QStringLiteral("…")} + parts.mid(parts.size() - 3);
    return parts.join(QLatin1Char('/'));
}

inline bool isScrollViewport(const QWidget *w) {
    const auto *area = w->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

inline void layoutItemWidgets(const QLayout *layout, QList<QWidget *> &out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            out << w;
        else if (QLayout *inner = item->layout())
            layoutItemWidgets(inner, out);
    }
}

// The columns "size" and "drawerOpen" with their four rows: the designed window and a small
// screen's, each with the drawer closed and open (an open drawer pushes the screen aside).
inline void windowAndDrawerRows() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("drawerOpen");
    QTest::newRow("1200 x 800") << QSize(1200, 800) << false;
    QTest::newRow("1200 x 800, drawer open") << QSize(1200, 800) << true;
    QTest::newRow("800 x 600") << QSize(800, 600) << false;
    QTest::newRow("800 x 600, drawer open") << QSize(800, 600) << true;
}

inline QStringList misplacedWidgets(QWidget *root) {
    QStringList found;
    QWidget *window = root->window();
    const QRect windowRect = window->rect();
    std::function<void(QWidget *, bool)> walk = [&](QWidget *w, bool scrolled) {
        for (QObject *child : w->children()) {
            auto *c = qobject_cast<QWidget *>(child);
            if (!c || c->isWindow() || !c->isVisible()) continue;
            const QString path = widgetPath(c, window);
            const QRect r = c->geometry();
            const bool inScrolled = scrolled || isScrollViewport(w);
            if (!isScrollViewport(w) && !w->rect().contains(r) && !r.isEmpty()) {
                found << QStringLiteral("outside its parent (%1x%2 at %3,%4 in %5x%6) %7")
                             .arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y())
                             .arg(w->width()).arg(w->height()).arg(path);
            } else if (!inScrolled) {
                const QRect inWindow(c->mapTo(window, QPoint(0, 0)), c->size());
                if (!windowRect.contains(inWindow) && !inWindow.isEmpty())
                    found << QStringLiteral("outside the window (%1x%2 at %3,%4) %5")
                                 .arg(inWindow.width()).arg(inWindow.height()).arg(inWindow.x()).arg(inWindow.y())
                                 .arg(path);
            }
            walk(c, inScrolled);
        }
        if (QLayout *layout = w->layout(); layout && !qobject_cast<QStackedLayout *>(layout)) {
            QList<QWidget *> placed;
            layoutItemWidgets(layout, placed);
            for (int i = 0; i < placed.size(); ++i) {
                for (int j = i + 1; j < placed.size(); ++j) {
                    QWidget *a = placed[i];
                    QWidget *b = placed[j];
                    if (!a->isVisible() || !b->isVisible() || a->parentWidget() != b->parentWidget()) continue;
                    const QRect overlap = a->geometry() & b->geometry();
                    if (overlap.isEmpty()) continue;
                    found << QStringLiteral("overlaps %1 by %2x%3 %4")
                                 .arg(widgetPath(b, window))
                                 .arg(overlap.width())
                                 .arg(overlap.height())
                                 .arg(widgetPath(a, window));
                }
            }
        }
    };
    walk(root, false);
    return found;
}

// The item assistive technology finds where the view paints this index (nullptr when none), the
// way a reader finds what lies under a point of the screen.
inline QAccessibleInterface *accessibleItemAt(QAbstractItemView *view, const QModelIndex &index) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    if (!iface) return nullptr;
    const QPoint centre = view->viewport()->mapToGlobal(view->visualRect(index).center());
    return iface->childAt(centre.x(), centre.y());
}

// "press" on that item as a reader sends it; false when the item offers no such action.
inline bool pressAccessibly(QAbstractItemView *view, const QModelIndex &index) {
    QAccessibleInterface *item = accessibleItemAt(view, index);
    QAccessibleActionInterface *actions = item ? item->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction())) return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// The cells of a table whose text the view cuts down to a stub: the column was given too little
// room for what it holds (fewer than kStub characters shown of a longer text).
inline QStringList cellsCutToAStub(QAbstractItemView *view) {
    constexpr int kStub = 20;
    auto *table = qobject_cast<QTableView *>(view);
    if (!table || table->wordWrap()) return {};
    QAbstractItemModel *model = view->model();
    const QRect shown = view->viewport()->rect();
    QStringList faults;
    for (int column = 0; column < model->columnCount(); ++column) {
        int cut = 0, firstRow = -1, fewest = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            const QRect cell = view->visualRect(index);
            if (!cell.intersects(shown)) continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            const QFont font = index.data(Qt::FontRole).canConvert<QFont>() ? index.data(Qt::FontRole).value<QFont>()
                                                                             : view->font();
            const QFontMetrics fm(font);
            const int room = cell.width() - 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            if (text.isEmpty() || fm.horizontalAdvance(text) <= room) continue;
            const QString elided = fm.elidedText(text, view->textElideMode(), room);
            const int kept = int(elided.size()) - 1;
            if (kept >= kStub) continue;
            if (cut++ == 0) {
                firstRow = row;
                fewest = kept;
            }
            fewest = std::min(fewest, kept);
        }
        if (cut)
            faults << QStringLiteral("column %1 \"%2\" cuts %3 texts on screen to %4 letters or fewer (first: row %5)")
                          .arg(column)
                          .arg(model->headerData(column, Qt::Horizontal).toString())
                          .arg(cut)
                          .arg(std::max(0, fewest))
                          .arg(firstRow);
    }
    return faults;
}

// What a delegate paints outside the cell of one item ("" when nothing). A view clips nothing per
// item, so whatever a delegate draws beyond its option.rect lands on the neighbours, and an
// offscreen test that only reads models never sees it. The item is painted alone, with the
// options the view itself would use, into a transparent image with a margin round the cell:
// once plain and once current, selected and under the mouse (focus frames, hover fills). Any
// touched pixel in the margin is reported with the area it covers.
inline QString paintedOutsideCell(QAbstractItemView *view, const QModelIndex &index, int margin = 64) {
    // The view's own option set-up is protected; a pointer to it taken through a derived class
    // is the legal way to call it from outside.
    struct Options : QAbstractItemView {
        using QAbstractItemView::initViewItemOption;
    };
    const QRect cell = view->visualRect(index);
    if (cell.isEmpty())
        return QStringLiteral("row %1: empty cell %2x%3").arg(index.row()).arg(cell.width()).arg(cell.height());
    QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
    const QRect inside(margin, margin, cell.width(), cell.height());
    const QStyle::State states[] = {QStyle::State_None, QStyle::State_Selected | QStyle::State_MouseOver |
                                                            QStyle::State_HasFocus | QStyle::State_Active};
    for (const QStyle::State extra : states) {
        QStyleOptionViewItem option;
        (view->*(&Options::initViewItemOption))(&option);
        option.rect = cell;
        option.state |= extra;
        QImage image(cell.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.translate(margin - cell.left(), margin - cell.top());
            delegate->paint(&painter, option, index);
        }
        QRect outside;
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) == 0 || inside.contains(x, y)) continue;
                ++pixels;
                outside |= QRect(x, y, 1, 1);
            }
        }
        if (pixels > 0) {
            return QStringLiteral(
                       "row %1 column %2%3: %4 pixels painted outside its %5x%6 cell, over x %7..%8, y %9..%10 "
                       "of the cell")
                .arg(index.row())
                .arg(index.column())
                .arg(extra == QStyle::State_None ? QString() : QStringLiteral(" (selected)"))
                .arg(pixels)
                .arg(cell.width())
                .arg(cell.height())
                .arg(outside.left() - margin)
                .arg(outside.right() - margin)
                .arg(outside.top() - margin)
                .arg(outside.bottom() - margin);
        }
    }
    return {};
}

// paintedOutsideCell() for every item of the view's top level whose cell is at least partly on
// screen; one line per item that paints outside its cell.
inline QStringList paintedOutsideVisibleCells(QAbstractItemView *view) {
    QStringList faults;
    QAbstractItemModel *model = view->model();
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (!view->visualRect(index).intersects(shown)) continue;
            const QString fault = paintedOutsideCell(view, index);
            if (!fault.isEmpty()) faults << fault;
        }
    }
    return faults;
}

// Every control of root that a person can act on, is shown, and that a screen reader would read
// without a name: one line per control (role, object name, class, tooltip). The tree is walked the
// way an assistive technology walks it, through the accessible interfaces; an item view is one
// control (its rows are the model's texts). A button whose only words are a tooltip counts as
// unnamed: readers that take the tooltip read it as a description, not as the button's name.
inline QStringList unnamedControls(QWidget *root) {
    static const QSet<QAccessible::Role> interactive = {
        QAccessible::PushButton,  QAccessible::CheckBox,     QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::SpinBox,     QAccessible::Slider,      QAccessible::Dial,
        QAccessible::ScrollBar,   QAccessible::ButtonMenu,   QAccessible::ButtonDropDown,
        QAccessible::ButtonDropGrid, QAccessible::List,      QAccessible::Table,       QAccessible::Tree,
        QAccessible::PageTab,     QAccessible::Link};
    static const QSet<QAccessible::Role> views = {QAccessible::List, QAccessible::Table, QAccessible::Tree};
    QStringList faults;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *iface) {
        if (!iface || !iface->isValid()) return;
        const QAccessible::State state = iface->state();
        if (state.invisible) return;
        auto *widget = qobject_cast<QWidget *>(iface->object());
        if (widget && !widget->isVisible()) return;
        const QAccessible::Role role = iface->role();
        // Scroll bars come with every scrolling area and are named by the style, not by us.
        if (interactive.contains(role) && role != QAccessible::ScrollBar) {
            QString name = iface->text(QAccessible::Name).trimmed();
            if (widget && widget->accessibleName().isEmpty() && !widget->toolTip().isEmpty() &&
                name == widget->toolTip().trimmed()) {
                const auto *button = qobject_cast<QAbstractButton *>(widget);
                if (!button || button->text().trimmed().isEmpty()) name.clear();
            }
            if (name.isEmpty()) {
                faults << QStringLiteral("%1 \"%2\" (%3)%4")
                              .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role)),
                                   widget ? widget->objectName() : QString(),
                                   iface->object() ? QString::fromLatin1(iface->object()->metaObject()->className())
                                                   : QStringLiteral("?"),
                                   widget && !widget->toolTip().isEmpty()
                                       ? QStringLiteral(" tooltip \"%1\"").arg(widget->toolTip())
                                       : QString());
            }
        }
        if (views.contains(role)) return;
        for (int i = 0; i < iface->childCount(); ++i) walk(iface->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return faults;
}

// Location service and permissions as the test sets them; remembers every request.
class FakeLocation : public LocationServices {
public:
    bool serviceOn = true;
    std::map<Permission, PermissionStatus> statuses;  // missing means Denied
    std::vector<Permission> requested;
    std::optional<GeoPosition> position;  // what a reading gives
    int readings = 0;

    QCoro::Task<bool> isServiceEnabled() override { co_return serviceOn; }
    QCoro::Task<std::optional<GeoPosition>> currentPosition() override {
        ++readings;
        co_return position;
    }
    QCoro::Task<PermissionStatus> status(Permission p) override { co_return current(p); }
    QCoro::Task<PermissionStatus> request(Permission p) override {
        requested.push_back(p);
        co_return current(p);
    }
    void grantAll() {
        for (Permission p : {Permission::Location, Permission::LocationWhenInUse, Permission::LocationAlways})
            statuses[p] = PermissionStatus::Granted;
    }

private:
    PermissionStatus current(Permission p) const {
        const auto it = statuses.find(p);
        return it == statuses.end() ? PermissionStatus::Denied : it->second;
    }
};

inline FakeLocation &installFakeLocation() {
    auto fake = std::make_unique<FakeLocation>();
    FakeLocation &ref = *fake;
    platform().location = std::move(fake);
    return ref;
}

// Never hands anything to the system; records what it was asked to open.
class RecordingUrlOpener : public UrlOpener {
public:
    explicit RecordingUrlOpener(bool can) : can_(can) {}
    bool canLaunch(const QUrl &) override { return can_; }
    bool launch(const QUrl &url) override {
        launched.append(url);
        return accepts;
    }
    bool accepts = true;  // false: the system refuses to open what it is handed
    bool launchPage(const QUrl &url, const InAppPageOptions &options) override {
        offered.append(options);
        return launch(url);
    }
    QList<QUrl> launched;
    QList<InAppPageOptions> offered;  // one per launchPage call

private:
    bool can_;
};

inline RecordingUrlOpener &installUrlOpener(bool canLaunch) {
    auto opener = std::make_unique<RecordingUrlOpener>(canLaunch);
    RecordingUrlOpener &ref = *opener;
    platform().urlOpener = std::move(opener);
    return ref;
}

// A session as a previous run stores it: the demo's own tokens for this account.
inline void storeValidSession(testsupport::DemoServer &server, const QString &email) {
    server.signIn(email.toStdString());
}

// What a list model told its views, in order: "reset <rows>" after a reset, "insert <rows>"
// after rows were inserted (the row count after the change).
class ModelChanges {
public:
    explicit ModelChanges(QAbstractItemModel *model) {
        QObject::connect(model, &QAbstractItemModel::modelReset, &context_,
                         [this, model] { log_.append(QStringLiteral("reset %1").arg(model->rowCount())); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &context_,
                         [this, model] { log_.append(QStringLiteral("insert %1").arg(model->rowCount())); });
    }
    const QStringList &log() const { return log_; }

private:
    QObject context_;
    QStringList log_;
};

// Takes the model checks off the screen's models: they walk every row on each reset, which is
// right for correctness and too slow for lists of thousands of rows.
inline void removeModelTesters(QWidget *screen) {
    for (QAbstractItemModel *model : screen->findChildren<QAbstractItemModel *>())
        qDeleteAll(model->findChildren<QAbstractItemModelTester *>(Qt::FindDirectChildrenOnly));
}

// Collects the diagnostic lines written while it lives.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList &lines() {
        static QStringList l;
        return l;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &msg) { lines() << msg; }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace screentesting

// Waits (up to ten seconds, for network round trips) until the navigator's top screen has this
// object name.
#define QTRY_TOP_IS(appWindow, name) QTRY_COMPARE_WITH_TIMEOUT((appWindow).topName(), QString(name), 10000)

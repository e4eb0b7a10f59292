/*
 * Lets assistive tools read and press the items of a marked item view. exposeRowsThatOpen() marks
 * the view and installs a factory that answers accessibility requests for it with a
 * ViewAccessible. That object creates an ItemAccessible for a cell when first asked and keeps its
 * registered id, numbering the cells row by row; lookups by point, by cell and by selection all
 * end in child(). A press on an item is sent to the view as a Return key, so it takes the same
 * path as the keyboard. The stored items are dropped when the model or the item count changes.
 */
#include "GlobalWidgets/rowAccess.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>
#include <QWindow>

namespace {

// Name of the dynamic property that exposeRowsThatOpen() sets and factory() checks.
const char kMarked[] = "fieldoraRowsOpen";

// One item of the view: its text, where it is, and "press".
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(QAbstractItemView *view, int row, int column) : view_(view), row_(row), column_(column) {}

    QModelIndex index() const {
        // The view may be destroyed or lose its model while a reader still holds this item; an
        // invalid index then makes isValid() false.
        if (!view_ || !view_->model()) return {};
        return view_->model()->index(row_, column_, view_->rootIndex());
    }

    bool isValid() const override { return index().isValid(); }
    // Items are not QObjects, which is why child() has to register them with QAccessible by hand.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const QModelIndex i = index();
        if (!i.isValid()) return {};
        if (t == QAccessible::Description) return i.data(Qt::AccessibleDescriptionRole).toString();
        if (t != QAccessible::Name) return {};
        // The first role with visible text gives the name: a cell whose display text is only
        // spaces but whose tooltip is "Open" is read as "Open".
        for (int role : {int(Qt::AccessibleTextRole), int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
            const QString s = i.data(role).toString();
            if (!s.trimmed().isEmpty()) return s;
        }
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override {
        if (!view_) return {};
        // visualRect() is in viewport coordinates, so the viewport does the mapping; mapping from
        // the view itself would be off by the headers and frame.
        const QRect r = view_->visualRect(index());
        return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        // Must agree with the role chosen in ViewAccessible's constructor: cells inside a table,
        // list items inside a list.
        return qobject_cast<QTableView *>(view_.data()) ? QAccessible::Cell : QAccessible::ListItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!view_) {
            s.invalid = true;
            return s;
        }
        const QModelIndex i = index();
        s.focusable = true;
        s.selectable = true;
        if (view_->selectionModel() && view_->selectionModel()->isSelected(i)) s.selected = true;
        if (view_->currentIndex() == i && view_->hasFocus()) s.focused = true;
        // An item scrolled out of sight still exists for the reader and is only flagged as
        // offscreen.
        if (!view_->visualRect(i).intersects(view_->viewport()->rect())) s.offscreen = true;
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        // The caller gets a bare void pointer, so the cast to the exact base matters: with two
        // base classes, that base's address can differ from this.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &action) const override {
        return action == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }
    // What Enter on this item does: the item becomes the current one and the view gets the key.
    void doAction(const QString &action) override {
        if (action != pressAction() || !view_) return;
        const QModelIndex i = index();
        if (!i.isValid()) return;
        // Focus and current item are set before the key is sent, because the view acts on its
        // current item.
        view_->setFocus(Qt::OtherFocusReason);
        view_->setCurrentIndex(i);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack.
        QCoreApplication::sendEvent(view_, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(view_, &release);
    }

private:
    // Becomes null when the view is destroyed, which the methods above test for.
    QPointer<QAbstractItemView> view_;
    int row_;
    int column_;
};

// The view: a list or table whose children are its items, row by row.
class ViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ViewAccessible(QAbstractItemView *view)
        : QAccessibleWidget(view, qobject_cast<QTableView *>(view) ? QAccessible::Table : QAccessible::List) {}
    // Item interfaces are registered with QAccessible and would outlive this object if they were
    // not deleted here.
    ~ViewAccessible() override { forget(); }

    QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(object()); }

    // Never below 1, because child() divides by it. columnCount() reports 0 when there is no
    // model.
    int columns() const { return view()->model() ? std::max(1, view()->model()->columnCount(view()->rootIndex())) : 1; }
    int childCount() const override {
        const QAbstractItemModel *m = view()->model();
        return m ? m->rowCount(view()->rootIndex()) * columns() : 0;
    }
    // Child numbers run along the rows: with 3 columns, child 7 is row 7 / 3 = 2, column 7 % 3 =
    // 1. The same number gives the same interface until forget() runs. The method is const in Qt's
    // interface, so the cache is changed through a const_cast.
    QAccessibleInterface *child(int i) const override {
        if (i < 0 || i >= childCount()) return nullptr;
        auto *self = const_cast<ViewAccessible *>(this);
        // Numbers stored for another model or item count may point to other cells: child 7 is row
        // 2, column 1 with 3 columns, but row 1, column 3 with 4.
        if (self->model_ != view()->model() || self->rows_ != childCount()) self->forget();
        self->model_ = view()->model();
        self->rows_ = childCount();
        if (const auto it = ids_.constFind(i); it != ids_.constEnd()) return QAccessible::accessibleInterface(*it);
        auto *item = new ItemAccessible(view(), i / columns(), i % columns());
        // Registering hands the item to QAccessible's cache, so it must be released by id through
        // deleteAccessibleInterface() and not with delete.
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(item);
        self->ids_.insert(i, id);
        return item;
    }
    // Searches only the items child() has already handed out; others give -1.
    int indexOfChild(const QAccessibleInterface *child) const override {
        for (auto it = ids_.constBegin(); it != ids_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex i = view()->indexAt(at);
        if (!i.isValid()) return nullptr;
        // The reverse of the division in child(): row 2, column 1 of 3 columns is 2 * 3 + 1 = 7.
        return child(i.row() * columns() + i.column());
    }

    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The table's side: readers that walk rows and columns find the same items.
    QAccessibleInterface *cellAt(int row, int column) const override {
        // The column check matters here: with 3 columns, column 3 of row 0 would otherwise come
        // out as child 3, the first cell of row 1.
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
        return child(row * columns() + column);
    }
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QString columnDescription(int column) const override {
        const QAbstractItemModel *m = view()->model();
        return m ? m->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return view()->model() ? columns() : 0; }
    int rowCount() const override {
        const QAbstractItemModel *m = view()->model();
        return m ? m->rowCount(view()->rootIndex()) : 0;
    }
    int selectedCellCount() const override { return int(selectedIndexes().size()); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface *> selectedCells() const override {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &i : selectedIndexes()) cells << cellAt(i.row(), i.column());
        return cells;
    }
    QList<int> selectedColumns() const override { return {}; }
    // Each row is listed once, however many of its cells are selected: cells (2,0), (2,1) and
    // (4,0) give rows 2 and 4.
    QList<int> selectedRows() const override {
        QList<int> rows;
        for (const QModelIndex &i : selectedIndexes())
            if (!rows.contains(i.row())) rows << i.row();
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    bool selectRow(int row) override {
        if (row < 0 || row >= rowCount()) return false;
        // Goes through the current index, so the view's own selection mode decides what becomes
        // selected.
        view()->setCurrentIndex(view()->model()->index(row, 0, view()->rootIndex()));
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override { forget(); }

private:
    QModelIndexList selectedIndexes() const {
        return view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
    }
    // Deletes the item interfaces, so pointers obtained from child() earlier must not be used
    // afterwards.
    void forget() {
        for (const QAccessible::Id id : std::as_const(ids_)) QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
    }
    QHash<int, QAccessible::Id> ids_;
    QPointer<QAbstractItemModel> model_;
    // The childCount() seen by the last child() call, so rows times columns rather than rows
    // alone; -1 matches no real count.
    int rows_ = -1;
};

// Returning null for unmarked objects lets Qt go on to its other factories, so other views keep
// their usual interface.
QAccessibleInterface *factory(const QString &, QObject *object) {
    auto *view = qobject_cast<QAbstractItemView *>(object);
    if (!view || !view->property(kMarked).toBool()) return nullptr;
    return new ViewAccessible(view);
}

}  // namespace

namespace rowAccess {

void exposeRowsThatOpen(QAbstractItemView *view) {
    // The static initialiser runs once per process, so marking many views installs the factory a
    // single time.
    static const bool installed = (QAccessible::installFactory(factory), true);
    Q_UNUSED(installed);
    // Must come before the query below: if no interface exists yet, that query calls factory(),
    // which answers only for marked views.
    view->setProperty(kMarked, true);
    // An interface made for the view before the marking (setting its model announces the
    // change) is the toolkit's own: it goes, and the next request gets ours.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(view);
        made && !dynamic_cast<ViewAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace rowAccess

/*
 * Builds and drives the catalogue screens: one shows articles as a filterable list or as category
 * tiles, the other shows the picture tiles of a single category. Loads are coroutines that take a
 * generation number, and an answer is used only while its screen lives and no newer request of its
 * kind has started. Quantities sit in the products held by the models; a plus or minus changes the
 * product first and then passes it to the cart shared through the context. The list screen redraws
 * when the cart signals a change, the tile screen redraws itself. Delegates and key filters only
 * report rows, which the screens turn back into products.
 */
#include "Screens/3_Clients/Artico/catalogueScreens.h"
#include "GlobalWidgets/rowAccess.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/pages.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "Models/anagraModel.h"
#include "Models/errors.h"
#include "Models/orderModel.h"
#include "Models/values.h"
#include "Platform/imageCache.h"
#include "Screens/3_Clients/Artico/ProductDetail.h"
#include "Screens/3_Clients/Artico/ProductDetailWindows.h"
#include "Screens/3_Clients/Artico/catalogueModels.h"
#include "Screens/3_Clients/ClientNavDrawer.h"
#include "Screens/3_Clients/Order/ProcessBillWindows.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// --- shared rules ---------------------------------------------------------------------------

void applyCartQuantities(const ProductList &products, const Order &cart) {
    // Indexing the cart by article code first means one pass over the cart and one over the
    // products, not a search of the cart for each product. If two lines share a code, the later
    // one wins.
    QHash<QString, std::int64_t> inCart;
    for (const ProductPtr &line : *cart.productList) inCart.insert(line->codart, line->quantita);
    for (const ProductPtr &p : products) {
        // A product without a cart line keeps the quantity it has. With A:3 in the cart and
        // products A at 0 and B at 2, the result is A at 3 and B still at 2.
        if (const auto it = inCart.constFind(p->codart); it != inCart.constEnd()) p->quantita = *it;
    }
}

// The product is changed before the cart is called, because the cart is given the product itself
// and no separate number: from 2, it receives a product that already says 3.
void increaseQuantity(const ProductPtr &product, Order &cart) {
    product->quantita += 1;
    cart.addProductQuantity(product);
}

// Quantities stop at 0, and at 0 the cart isn't called at all. Going from 1 to 0 still calls it,
// with a product whose quantity is 0.
void decreaseQuantity(const ProductPtr &product, Order &cart) {
    if (product->quantita <= 0) return;
    product->quantita -= 1;
    cart.addProductQuantity(product);
}

namespace {

QListView *makeList(QWidget *parent) {
    auto *list = new QListView(parent);
    // Lets the view measure one item and use that size for the rest, which keeps very long lists
    // quick to lay out. It holds only while the delegate gives the same size for every row.
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Double clicks and keys have other meanings in these views, so none of them may start an item
    // editor.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// "+" and "-" keys change the selected row's quantity and Enter opens its detail, so the list
// works without a mouse: the row's buttons are painted, not widgets the focus could reach.
class QuantityKeys : public QObject {
public:
    // The filter is a child of the view it watches: the view deletes it, callers needn't keep the
    // pointer, and view_ stays valid as long as the filter exists.
    QuantityKeys(QListView *view, std::function<void(int, int)> change, std::function<void(int)> open)
        : QObject(view), view_(view), change_(std::move(change)), open_(std::move(open)) {
        view->installEventFilter(this);
    }
    // Sees the view's key presses before the view does. Returning true keeps a handled key from
    // it, so Enter doesn't also activate the row and "+" doesn't start a search by typing; other
    // keys, such as the arrows, go on to the view.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QModelIndex current = view_->currentIndex();
        // With no current row there is nothing to change or open, so the key is left to the view.
        if (!current.isValid()) return false;
        if (key == Qt::Key_Plus)
            change_(current.row(), +1);
        else if (key == Qt::Key_Minus)
            change_(current.row(), -1);
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            open_(current.row());
        else
            return false;
        return true;
    }

private:
    QListView *view_;
    std::function<void(int, int)> change_;
    std::function<void(int)> open_;
};

// Keeps a picture grid's cells fitted to its width: cellFor gets the width there is room for and
// gives the cell of one tile. The room of the vertical scroll bar is always left free, as the
// view's own layout does, so the columns stay when a long grid comes to need the bar.
class GridCells : public QObject {
public:
    // Owned by the grid, like the key filter above. The cellFor callback may capture the screen,
    // so the grid must not outlive the screen it sits in.
    GridCells(QListView *grid, std::function<QSize(int room)> cellFor)
        : QObject(grid), grid_(grid), cellFor_(std::move(cellFor)) {
        grid->installEventFilter(this);
    }
    // Only watches: it returns false so the view still handles the event. At a resize the widget
    // already has its new geometry, so fit() measures the new width.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) fit();
        return false;
    }

private:
    void fit() {
        const int bar = grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar());
        // With contents 1000 wide and a bar of 16, cellFor gets 984. A view narrower than its bar
        // gives 0, never a negative room.
        const QSize cell = cellFor_(std::max(0, grid_->contentsRect().width() - bar));
        // Setting a grid size makes the view lay out its items again, so an unchanged cell is
        // skipped.
        if (cell != grid_->gridSize()) grid_->setGridSize(cell);
    }
    QListView *grid_;
    std::function<QSize(int)> cellFor_;
};

}  // namespace

// --- list screens ---------------------------------------------------------------------------

AllArticoScreen::AllArticoScreen(const AppContext &context, QWidget *parent)
    : AllArticoScreen(Source::All, context, parent) {}

// Builds both the full and the recurring catalogue; the source decides the object name, the view
// switch, the width of the name column and, later, which products are fetched. Nothing is loaded
// here: that waits for the first show.
AllArticoScreen::AllArticoScreen(Source source, const AppContext &context, QWidget *parent)
    : AppScreen(parent), source_(source), context_(context) {
    setObjectName(source == Source::All ? QStringLiteral("AllArticoScreen") : QStringLiteral("ArticoScreen"));
    model_ = new ProductListModel(this);
    categories_ = new CategoryGridModel(this);

    // Title bar: the search field in list mode; view switch (full catalogue only) and refresh.
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Ricerca"));
    search_->setAccessibleName(search_->placeholderText());
    search_->setClearButtonEnabled(true);
    search_->addAction(searchIcon(greyLogo), QLineEdit::LeadingPosition);
    nameFieldButtons(search_);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: white; border-radius: 10px; padding: 6px 10px; %1 }")
                               .arg(txtBlack17.css()));
    search_->setMaximumWidth(480);
    QList<QWidget *> actions;
    if (source_ == Source::All) {
        auto *sw = appbarButton(gridIcon(), QStringLiteral("Cambia vista"), QStringLiteral("switchView"));
        connect(sw, &QToolButton::clicked, this, &AllArticoScreen::switchView);
        actions << sw;
    }
    auto *refresh = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    connect(refresh, &QToolButton::clicked, this, &AllArticoScreen::reload);
    actions << refresh;
    // The list screens carry the customer drawer; Alt+Left goes back.
    new ClientNavDrawer(this, context_);
    setTitle(QString(), actions);
    if (auto *title = appbar()->titleWidget()) {
        // The holder takes over the title's whole space, while the stretch after the field keeps
        // it at the left when there is more room than its maximum width of 480.
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(search_);
        row->addStretch();
        // The layout hands back the old item, which is ours to free.
        delete appbar()->layout()->replaceWidget(title, holder);
        // Replacing a widget in a layout takes it out of the layout but doesn't delete it, so the
        // old title has to be removed separately from its layout item.
        title->deleteLater();
    }
    connect(search_, &QLineEdit::textChanged, this, &AllArticoScreen::setFilter);

    // Header row.
    header_ = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(16, 8, 16, 4);
    // The row delegate gets this same share, and both must use one value for the header to stand
    // over its columns. The stretches add up to 100: 50 + 20 + 30 for the full catalogue, 55 + 20
    // + 25 for the recurring one.
    const double nameShare = source_ == Source::All ? 0.50 : 0.55;
    auto *hName = styledLabel(QStringLiteral("Descrizione"), txtGrey18Bold, header_);
    auto *hPrice = styledLabel(QStringLiteral("Prezzo €"), txtGrey18Bold, header_);
    hPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerRow->addWidget(hName, int(nameShare * 100));
    headerRow->addWidget(hPrice, 20);
    headerRow->addStretch(int((0.80 - nameShare) * 100));
    body()->addWidget(header_);

    // One stack holds the pages of both modes: list, tiles, and a message and a loader for each.
    // showState() decides which one is seen.
    pages_ = new QStackedWidget(this);
    list_ = makeList(pages_);
    list_->setObjectName(QStringLiteral("products"));
    rowAccess::exposeRowsThatOpen(list_);
    list_->setAccessibleName(QStringLiteral("Articoli"));
    list_->setModel(model_);
    auto *rows = new ProductRowDelegate(nameShare, list_);
    list_->setItemDelegate(rows);
    categoryGrid_ = makeList(pages_);
    rowAccess::exposeRowsThatOpen(categoryGrid_);
    categoryGrid_->setObjectName(QStringLiteral("categories"));
    categoryGrid_->setAccessibleName(QStringLiteral("Categorie"));
    categoryGrid_->setViewMode(QListView::IconMode);
    categoryGrid_->setResizeMode(QListView::Adjust);
    // Tiles stay where the layout puts them; icon mode would otherwise let the user drag them
    // about.
    categoryGrid_->setMovement(QListView::Static);
    categoryGrid_->setSpacing(0);
    categoryGrid_->setModel(categories_);
    categoryGrid_->setItemDelegate(new CategoryTileDelegate(categoryGrid_));
    // Square tiles, five to a row on a screen wider than 640, else three.
    new GridCells(categoryGrid_, [this](int room) {
        // The limit is tested on the screen's width, but the division uses the grid's room: a room
        // of 984 on a screen 1000 wide gives 984 / 5 = 196. A screen exactly 640 wide still gets
        // three. The minimum of 1 matters because an empty grid size would switch the view's grid
        // layout off.
        const int side = std::max(1, room / (width() > 640 ? 5 : 3));
        return QSize(side, side);
    });
    message_ = styledLabel(QString(), TEXTSTYLE_FORM_FIELD, pages_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    pages_->addWidget(list_);
    pages_->addWidget(categoryGrid_);
    // Categories have their own message, so an error in one mode doesn't show up in the other.
    categoryMessage_ = styledLabel(QString(), TEXTSTYLE_FORM_FIELD, pages_);
    categoryMessage_->setObjectName(QStringLiteral("categoryMessage"));
    categoryMessage_->setAlignment(Qt::AlignCenter);
    pages_->addWidget(message_);
    pages_->addWidget(categoryMessage_);
    loader_ = inlineLoader(QStringLiteral("caricamento..."), pages_);
    pages_->addWidget(loader_);
    categoryLoader_ = inlineLoader(QStringLiteral("Caricamento..."), pages_);
    categoryLoader_->setObjectName(QStringLiteral("categoryLoader"));
    pages_->addWidget(categoryLoader_);
    body()->addWidget(pages_, 1);

    // Footer: provisional total, clear cart, proceed.
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("#footer { background: #F3F3F3; border-top: 1px solid #E2E2E2; }"));
    footer->setFixedHeight(128);
    auto *footRow = new QHBoxLayout(footer);
    footRow->setContentsMargins(24, 12, 24, 12);
    auto *totals = new QVBoxLayout;
    totals->addWidget(styledLabel(QStringLiteral("Totale Provvisorio:"), txtGrey18Bold, footer));
    total_ = styledLabel(QString(), txtBlack26, footer);
    total_->setObjectName(QStringLiteral("total"));
    totals->addWidget(total_);
    footRow->addLayout(totals);
    footRow->addStretch();
    auto *clear = redButton(QStringLiteral("Svuota"), footer);
    clear->setObjectName(QStringLiteral("clearCart"));
    clear->setToolTip(QStringLiteral("Svuota il carrello"));
    clear->setMinimumSize(140, 48);
    proceed_ = greyButton(QStringLiteral("Procedi"), footer);
    proceed_->setObjectName(QStringLiteral("Procedi"));
    proceed_->setMinimumSize(200, 48);
    proceed_->setStyleSheet(proceed_->styleSheet() + QStringLiteral("QPushButton:disabled { background: #CFCFCF; }"));
    footRow->addWidget(clear);
    footRow->addSpacing(16);
    footRow->addWidget(proceed_);
    body()->addWidget(footer);

    // The screen follows the cart: quantities and the footer redraw on every change.
    connect(context_.cart.get(), &Order::changed, this, [this] {
        // The order counts: the cart's quantities are first copied into the products the model
        // holds, and only then are the rows repainted from those products.
        applyCartQuantities(model_->products(), *context_.cart);
        model_->refreshQuantities();
        refreshFooter();
    });
    // The returned task is dropped on purpose: the coroutine goes on by itself while the dialog is
    // open.
    connect(clear, &QPushButton::clicked, this, [this] { askClearCart(); });
    connect(proceed_, &QPushButton::clicked, this, &AllArticoScreen::proceed);

    // Shared by the painted buttons and the keys. It accepts the null product of a row that has
    // none, and it doesn't repaint, since redrawing is tied to the cart's changed signal.
    auto change = [this](const ProductPtr &p, int delta) {
        if (!p) return;
        if (delta > 0)
            increaseQuantity(p, *context_.cart);
        else
            decreaseQuantity(p, *context_.cart);
    };
    connect(rows, &ProductRowDelegate::plusClicked, this,
            [this, change](const QModelIndex &i) { change(model_->productAt(i.row()), +1); });
    connect(rows, &ProductRowDelegate::minusClicked, this,
            [this, change](const QModelIndex &i) { change(model_->productAt(i.row()), -1); });
    connect(rows, &ProductRowDelegate::nameLongPressed, this, [this](const QModelIndex &i) {
        if (ProductPtr p = model_->productAt(i.row())) emit openDetail(p);
    });
    new QuantityKeys(
        list_, [this, change](int row, int delta) { change(model_->productAt(row), delta); },
        [this](int row) {
            if (ProductPtr p = model_->productAt(row)) emit openDetail(p);
        });
    connect(this, &AllArticoScreen::openDetail, this, [this](const ProductPtr &p) {
        // Without a navigator the signal is still emitted, but no page opens.
        if (Navigator *nav = Navigator::of(this)) nav->open(new ProductDetailWindows(context_, p), createRouteBTT());
    });
    // A click and a keyboard activation both open a category. Where the platform activates items
    // on a single click, both signals come from one click, and openCategory() ignores the second.
    connect(categoryGrid_, &QListView::clicked, this, [this](const QModelIndex &i) {
        if (i.row() >= 0 && i.row() < categories_->categories().size())
            openCategory(categories_->categories()[i.row()]);
    });
    connect(categoryGrid_, &QListView::activated, this, [this](const QModelIndex &i) {
        if (i.row() >= 0 && i.row() < categories_->categories().size())
            openCategory(categories_->categories()[i.row()]);
    });
    setFocusProxy(search_);
    // "Procedi" continues to the summary of the shared cart.
    connect(this, &AllArticoScreen::proceed, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->open(new ProcessBillWindows(context_, context_.cart), createRouteBTT());
    });
}

// A screen can be shown many times, but only the first show loads. The footer is read again each
// time, because the cart may have changed without a signal while the screen was hidden.
void AllArticoScreen::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    if (!started_) {
        started_ = true;
        reload();
    }
    refreshFooter();
}

void AllArticoScreen::setFilter(const QString &text) {
    model_->setFilter(text);
    // The filtered rows are a different set, so the old scroll position would point at unrelated
    // articles.
    list_->scrollToTop();
}

void AllArticoScreen::switchView() {
    if (source_ != Source::All) return;
    categoryMode_ = !categoryMode_;
    if (categoryMode_) {
        // Clearing the field emits textChanged only if it held text; the direct call below resets
        // the model's filter in either case.
        search_->clear();
        model_->setFilter(QString());
    }
    search_->setVisible(!categoryMode_);
    header_->setVisible(!categoryMode_);
    // Each switch asks for fresh data. A product answer still on its way when the tiles come up is
    // stored all the same, and showState() keeps it off the screen until the user switches back.
    reload();
}

// The load runs up to its first wait before it returns here, so showState() then picks the page
// for whatever is known by now. Refreshing a product list that has already arrived leaves it in
// view until the new answer comes.
void AllArticoScreen::reload() {
    if (categoryMode_)
        loadCategories();
    else
        loadProducts();
    showState();
}

QWidget *AllArticoScreen::currentPage() const { return pages_->currentWidget(); }

// Chooses the page from the mode, the arrival flags and the message text. A message that isn't
// empty takes precedence over the list or the tiles, so the texts must be set or cleared before
// this is called.
void AllArticoScreen::showState() {
    if (categoryMode_) {
        if (!categoriesArrived_)
            pages_->setCurrentWidget(categoryLoader_);
        else if (!categoryMessage_->text().isEmpty())
            pages_->setCurrentWidget(categoryMessage_);
        else
            pages_->setCurrentWidget(categoryGrid_);
        return;
    }
    // Early rows count as a list, so the loader gives way before the full answer is in.
    if (!productsArrived_ && !showingFirstRows_) {
        pages_->setCurrentWidget(loader_);
    } else if (!message_->text().isEmpty()) {
        pages_->setCurrentWidget(message_);
    } else {
        pages_->setCurrentWidget(list_);
    }
}

void AllArticoScreen::showFirstProducts(int generation, ProductList rows) {
    // Early rows fill in only while no answer has ever arrived. During a refresh they are ignored,
    // because a partial list would replace the full one on screen.
    if (generation != generation_ || productsArrived_) return;
    applyCartQuantities(rows, *context_.cart);
    model_->setProducts(std::move(rows));
    showingFirstRows_ = true;
    message_->clear();
    showState();
}

QCoro::Task<void> AllArticoScreen::loadProducts() {
    // The screen may be deleted while the request is waiting. The pointer then turns null, and no
    // member may be touched after the wait until it has been checked; the catch block therefore
    // uses only locals.
    QPointer<AllArticoScreen> self(this);
    // Two quick refreshes take numbers 1 and 2. When answer 1 comes it finds 2 in generation_ and
    // is dropped, whichever of the two arrives first.
    const int generation = ++generation_;
    showingFirstRows_ = false;
    ProductList products;
    QString error;
    productModel::FirstProducts first;
    first.guard = this;
    // The callback carries its request's number, so early rows of an older request are turned away
    // like its final answer.
    first.show = [this, generation](ProductList rows) { showFirstProducts(generation, std::move(rows)); };
    try {
        if (source_ == Source::All)
            products = co_await productModel::fetchProducts(first);
        else
            products = co_await productModel::fetchRecurringProducts(first);
    } catch (const std::exception &e) {
        logError(e);
        error = QStringLiteral("errore");
    }
    // The newest request wins; answers of older ones are dropped.
    if (!self || generation != generation_) co_return;
    // Set after a failure too, since the loader must give way to the error message.
    productsArrived_ = true;
    // Rows shown ahead of an answer that then failed were never a list: they go.
    if (showingFirstRows_ && !error.isEmpty()) model_->setProducts({});
    showingFirstRows_ = false;
    if (error.isEmpty()) {
        applyCartQuantities(products, *context_.cart);
        model_->setProducts(std::move(products));
        // Asked of the model because the local list has been moved into it. Only the recurring
        // catalogue explains an empty result; an empty full catalogue shows an empty list.
        const bool empty = model_->products().isEmpty();
        message_->setText(empty && source_ == Source::Recurring ? QStringLiteral("Non sono presenti prodotti")
                                                                : QString());
    } else {
        // A full list from an earlier load stays in the model, hidden behind the message, until a
        // later load succeeds.
        message_->setText(error);
    }
    showState();
    // Emitted after success and failure alike, once the page is chosen, but not for an answer that
    // was dropped.
    emit loaded();
}

QCoro::Task<void> AllArticoScreen::loadCategories() {
    QPointer<AllArticoScreen> self(this);
    // Counted apart from the product requests, so a load of one kind doesn't cancel a load of the
    // other.
    const int generation = ++categoryGeneration_;
    // Every drawing of the category body asks again and shows its loader meanwhile.
    categoriesArrived_ = false;
    showState();
    QList<Category> list;
    bool failed = false;
    try {
        list = co_await categoryModel::fetchCategories();
    } catch (const std::exception &e) {
        logError(e);
        failed = true;
    }
    // An answer that comes after the user has gone back to the list is dropped as well; the next
    // switch to the tiles asks again.
    if (!self || generation != categoryGeneration_ || !categoryMode_) co_return;
    categoriesArrived_ = true;
    if (failed) {
        categoryMessage_->setText(QStringLiteral("errore"));
    } else {
        categoryMessage_->clear();
        categories_->setCategories(std::move(list));
    }
    showState();
    emit loaded();
}

void AllArticoScreen::refreshFooter() {
    total_->setText(values::euroCurrency(context_.cart->total));
    // An empty cart can't be taken to the summary.
    proceed_->setEnabled(context_.cart->lineCount() > 0);
}

void AllArticoScreen::openCategory(const Category &category) {
    Navigator *nav = Navigator::of(this);
    // The second click of a double click also activates the tile, while the first one's screen
    // may still be sliding in.
    if (!nav || categoryOpen_) return;
    // Stays set until the push below has completed, so at most one category screen is opened at a
    // time from here.
    categoryOpen_ = true;
    QPointer<AllArticoScreen> self(this);
    // The lambda captures nothing and takes everything as parameters by value. Parameters are kept
    // in the coroutine's frame, whereas captures would vanish with the lambda when openCategory()
    // returns. The category is copied for the same reason: the reference points into the model's
    // list, which a reload replaces.
    auto wait = [](QPointer<AllArticoScreen> screen, Navigator *n, AppContext context,
                   Category c) -> QCoro::Task<void> {
        auto *grid = new ProductBuyList(context, std::move(c));
        co_await n->push(grid, createRouteBTT());
        if (!screen) co_return;
        screen->categoryOpen_ = false;
        screen->reload();
    };
    wait(self, nav, context_, category);
}

QCoro::Task<void> AllArticoScreen::askClearCart() {
    QPointer<AllArticoScreen> self(this);
    auto *dialog = new Overlay(this, false);
    dialog->setObjectName(QStringLiteral("ClearCartDialog"));
    dialog->cardLayout()->addWidget(
        styledLabel(QStringLiteral("Attenzione"), TextStyle{blackText, 17, 700}, dialog->card()));
    dialog->cardLayout()->addWidget(styledLabel(QStringLiteral("Vuoi cancellare tutti i prodotti dal carrello?"),
                                                TextStyle{blackText, 18, 400}, dialog->card()));
    auto *row = new QHBoxLayout;
    auto *close = textButton(QStringLiteral("Chiudi"), BTN_TEXT_RED_STYLE, dialog->card());
    auto *confirm = greyButton(QStringLiteral("Conferma"), dialog->card());
    row->addStretch();
    row->addWidget(close);
    row->addWidget(confirm);
    dialog->cardLayout()->addLayout(row);
    // The dialog's handler keeps its own share of the cart and so doesn't need the screen to reach
    // it.
    const OrderPtr cart = context_.cart;
    connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(); });
    connect(confirm, &QPushButton::clicked, dialog, [dialog, cart] {
        // Emptied without notifying: the quantities shown stay as they were.
        cart->productList = std::make_shared<ProductList>();
        // The total is stored apart from the lines, so it has to be zeroed along with them. The
        // lines were swapped for a new list instead of being cleared, which leaves the old list
        // intact for anyone still holding it.
        cart->total = 0;
        dialog->finish(true);
    });
    co_await dialog->exec();
    // Nothing announced the emptied cart, so the footer is brought up to date by hand. This runs
    // whichever way the dialog closed; if nothing was cleared it writes the same values again.
    if (self) refreshFooter();
}

ArticoScreen::ArticoScreen(const AppContext &context, QWidget *parent)
    : AllArticoScreen(Source::Recurring, context, parent) {}

// --- category grid --------------------------------------------------------------------------

ProductBuyList::ProductBuyList(const AppContext &context, Category category, QWidget *parent)
    : AppScreen(parent), context_(context), category_(std::move(category)) {
    setObjectName(QStringLiteral("ProductBuyList"));
    auto *refresh = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    connect(refresh, &QToolButton::clicked, this, &ProductBuyList::reload);
    setTitle(category_.name, {refresh});
    model_ = new ProductGridModel(this);
    auto *pages = new QStackedWidget(this);
    grid_ = makeList(pages);
    rowAccess::exposeRowsThatOpen(grid_);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setAccessibleName(QStringLiteral("Articoli"));
    grid_->setViewMode(QListView::IconMode);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setMovement(QListView::Static);
    grid_->setModel(model_);
    auto *tiles = new ProductTileDelegate(grid_);
    grid_->setItemDelegate(tiles);
    // A category of thousands scrolled through fetches only the pictures of the rows it stops at.
    new PicturesInSight(grid_, [](const QModelIndex &index) {
        // The role carries the product as an untyped pointer, so the cast must name exactly the
        // type the model put in. The pointer is used only within this call and owns nothing.
        const auto *product = static_cast<Product *>(index.data(ProductListModel::ProductRole).value<void *>());
        return product ? QUrl(product->pictureUrlIpad()) : QUrl();
    });
    // Four tiles 260 high to a row on a screen at least 640 wide, else two 210 high.
    new GridCells(grid_, [this](int room) {
        // A screen 1000 wide with a room of 984 gets cells of 246 by 270; one 500 wide with a room
        // of 484 gets 242 by 220. A width of exactly 640 already counts as wide here, unlike in
        // the category grid.
        const bool wide = width() >= 640;
        return QSize(std::max(1, room / (wide ? 4 : 2)), (wide ? 260 : 210) + kGridTileGap);
    });
    message_ = styledLabel(QString(), TEXTSTYLE_FORM_FIELD, pages);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    loader_ = inlineLoader(QStringLiteral("Caricamento..."), pages);
    pages->addWidget(grid_);
    pages->addWidget(message_);
    pages->addWidget(loader_);
    pages->setCurrentWidget(loader_);
    body()->addWidget(pages, 1);
    // A delegate isn't a widget and can't repaint itself; the tiles are drawn on the view's
    // viewport, so that is what gets updated.
    connect(tiles, &ProductTileDelegate::repaintNeeded, grid_->viewport(), qOverload<>(&QWidget::update));
    auto change = [this](const QModelIndex &i, int delta) {
        ProductPtr p = model_->productAt(i.row());
        if (!p) return;
        if (delta > 0)
            increaseQuantity(p, *context_.cart);
        else
            decreaseQuantity(p, *context_.cart);
        // This screen doesn't listen to the cart's changed signal, so the new quantity appears
        // only because the repaint is asked for here.
        model_->refreshQuantities();
    };
    connect(tiles, &ProductTileDelegate::plusClicked, this, [change](const QModelIndex &i) { change(i, +1); });
    connect(tiles, &ProductTileDelegate::minusClicked, this, [change](const QModelIndex &i) { change(i, -1); });
    auto open = [this](const QModelIndex &i) {
        if (ProductPtr p = model_->productAt(i.row())) emit openDetail(p);
    };
    connect(tiles, &ProductTileDelegate::pictureClicked, this, open);
    connect(tiles, &ProductTileDelegate::tileDoubleClicked, this, open);
    new QuantityKeys(
        grid_, [change, this](int row, int delta) { change(model_->index(row), delta); },
        [open, this](int row) { open(model_->index(row)); });
    connect(this, &ProductBuyList::openDetail, this, [this](const ProductPtr &p) {
        if (Navigator *nav = Navigator::of(this)) nav->open(new ProductDetail(context_, p), createRouteBTT());
    });
    connect(this, &ProductBuyList::loaded, this, [this, pages] {
        // The loader is left through this signal and isn't set again later, so a refresh keeps the
        // old tiles in view while it waits. The cast gives both branches the same pointer type.
        pages->setCurrentWidget(message_->text().isEmpty() ? static_cast<QWidget *>(grid_) : message_);
    });
}

void ProductBuyList::showEvent(QShowEvent *event) {
    AppScreen::showEvent(event);
    // Coming back to this screen doesn't load again; after the first show only the refresh button
    // does.
    if (!started_) {
        started_ = true;
        reload();
    }
}

void ProductBuyList::reload() { load(); }

QCoro::Task<void> ProductBuyList::load() {
    QPointer<ProductBuyList> self(this);
    const int generation = ++generation_;
    // A copy in the coroutine's frame, so the request's argument stays valid even if the screen is
    // deleted during the wait.
    const Category category = category_;
    ProductList products;
    bool failed = false;
    try {
        products = co_await productModel::fetchProductsByCategory(category);
    } catch (const std::exception &e) {
        logError(e);
        failed = true;
    }
    // As in the list screen, members may be used only past this test, and an answer overtaken by a
    // newer request is dropped without emitting loaded.
    if (!self || generation != generation_) co_return;
    arrived_ = true;
    message_->setText(failed ? QStringLiteral("errore") : QString());
    // After a failure the model keeps the tiles of the last good load, behind the message.
    // Otherwise the cart's quantities go in before the model gets the products, so the first
    // painting already shows them.
    if (!failed) {
        applyCartQuantities(products, *context_.cart);
        model_->setProducts(std::move(products));
    }
    emit loaded();
}

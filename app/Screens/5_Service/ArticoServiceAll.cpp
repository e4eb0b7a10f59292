/*
 * Edits a call's articles for one kind of work. The constructor builds the page and starts load(),
 * which fetches the offered articles, makes one row for each and shows them. A press on "-" or "+"
 * changes the offered article and writes it straight into the shared call, then redraw() brings
 * quantities, search filter and total up to date. Rows, offered articles and the index held by
 * each button must stay in the same order. "Salva" therefore writes nothing itself; it only closes
 * the screen with a result of true.
 */
#include "Screens/5_Service/ArticoServiceAll.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/clampedLabel.h"
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "Models/values.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace articoService {

namespace {

// The first article of the call with the offered one's code and kind.
qsizetype indexOf(const QList<ArticoService> &articoli, const ArticoService &offered) {
    // Code and kind together are the key: the same article may stand in the call once for each
    // kind, and the two entries must not overwrite each other.
    for (qsizetype i = 0; i < articoli.size(); ++i)
        if (articoli[i].codart == offered.codart && articoli[i].azione == offered.azione) return i;
    // update() reads -1 as "not in the call yet".
    return -1;
}

// Keeps the call free of entries with quantity 0. A new article is appended, a known one is
// replaced whole by the offered copy, and one that has come down to 0 is removed.
void update(const ArticoService &offered, QList<ArticoService> &articoli) {
    const qsizetype at = indexOf(articoli, offered);
    if (at < 0) {
        // An article brought down to nothing is not one the call used.
        if (offered.quantita != 0) articoli.append(offered);
    } else if (offered.quantita != 0) {
        articoli[at] = offered;
    } else {
        articoli.removeAt(at);
    }
}

}  // namespace

// The kind is set before update(), which searches by it. From 0, a first "+" appends the article
// with quantity 1; a second finds that entry and replaces it with quantity 2.
void increase(ArticoService &offered, QList<ArticoService> &articoli, const QString &kind) {
    offered.quantita += 1;
    offered.azione = kind;
    update(offered, articoli);
}

// At 0 it returns before touching the call, so the quantity cannot go from 0 to -1. From 1 it
// reaches 0 and update() removes the entry.
void decrease(ArticoService &offered, QList<ArticoService> &articoli, const QString &kind) {
    offered.azione = kind;
    if (offered.quantita == 0) return;
    offered.quantita -= 1;
    update(offered, articoli);
}

// An offered article the call does not hold keeps the quantity it has; it is not reset to 0 here.
// After a "-" down to 0 that is right already, since decrease() has changed the offered article
// itself.
void showCallQuantities(QList<ArticoService> &offered, const QList<ArticoService> &articoli, const QString &kind) {
    for (const ArticoService &used : articoli) {
        if (used.azione != kind) continue;
        for (ArticoService &o : offered)
            if (o.codart == used.codart) {
                o.quantita = used.quantita;
                o.azione = kind;
            }
    }
}

// Two at 10.50 and one at 4.00 give 25.00; an empty list gives 0.
double total(const QList<ArticoService> &articoli) {
    double sum = 0;
    for (const ArticoService &a : articoli) sum += a.prezzo * double(a.quantita);
    return sum;
}

}  // namespace articoService

namespace {

const QColor kBarColour(0xE6, 0xE6, 0xE6);
const TextStyle kRowText{blackText, 16, 600};
const TextStyle kSign{blackText, 24, 700};

// The sign also picks the spoken name: "+" is read as adding one, any other text as taking one
// away. With the border removed, the change of colour is what shows the keyboard focus.
QToolButton *signButton(const QString &text, const QString &name, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setFixedWidth(35);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; %1 } QToolButton:focus { color: %2; }")
                         .arg(kSign.css(), redLogo.name()));
    b->setAccessibleName(text == QLatin1String("+") ? QStringLiteral("Aggiungi uno") : QStringLiteral("Togli uno"));
    return b;
}

}  // namespace

ArticoServiceAll::ArticoServiceAll(ServiceCsPtr call, QString kind, QWidget *parent)
    : AppScreen(parent), call_(std::move(call)), kind_(std::move(kind)) {
    setObjectName(QStringLiteral("ArticoServiceAll"));
    search_ = appbarSearchField(QStringLiteral("Ricerca"));
    auto *refresh = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    auto *space = new QWidget;
    space->setFixedWidth(28);
    setAppbar(new MainAppbar(space, search_, {refresh}, this));
    // Typing and the refresh button both work on the lists already held; neither fetches the
    // articles again.
    connect(search_, &QLineEdit::textChanged, this, &ArticoServiceAll::redraw);
    connect(refresh, &QToolButton::clicked, this, &ArticoServiceAll::redraw);

    header_ = new QWidget(this);
    auto *headerRow = new QVBoxLayout(header_);
    headerRow->setContentsMargins(20, 10, 20, 0);
    auto *description = styledLabel(QStringLiteral("Descrizione"), TextStyle{greyLogo, 17, 700}, header_);
    description->setObjectName(QStringLiteral("descrizione"));
    headerRow->addWidget(description);
    auto *divider = new QFrame(header_);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #D6D6D6;"));
    headerRow->addWidget(divider);

    pages_ = new QStackedWidget(this);
    rowsBox_ = new QWidget;
    rowsBox_->setObjectName(QStringLiteral("rows"));
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(20, 0, 20, 0);
    rowsLayout_->setSpacing(0);
    // This stretch stays the last item and keeps a short list at the top; buildRows() inserts its
    // rows before it.
    rowsLayout_->addStretch();
    auto *scroll = new QScrollArea(pages_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(rowsBox_);
    message_ = styledLabel(QString(), TextStyle{blackText, 17, 700}, pages_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    loader_ = inlineLoader(QStringLiteral("caricamento..."), pages_);
    // The list must be added first: load() selects it by index 0.
    pages_->addWidget(scroll);
    pages_->addWidget(message_);
    pages_->addWidget(loader_);
    pages_->setCurrentWidget(loader_);

    bottomBar_ = new QWidget(this);
    bottomBar_->setObjectName(QStringLiteral("totalBar"));
    bottomBar_->setAttribute(Qt::WA_StyledBackground);
    bottomBar_->setStyleSheet(QStringLiteral("#totalBar { background: %1; border-top-left-radius: 16px;"
                                             " border-top-right-radius: 16px; }")
                                  .arg(kBarColour.name()));
    auto *bar = new QHBoxLayout(bottomBar_);
    bar->setContentsMargins(24, 4, 24, 4);
    auto *totals = new QVBoxLayout;
    totals->setSpacing(0);
    totals->addWidget(styledLabel(QStringLiteral("Totale:"), TextStyle{greyLogo, 16, 600}, bottomBar_));
    total_ = styledLabel(QString(), TextStyle{blackText, 20, 700}, bottomBar_);
    total_->setObjectName(QStringLiteral("totale"));
    totals->addWidget(total_);
    cancel_ = new QToolButton(bottomBar_);
    cancel_->setObjectName(QStringLiteral("annulla"));
    cancel_->setIcon(symbolIcon(QStringLiteral("cancel"), redLogo));
    cancel_->setIconSize(QSize(32, 32));
    cancel_->setAutoRaise(true);
    // The quantities are the call's as soon as they change: closing here keeps them.
    cancel_->setToolTip(QStringLiteral("Chiudi (le quantità scelte restano nella chiamata)"));
    cancel_->setAccessibleName(QStringLiteral("Chiudi"));
    save_ = greyButton(QStringLiteral("Salva"), bottomBar_);
    save_->setObjectName(QStringLiteral("salva"));
    bar->addLayout(totals);
    bar->addStretch();
    bar->addWidget(cancel_);
    bar->addSpacing(16);
    bar->addWidget(save_);
    // Closes without a result, unlike "Salva", which passes true to whoever opened the screen.
    connect(cancel_, &QToolButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->popScreenOf(this);
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this)) nav->popScreenOf(this, true);
    });

    body()->addWidget(header_);
    body()->addWidget(pages_, 1);
    body()->addWidget(bottomBar_);
    // The call may already hold articles, so the total is right even while the offered ones are
    // loading or if they fail to.
    total_->setText(values::euroCurrency(articoService::total(call_->articoli)));
    fitBottomBar();
    // Comes last because the coroutine starts running at once and uses the pages, the rows and the
    // labels built above.
    load();
}

QCoro::Task<void> ArticoServiceAll::load() {
    QPointer<ArticoServiceAll> self(this);
    QList<ArticoService> offered;
    QString failure;
    try {
        offered = co_await serivceModel::fetchArticoService(kind_);
    } catch (const std::exception &e) {
        logError(e);
        failure = QString::fromUtf8(e.what());
    }
    // The screen may have been closed during the fetch; until this test only local variables are
    // written.
    if (!self) co_return;
    if (!failure.isEmpty()) {
        message_->setText(failure);
        pages_->setCurrentWidget(message_);
        emit loaded();
        co_return;
    }
    // The order matters: buildRows() reads offered_ and leaves the quantities blank, and redraw()
    // then fills them in.
    offered_ = std::move(offered);
    buildRows();
    pages_->setCurrentIndex(0);
    redraw();
    emit loaded();
}

void ArticoServiceAll::buildRows() {
    // Deletion waits for the event loop, so the list is cleared at once to keep redraw() off the
    // old rows.
    for (QWidget *row : rows_) row->deleteLater();
    rows_.clear();
    for (int i = 0; i < offered_.size(); ++i) {
        auto *row = new QWidget(rowsBox_);
        row->setObjectName(QStringLiteral("row"));
        row->setFixedHeight(70);
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#row { border-bottom: 1px solid #D6D6D6; }"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // Two lines at most, the second ending in an ellipsis where a long description runs on;
        // the whole description stays its tooltip and its name for a screen reader.
        auto *name = new ClampedLabel(offered_[i].descrizione, kRowText, 2, row);
        // redraw() finds this label and the quantity by object name and uses the result unchecked,
        // so the names must match there.
        name->setObjectName(QStringLiteral("descrizione"));
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto *minus = signButton(QStringLiteral("-"), QStringLiteral("meno"), row);
        auto *quantity = styledLabel(QString(), kRowText, row);
        quantity->setObjectName(QStringLiteral("quantita"));
        quantity->setFixedWidth(30);
        quantity->setAlignment(Qt::AlignCenter);
        auto *plus = signButton(QStringLiteral("+"), QStringLiteral("piu"), row);
        h->addWidget(name);
        h->addWidget(minus);
        h->addWidget(quantity);
        h->addWidget(plus);
        h->addStretch();
        // The index is captured by value and stays right under a search, because rows are hidden
        // and not removed.
        connect(minus, &QToolButton::clicked, this, [this, i] { pressMinus(i); });
        connect(plus, &QToolButton::clicked, this, [this, i] { pressPlus(i); });
        // With two rows and the stretch the count is 3, so the next row goes in at 2, just before
        // the stretch.
        rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
        rows_.append(row);
    }
}

// Public as well as wired to the button, so an index outside the offered articles is ignored.
void ArticoServiceAll::pressPlus(int row) {
    if (row < 0 || row >= offered_.size()) return;
    articoService::increase(offered_[row], call_->articoli, kind_);
    redraw();
}

void ArticoServiceAll::pressMinus(int row) {
    if (row < 0 || row >= offered_.size()) return;
    articoService::decrease(offered_[row], call_->articoli, kind_);
    redraw();
}

// Takes the call's quantities first, then updates each row from its offered article. The search
// ignores case and matches anywhere in the description; an empty field shows every row. Before
// load() has finished there are no rows and only the total is set.
void ArticoServiceAll::redraw() {
    articoService::showCallQuantities(offered_, call_->articoli, kind_);
    const QString needle = search_->text().toLower();
    const int screenWidth = window() ? window()->width() : width();
    // Bounded by both lists, as each row is read together with the article at the same index.
    for (int i = 0; i < rows_.size() && i < offered_.size(); ++i) {
        rows_[i]->setVisible(needle.isEmpty() || offered_[i].descrizione.toLower().contains(needle));
        rows_[i]->findChild<QLabel *>(QStringLiteral("quantita"))->setText(QString::number(offered_[i].quantita));
        // A fixed share of the window keeps the "-" and "+" buttons in one column: a window 1000
        // wide gives 550.
        rows_[i]->findChild<QLabel *>(QStringLiteral("descrizione"))->setFixedWidth(int(screenWidth * 0.55));
    }
    total_->setText(values::euroCurrency(articoService::total(call_->articoli)));
}

// The bar takes a tenth of the window's height but at least 60: a height of 800 gives 80, one of
// 500 gives 60 and not 50.
void ArticoServiceAll::fitBottomBar() {
    const QSize screen = window() ? window()->size() : size();
    bottomBar_->setFixedHeight(std::max(60, screen.height() / 10));
    save_->setFixedSize(screen.width() > 500 ? QSize(130, 50) : QSize(140, 50));
    header_->findChild<QLabel *>(QStringLiteral("descrizione"))->setFixedWidth(int(screen.width() * 0.6));
}

void ArticoServiceAll::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    fitBottomBar();
    // The description widths follow the window, so the rows need a redraw although no quantity has
    // changed.
    redraw();
}

#include "Screens/3_Clients/Documents/ProductsDocsListWindows.h"

#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/formFields.h"
#include "GlobalWidgets/navDrawer.h"
#include "Screens/3_Clients/Widgets/saveAndOpen.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QPointer>

ProductsDocsListWindows::ProductsDocsListWindows(QWidget *parent)
    : CustomerTableScreen(
          QStringLiteral("Documentazione Articoli"), QStringLiteral("Non sono presenti articoli"),
          {QStringLiteral("Codice"), QStringLiteral("Descrizione"), QStringLiteral("Scheda di\nsicurezza"),
           QStringLiteral("Scheda tecnica"), QStringLiteral("Dichiarazione\nMOCA")},
          parent) {
    setObjectName(QStringLiteral("ProductsDocsListWindows"));
    model()->setCentredColumns({Sds, Tds, Moca});
    // The description takes the room the code and the three buttons leave.
    QHeaderView *header = table()->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(Code, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Name, QHeaderView::Stretch);
    for (int c : {Sds, Tds, Moca}) header->resizeSection(c, 170);

    search_ = new CustomTextField(QStringLiteral("Ricerca prodotto"), false, {}, this, searchIcon(greyLogo));
    search_->setObjectName(QStringLiteral("search"));
    search_->setFixedWidth(450);
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 4, 0, 8);
    row->addWidget(search_);
    row->addStretch();
    addAboveTable(bar);
    connect(search_->edit(), &QLineEdit::textChanged, this, &ProductsDocsListWindows::redraw);
    setFocusProxy(search_);
    start();
}

void ProductsDocsListWindows::resizeEvent(QResizeEvent *event) {
    CustomerTableScreen::resizeEvent(event);
    // The three buttons take 170 each where the window is wide; narrower, each column is as wide
    // as its heading, and the description keeps the rest: at 800 wide three columns of 170 left
    // it room for nine letters of a name.
    QHeaderView *header = table()->horizontalHeader();
    const bool wide = room() >= 1100;
    for (int c : {Sds, Tds, Moca}) {
        int width = 170;
        if (!wide) {
            const QString title = model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            int widest = 0;
            for (const QString &line : title.split(QLatin1Char('\n')))
                widest = std::max(widest, header->fontMetrics().horizontalAdvance(line));
            width = std::min(170, widest + 2 * 10 + 24);
        }
        header->resizeSection(c, width);
    }
}

ProductList ProductsDocsListWindows::filtered(const ProductList &products, const QString &text) {
    if (text.isEmpty()) return products;
    const QString wanted = text.toUpper();
    ProductList out;
    for (const ProductPtr &p : products)
        if (p->name.toUpper().contains(wanted)) out.append(p);
    return out;
}

QCoro::Task<std::function<int()>> ProductsDocsListWindows::fetch(std::int64_t conto) {
    ProductList products = co_await productModel::fetchProductsByDocs(QString::number(conto));
    std::function<int()> apply = [this, products = std::move(products)] {
        // The search text of the moment the answer is shown, not of when it was asked for.
        shown_ = filtered(products, search_->text());
        const QIcon download = symbolIcon(QStringLiteral("download"), redLogo);
        auto button = [&](const QString &url, const QString &what) {
            return url.isEmpty() ? TableCell{} : TableCell{QString(), download, QStringLiteral("Scarica ") + what};
        };
        QVector<TableRow> rows;
        rows.reserve(shown_.size());
        for (const ProductPtr &p : shown_) {
            TableRow r;
            r.cells = {{p->codart},
                       {p->name},
                       button(p->sdsUrl, QStringLiteral("scheda di sicurezza")),
                       button(p->tdsUrl, QStringLiteral("scheda tecnica")),
                       button(p->mocaUrl, QStringLiteral("dichiarazione MOCA"))};
            rows.append(std::move(r));
        }
        model()->setRows(std::move(rows));
        // "Non sono presenti articoli" is for an empty answer; a search without a match leaves
        // the table with its titles.
        return int(products.size());
    };
    co_return apply;
}

void ProductsDocsListWindows::cellAction(int row, int column) { download(row, column); }

QCoro::Task<void> ProductsDocsListWindows::download(int row, int column) {
    QPointer<ProductsDocsListWindows> self(this);
    if (row < 0 || row >= shown_.size()) co_return;
    const ProductPtr product = shown_.at(row);
    QString link;
    QString fileName;
    switch (column) {
    case Sds:
        link = product->sdsUrl;
        fileName = product->sds;
        break;
    case Tds:
        link = product->tdsUrl;
        fileName = product->tds;
        break;
    case Moca:
        link = product->mocaUrl;
        fileName = product->moca;
        break;
    default: co_return;
    }
    if (link.isEmpty()) co_return;
    // A double click, or a second click while the file is still arriving, saves it only once.
    const QString key = product->codart + QLatin1Char('/') + QString::number(column);
    if (downloading_.contains(key)) co_return;
    downloading_.insert(key);
    co_await saveAndOpenDocument(this, link, fileName);
    if (!self) co_return;
    downloading_.remove(key);
    emit downloadFinished();
}

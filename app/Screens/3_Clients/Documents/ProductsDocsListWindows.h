// The documents (safety sheet, technical sheet, food-contact declaration) of the articles the
// customer buys: a searchable table with a download button per published document.
#pragma once

#include "app_export.h"
#include "Models/productModel.h"
#include "Screens/3_Clients/Documents/documentTable.h"

#include <QSet>

class CustomTextField;

class APP_EXPORT ProductsDocsListWindows : public CustomerTableScreen {
    Q_OBJECT
public:
    enum Column { Code, Name, Sds, Tds, Moca };

    explicit ProductsDocsListWindows(QWidget *parent = nullptr);

    CustomTextField *searchField() const { return search_; }
    // The products of the last answer that the search text lets through, in the server's order.
    const ProductList &shown() const { return shown_; }
    // Products whose name contains text, ignoring case; all of them for an empty text.
    static ProductList filtered(const ProductList &products, const QString &text);

    // A download button: saves the document into the downloads folder and opens it.
    QCoro::Task<void> download(int row, int column);

signals:
    void downloadFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    QCoro::Task<std::function<int()>> fetch(std::int64_t conto) override;
    void cellAction(int row, int column) override;

private:
    CustomTextField *search_;
    ProductList shown_;
    QSet<QString> downloading_;  // "codart/column" of the downloads under way
};

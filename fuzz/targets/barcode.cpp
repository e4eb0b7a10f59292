// The barcode look-up ("app/articoli?barcode="), read as fetchProductByBarcode reads it: strict
// UTF-8, a JSON list, only the first entry through Product::fromJson. That entry is one article
// of the catalogue, and the catalogue reader must read it the same.
#include "fuzzing.h"

#include "Models/jsonread.h"
#include "Models/productModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asStrictUtf8(input, [&](const QString &text) {
        // fetchProductByBarcode's own steps; it keeps them inside the coroutine.
        if (text.isEmpty()) return;
        const nlohmann::json answer = jsonread::parse(text);
        if (!answer.is_array()) throw DecodeError("ricerca per codice a barre: attesa una lista");
        if (answer.empty()) return;
        const Product found = Product::fromJson(answer.front());

        ProductList asCatalogue;
        try {
            asCatalogue = productModel::parseProducts(input);
        } catch (const AppError &) {
            return;  // a later entry the look-up never reads may be broken
        }
        expect(!asCatalogue.isEmpty() && *asCatalogue.front() == found,
               "the barcode look-up and the catalogue read the same article differently");
    });
}

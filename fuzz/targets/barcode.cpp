// The barcode look-up ("app/articoli?barcode="), read as fetchProductByBarcode reads it:
// productModel::parseBarcodeAnswer over the body's bytes. Its entry is one article of the
// catalogue, and the catalogue reader must read it the same.
#include "fuzzing.h"

#include "Models/productModel.h"

void fuzzing::readOne(const QByteArray &input) {
    refusing([&] {
        const Product found = productModel::parseBarcodeAnswer(input);
        if (found.codart.isEmpty() && found.name.isEmpty()) return;  // no article, or an empty entry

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

// The catalogue lists (every "app/articoli" query but the barcode): parseProducts over the body's
// bytes, as fetchList hands them over. Prices are printed in the lists, and a picture address made
// from a record stays on the picture host, under the folder it was built for.
#include "fuzzing.h"

#include "Models/productModel.h"
#include "config.h"

void fuzzing::readOne(const QByteArray &input) {
    refusing([&] {
        for (const ProductPtr &p : productModel::parseProducts(input)) {
            expectPrintedDecimal(p->price);
            if (p->imageUrl.isEmpty()) continue;
            expectInsideFolder(p->pictureUrl(), config().imageHost, "/");
            expectInsideFolder(p->pictureUrlIpad(), config().imageHost, "/ipad/");
        }
    });
}

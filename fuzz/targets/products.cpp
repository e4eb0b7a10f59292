// The catalogue lists (every "app/articoli" query but the barcode): parseProducts over the body's
// bytes, as fetchList hands them over. A picture address made from a record stays on the picture
// host, under the folder it was built for.
#include "fuzzing.h"

#include "Models/productModel.h"
#include "config.h"

void fuzzing::readOne(const QByteArray &input) {
    refusing([&] {
        for (const ProductPtr &p : productModel::parseProducts(input)) {
            if (p->imageUrl.isEmpty()) continue;
            expectInsideFolder(p->pictureUrl(), config().imageHost, "/");
            expectInsideFolder(p->pictureUrlIpad(), config().imageHost, "/ipad/");
        }
    });
}

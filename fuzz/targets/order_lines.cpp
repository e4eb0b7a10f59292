// One line of a past order ("righe" of the order history) on its own: Product::fromJsonOrder
// over the JSON the history reader parses from the strict UTF-8 text.
#include "fuzzing.h"

#include "Models/jsonread.h"
#include "Models/productModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asStrictUtf8(input, [](const QString &text) { Product::fromJsonOrder(jsonread::parse(text)); });
}

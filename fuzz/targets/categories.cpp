// The category grid's answer ("app/categorie"): parseCategories over Response::text().
#include "fuzzing.h"

#include "Models/categoryModel.h"

void fuzzing::readOne(const QByteArray &input) {
    asDeclaredText(input, [](const QString &text) { categoryModel::parseCategories(text); });
}

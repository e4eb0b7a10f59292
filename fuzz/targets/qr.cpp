// A document's QR code on the assignment screen: parseDocumentCode over the text the scanner
// hands over (its UTF-8 bytes as QString::fromStdString makes them). A code read is sent back as
// its four fields, which read as the same code.
#include "fuzzing.h"

#include "Models/documentiScansioniModel.h"

void fuzzing::readOne(const QByteArray &input) {
    const std::optional<DocumentCode> code =
        documentiScansioniModel::parseDocumentCode(QString::fromStdString(input.toStdString()));
    if (!code) return;
    const QString again = QStringList{code->kind, QString::number(code->year), code->serie,
                                      QString::number(code->number)}
                              .join(QLatin1Char('|'));
    const std::optional<DocumentCode> back = documentiScansioniModel::parseDocumentCode(again);
    expect(back && back->kind == code->kind && back->year == code->year && back->serie == code->serie &&
               back->number == code->number,
           "a document code written out again reads differently");
}

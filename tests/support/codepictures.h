// Pictures of codes made with ZXing's own writer, for the scanner's tests.
#pragma once

#include <QImage>
#include <QString>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <string>

namespace testsupport {

// Encodes the text into a bit matrix, then copies it pixel by pixel into a grayscale image, set
// bits black.
inline QImage codePicture(const std::string &text, ZXing::BarcodeFormat format, int width, int height) {
    ZXing::MultiFormatWriter writer(format);
    writer.setMargin(10);
    const ZXing::BitMatrix matrix = writer.encode(text, width, height);
    // Sized from the matrix, not the arguments: the writer may return a larger one when code and
    // margin do not fit.
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

inline QImage qrPicture(const QString &text) {
    // The text reaches the writer as UTF-8.
    return codePicture(text.toStdString(), ZXing::BarcodeFormat::QRCode, 300, 300);
}

}  // namespace testsupport

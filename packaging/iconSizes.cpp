// Writes the application icon in the sizes a desktop's icon theme looks for (hicolor NxN PNGs),
// from the one drawn icon the Windows build embeds, so both systems show the same picture.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTextStream>

#include <map>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: fieldora-icon-sizes ICON.ico OUTPUT_DIR\n";
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    std::map<int, QImage> bySide;
    do {
        const QImage image = reader.read();
        if (!image.isNull()) bySide[image.width()] = image;
    } while (reader.jumpToNextImage());
    if (bySide.empty()) {
        QTextStream(stderr) << "fieldora-icon-sizes: no picture in " << argv[1] << "\n";
        return 1;
    }
    const QImage &largest = bySide.rbegin()->second;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        const auto exact = bySide.find(side);
        const QImage image = exact != bySide.end()
                                 ? exact->second
                                 : largest.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(side);
        if (!QDir().mkpath(dir) || !image.save(dir + QStringLiteral("/fieldora.png"))) {
            QTextStream(stderr) << "fieldora-icon-sizes: cannot write " << dir << "\n";
            return 1;
        }
    }
    return 0;
}

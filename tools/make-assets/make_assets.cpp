// Draws Fieldora's brand images from code, so the artwork can be reviewed,
// tweaked and regenerated like any other source instead of living only as
// binaries exported from a drawing program.
//
// Usage: make_assets [REPO_ROOT]   (default: the current directory)
// Writes app/assets/images/*.png, app/assets/location_marker.png and
// host/windows/resources/app_icon.ico. Needs app/assets/fonts/Nunito-Bold.ttf.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

const QColor kBrandGrey(0x83, 0x87, 0x87);
const QColor kBrandRed(0xED, 0x1C, 0x24);
const QColor kLightText(0xE4, 0xE0, 0xE2);

// Slightly deeper shades of the brand colours: flat fills looked dull next to
// the app's own gradients, but the shift stays small enough that the colour
// picker still reads as the brand colour in the middle of each shape.
const QColor kGreyTop = kBrandGrey.lighter(108);
const QColor kGreyBottom = kBrandGrey.darker(112);
const QColor kRedDark = kBrandRed.darker(118);

QString gBrandFamily;

struct Failure {
    QString message;
};

[[noreturn]] void fail(const QString &message) { throw Failure{message}; }

QImage newCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setPen(Qt::NoPen);
}

// Text goes through outlines rather than drawText so that it can be placed by
// its visible ink (Nunito's ascent/descent leave uneven space) and so the
// result does not depend on the platform's hinting.
QPainterPath textPath(const QString &text, qreal pixelSize, int weight = QFont::Bold)
{
    QFont font(gBrandFamily);
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    QPainterPath path;
    path.addText(0, 0, font, text);
    return path;
}

// Largest size (up to maxPixelSize) at which the text's ink fits maxWidth.
qreal fitPixelSize(const QString &text, qreal maxPixelSize, qreal maxWidth)
{
    const qreal width = textPath(text, 100).boundingRect().width();
    return std::min(maxPixelSize, 100 * maxWidth / width);
}

// Moves the path so its ink's left edge is at x and its baseline at y.
QPainterPath placed(QPainterPath path, qreal x, qreal baseline)
{
    path.translate(x - path.boundingRect().left(), baseline);
    return path;
}

QPainterPath centredHorizontally(QPainterPath path, qreal centreX, qreal baseline)
{
    path.translate(centreX - path.boundingRect().center().x(), baseline);
    return path;
}

QPainterPath leafPath(QPointF stalk, QPointF tip, qreal bulge)
{
    const QPointF axis = tip - stalk;
    const qreal length = std::hypot(axis.x(), axis.y());
    const QPointF normal(-axis.y() / length, axis.x() / length);
    // Control points sit nearer the stalk than the tip, which gives the leaf
    // its rounded base and a sharper point instead of a symmetric lens.
    const QPointF near = stalk + axis * 0.30;
    const QPointF far = stalk + axis * 0.78;
    QPainterPath path(stalk);
    path.cubicTo(near + normal * bulge, far + normal * bulge * 0.55, tip);
    path.cubicTo(far - normal * bulge * 0.55, near - normal * bulge, stalk);
    path.closeSubpath();
    return path;
}

// The emblem: a grey rounded square carrying a white "F" whose middle arm is
// a red leaf, the one element that ties the name to both product lines (food
// service and hygiene). Drawn in a 100x100 design box scaled into `box`.
void drawEmblem(QPainter &p, const QRectF &box)
{
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 100.0, box.height() / 100.0);

    QLinearGradient plate(0, 0, 0, 100);
    plate.setColorAt(0, kGreyTop);
    plate.setColorAt(1, kGreyBottom);
    p.setBrush(plate);
    p.drawRoundedRect(QRectF(0, 0, 100, 100), 23, 23);

    QPainterPath letter;
    letter.setFillRule(Qt::WindingFill);
    letter.addRoundedRect(QRectF(29, 21, 15, 58), 7.5, 7.5);
    letter.addRoundedRect(QRectF(29, 21, 44, 15), 7.5, 7.5);
    p.setBrush(Qt::white);
    p.drawPath(letter.simplified());

    QLinearGradient leafFill(40, 60, 76, 42);
    leafFill.setColorAt(0, kRedDark);
    leafFill.setColorAt(0.55, kBrandRed);
    leafFill.setColorAt(1, kBrandRed.lighter(112));
    p.setBrush(leafFill);
    const QPointF stalk(36, 62);
    const QPointF tip(80, 39);
    p.drawPath(leafPath(stalk, tip, 15));

    // A midrib cut out of the leaf makes it read as a leaf even at 32 px,
    // where the outline alone looks like a red blob.
    QColor veinColour = kLightText;
    veinColour.setAlpha(170);
    QPen vein(veinColour, 2.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(vein);
    p.setBrush(Qt::NoBrush);
    QPainterPath rib(stalk + (tip - stalk) * 0.22);
    rib.quadTo(stalk + (tip - stalk) * 0.55 + QPointF(0.5, 1.2), stalk + (tip - stalk) * 0.86);
    p.drawPath(rib);

    p.restore();
}

// At icon sizes the vein and gradients turn to noise; only the silhouette is
// kept. The letter's edges are multiples of 6.25 so they land on whole pixels
// at 16 and 32 px, where a half-covered column makes the "F" look blurred.
void drawTinyEmblem(QPainter &p, int size)
{
    const qreal s = size / 100.0;
    p.save();
    p.scale(s, s);
    p.setBrush(kBrandGrey);
    p.drawRoundedRect(QRectF(0, 0, 100, 100), 22, 22);
    QPainterPath letter;
    letter.setFillRule(Qt::WindingFill);
    letter.addRect(QRectF(25, 18.75, 18.75, 62.5));
    letter.addRect(QRectF(25, 18.75, 50, 18.75));
    p.setBrush(Qt::white);
    p.drawPath(letter.simplified());
    p.setBrush(kBrandRed);
    p.drawPath(leafPath(QPointF(34, 64), QPointF(82, 42), 19));
    p.restore();
}

void drawWordmark(QPainter &p, const QPainterPath &path, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

QImage logoSquared()
{
    QImage image = newCanvas(600, 600);
    QPainter p(&image);
    prepare(p);
    drawEmblem(p, QRectF(135, 40, 330, 330));
    const qreal size = fitPixelSize(QStringLiteral("Fieldora"), 150, 500);
    drawWordmark(p, centredHorizontally(textPath(QStringLiteral("Fieldora"), size), 300, 525),
                 kBrandGrey);
    return image;
}

QImage logoRectangular()
{
    QImage image = newCanvas(900, 300);
    QPainter p(&image);
    prepare(p);
    drawEmblem(p, QRectF(36, 40, 220, 220));

    const qreal left = 298;
    const qreal wordSize = fitPixelSize(QStringLiteral("Fieldora"), 150, 540);
    const QPainterPath word = placed(textPath(QStringLiteral("Fieldora"), wordSize), left, 178);
    drawWordmark(p, word, kBrandGrey);

    // The tagline is kept no wider than the wordmark so the block reads as
    // one unit.
    const QString tagline = QStringLiteral("forniture per ristorazione e igiene");
    const qreal tagSize = fitPixelSize(tagline, 34, word.boundingRect().width());
    const QPainterPath tag = placed(textPath(tagline, tagSize, QFont::Bold), left + 2, 232);
    drawWordmark(p, tag, kBrandGrey.darker(115));
    return image;
}

QPainterPath dropletPath(const QRectF &box)
{
    // A circle for the belly with tangent curves up to a point on the top.
    const qreal r = box.width() / 2;
    const QPointF centre(box.center().x(), box.bottom() - r);
    const QPointF top(box.center().x(), box.top());
    QPainterPath path(top);
    path.cubicTo(QPointF(centre.x() + r * 0.25, top.y() + r * 0.55),
                 QPointF(centre.x() + r, centre.y() - r * 0.55), QPointF(centre.x() + r, centre.y()));
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 0, -180);
    path.cubicTo(QPointF(centre.x() - r, centre.y() - r * 0.55),
                 QPointF(centre.x() - r * 0.25, top.y() + r * 0.55), top);
    path.closeSubpath();
    return path;
}

QPainterPath sparklePath(QPointF centre, qreal radius)
{
    // Four points joined by curves pulled towards the centre: the usual
    // "clean" glint, which a plain star would turn into a Christmas motif.
    QPainterPath path(centre + QPointF(0, -radius));
    const qreal pinch = radius * 0.16;
    const QPointF tips[] = {QPointF(radius, 0), QPointF(0, radius), QPointF(-radius, 0),
                            QPointF(0, -radius)};
    QPointF previous(0, -radius);
    for (const QPointF &tip : tips) {
        const QPointF corner((previous.x() + tip.x()) > 0 ? pinch : -pinch,
                             (previous.y() + tip.y()) > 0 ? pinch : -pinch);
        path.quadTo(centre + corner, centre + tip);
        previous = tip;
    }
    path.closeSubpath();
    return path;
}

QImage logoHygiene()
{
    QImage image = newCanvas(600, 300);
    QPainter p(&image);
    prepare(p);

    const QRectF drop(46, 40, 150, 214);
    QLinearGradient dropFill(0, drop.top(), 0, drop.bottom());
    dropFill.setColorAt(0, kGreyTop);
    dropFill.setColorAt(1, kGreyBottom);
    p.setBrush(dropFill);
    p.drawPath(dropletPath(drop));

    // Highlight on the belly so the shape reads as water, not as a pin.
    const qreal r = drop.width() / 2;
    const QPointF belly(drop.center().x(), drop.bottom() - r);
    const qreal inner = r - 24;
    QPen shine(QColor(255, 255, 255, 210), 12, Qt::SolidLine, Qt::RoundCap);
    p.setPen(shine);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(belly.x() - inner, belly.y() - inner, 2 * inner, 2 * inner), 150 * 16,
              55 * 16);
    p.setPen(Qt::NoPen);

    p.setBrush(kBrandRed);
    p.drawPath(sparklePath(QPointF(186, 74), 28));
    p.drawPath(sparklePath(QPointF(158, 30), 13));

    const qreal left = 250;
    const qreal size = fitPixelSize(QStringLiteral("Fieldora"), 96, 320);
    const QPainterPath word = placed(textPath(QStringLiteral("Fieldora"), size), left, 140);
    drawWordmark(p, word, kBrandGrey);
    const qreal hygieneSize = size * 0.86;
    drawWordmark(p, placed(textPath(QStringLiteral("Hygiene"), hygieneSize), left + 2, 232),
                 kBrandRed);
    return image;
}

// The letters sit on the same grey plate as the emblem so a missing product
// picture still looks like part of the brand rather than a broken image.
QImage logoFD()
{
    QImage image = newCanvas(500, 500);
    QPainter p(&image);
    prepare(p);
    const QRectF plateRect(20, 20, 460, 460);
    QLinearGradient plate(0, plateRect.top(), 0, plateRect.bottom());
    plate.setColorAt(0, kGreyTop);
    plate.setColorAt(1, kGreyBottom);
    p.setBrush(plate);
    p.drawRoundedRect(plateRect, 104, 104);

    QPainterPath letters = textPath(QStringLiteral("FD"), 250);
    const QRectF ink = letters.boundingRect();
    letters.translate(250 - ink.center().x(), 0);
    const qreal baseline = 250 + ink.height() / 2 - 26;
    letters.translate(0, baseline);
    p.setBrush(Qt::white);
    p.drawPath(letters);

    const QRectF placedInk = letters.boundingRect();
    p.setBrush(kBrandRed);
    p.drawRoundedRect(QRectF(placedInk.left() + 4, placedInk.bottom() + 30, 110, 16), 8, 8);
    return image;
}

QImage logoSmall()
{
    QImage image = newCanvas(128, 128);
    QPainter p(&image);
    prepare(p);
    drawEmblem(p, QRectF(4, 4, 120, 120));
    return image;
}

QImage locationMarker()
{
    QImage image = newCanvas(96, 128);
    QPainter p(&image);
    prepare(p);

    // Round head with straight tangents to the tip; the tip is the anchor the
    // map aligns with the coordinate, so it stays at the bottom centre.
    const QPointF centre(48, 46);
    const qreal r = 40;
    const QPointF tip(48, 125);
    const qreal d = tip.y() - centre.y();
    const qreal alpha = std::acos(r / d) * 180 / std::numbers::pi;
    const qreal start = -90 + alpha;
    const qreal startRad = start * std::numbers::pi / 180;
    QPainterPath pin(tip);
    pin.lineTo(centre + QPointF(r * std::cos(startRad), -r * std::sin(startRad)));
    pin.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), start, 360 - 2 * alpha);
    pin.closeSubpath();

    QLinearGradient fill(0, 6, 0, 125);
    fill.setColorAt(0, kBrandRed.lighter(110));
    fill.setColorAt(1, kRedDark);
    p.setBrush(fill);
    p.setPen(QPen(kRedDark.darker(115), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 15, 15);
    return image;
}

QImage iconImage(int size)
{
    QImage image = newCanvas(size, size);
    QPainter p(&image);
    prepare(p);
    if (size <= 32)
        drawTinyEmblem(p, size);
    else
        drawEmblem(p, QRectF(0, 0, size, size));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        fail(QStringLiteral("cannot encode %1: %2").arg(format, writer.errorString()));
    return bytes;
}

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// An ICO entry in the classic layout: a BITMAPINFOHEADER whose height counts
// the colour rows and the mask rows, 32-bit BGRA rows bottom-up, then a 1-bit
// mask. Written by hand rather than through Qt's ICO plugin, which leaves the
// mask's row padding uninitialised and so gives a different file every run.
QByteArray iconDib(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray out;
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(2 * h));
    put16(out, 1);  // planes
    put16(out, 32); // bits per pixel
    put32(out, 0);  // BI_RGB
    put32(out, quint32(w * h * 4 + maskStride * h));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            put32(out, row[x]); // 0xAARRGGBB little-endian is B, G, R, A
    }
    // Windows draws 32-bit entries from their alpha and reads the mask only
    // on paths without alpha, so it marks just the fully clear pixels.
    for (int y = h - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray bits(maskStride, '\0');
        for (int x = 0; x < w; ++x) {
            if (qAlpha(row[x]) == 0)
                bits[x / 8] = char(bits[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(bits);
    }
    return out;
}

// Small sizes go in as bitmaps, which every consumer of .ico files reads
// (old shell code paths and some resource tools reject PNG entries); 256 px
// goes in as PNG, which Windows reads since Vista and which keeps the file
// small.
QByteArray buildIco(const QList<int> &sizes)
{
    QList<QByteArray> payloads;
    for (int size : sizes) {
        const QImage image = iconImage(size);
        payloads << (size >= 256 ? encode(image, "png") : iconDib(image));
    }

    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon, not cursor
    put16(out, quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const int size = sizes[i];
        out.append(char(size >= 256 ? 0 : size)); // 0 stands for 256
        out.append(char(size >= 256 ? 0 : size));
        out.append(char(0)); // no palette
        out.append(char(0));
        put16(out, 1);  // colour planes
        put16(out, 32); // bits per pixel
        put32(out, quint32(payloads[i].size()));
        put32(out, offset);
        offset += quint32(payloads[i].size());
    }
    for (const QByteArray &payload : payloads)
        out.append(payload);
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    std::printf("wrote %s (%lld bytes)\n", qPrintable(QDir::toNativeSeparators(path)),
                static_cast<long long>(bytes.size()));
}

void writePng(const QString &path, const QImage &image)
{
    writeFile(path, encode(image.convertToFormat(QImage::Format_ARGB32), "png"));
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing is shown on screen; this lets the tool run on CI and over ssh.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    const QDir root(args.size() > 1 ? args.at(1) : QDir::currentPath());
    const QString assets = root.filePath(QStringLiteral("app/assets"));

    try {
        const QString fontFile = assets + QStringLiteral("/fonts/Nunito-Bold.ttf");
        const int fontId = QFontDatabase::addApplicationFont(fontFile);
        const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
        if (fontId < 0 || families.isEmpty())
            fail(QStringLiteral("cannot load %1").arg(fontFile));
        gBrandFamily = families.first();

        writePng(assets + QStringLiteral("/images/logo_squared.png"), logoSquared());
        writePng(assets + QStringLiteral("/images/logo_rectangular.png"), logoRectangular());
        writePng(assets + QStringLiteral("/images/logo_hygiene_app.png"), logoHygiene());
        writePng(assets + QStringLiteral("/images/logoFD.png"), logoFD());
        writePng(assets + QStringLiteral("/images/logo_small.png"), logoSmall());
        writePng(assets + QStringLiteral("/location_marker.png"), locationMarker());
        writeFile(root.filePath(QStringLiteral("host/windows/resources/app_icon.ico")),
                  buildIco({16, 24, 32, 48, 64, 256}));
    } catch (const Failure &failure) {
        std::fprintf(stderr, "make_assets: %s\n", qPrintable(failure.message));
        return 1;
    }
    return 0;
}

// What a product photo (1600 x 1200 JPEG) costs to show in a catalogue tile: decoded whole and
// scaled afterwards, or decoded straight at the tile's size. Bytes held per picture are reported.
#include "Platform/imageCache.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

namespace {

// The gradient is painted and encoded on the first call only; the static then hands the same JPEG
// bytes to both benchmarks, so their figures compare like with like.
const QByteArray &photo() {
    static const QByteArray bytes = [] {
        QImage image(1600, 1200, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 1600, 1200);
        g.setColorAt(0, QColor(0x2E, 0x7D, 0x32));
        g.setColorAt(1, QColor(0xE3, 0xF2, 0xFD));
        p.fillRect(image.rect(), g);
        // Painting must be finished before the writer reads the image.
        p.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "jpg").write(image);
        return out;
    }();
    return bytes;
}

void BM_DecodeWholeThenScale(benchmark::State &state) {
    qint64 held = 0;
    for (auto _ : state) {
        QImage image;
        image.loadFromData(photo());
        // Counts the full decode, not the scaled copy: at 4 bytes a pixel, 1600 x 1200 holds
        // 7,680,000 bytes, while the copy, keeping its proportions inside 150 x 100, is only 133 x
        // 100.
        held = image.sizeInBytes();
        benchmark::DoNotOptimize(image.scaled(150, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    state.counters["bytesHeld"] = double(held);
}
BENCHMARK(BM_DecodeWholeThenScale)->Unit(benchmark::kMillisecond);

void BM_DecodeAtTileSize(benchmark::State &state) {
    qint64 held = 0;
    for (auto _ : state) {
        const QImage image = imageCache::decodePicture(photo(), QSize(150, 100));
        // Measured on the image decodePicture returns, the only one this loop holds.
        held = image.sizeInBytes();
        benchmark::DoNotOptimize(image);
    }
    state.counters["bytesHeld"] = double(held);
}
BENCHMARK(BM_DecodeAtTileSize)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // Has to come before QGuiApplication, which picks its platform plugin when constructed;
    // offscreen needs no display, and a value already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

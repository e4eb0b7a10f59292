// Where painted text lands: a paint device that keeps every run of text a painter draws on it
// (its words, its box, its baseline) instead of pixels, so a test can tell two runs drawn on each
// other apart from two runs side by side, which a picture cannot.
#pragma once

#include <QAbstractItemView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace screentesting {

struct TextRun {
    QString text;
    QRectF box;  // from the ascent to the descent, as wide as the run's advance
    qreal baseline = 0;
};

class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(const QSize &size) : size_(size), engine_(std::make_unique<Engine>(this)) {}
    QPaintEngine *paintEngine() const override { return engine_.get(); }
    const QList<TextRun> &runs() const { return runs_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder *device) : QPaintEngine(AllFeatures), device_(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState &state) override {
            if (state.state() & DirtyTransform) transform_ = state.transform();
            if (state.state() & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled)) {
                if (!state.isClipEnabled() || state.clipOperation() == Qt::NoClip)
                    clip_.reset();
                else if (state.state() & DirtyClipPath)
                    clip_ = transform_.map(state.clipPath()).boundingRect();
                else if (state.state() & DirtyClipRegion)
                    clip_ = transform_.map(QRectF(state.clipRegion().boundingRect())).boundingRect();
            }
        }
        void drawTextItem(const QPointF &p, const QTextItem &item) override {
            const QRectF box = transform_.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(),
                                                         item.ascent() + item.descent()));
            // What the clip hides is not on screen.
            if (clip_ && !clip_->intersects(box)) return;
            device_->runs_.append(TextRun{item.text(), clip_ ? box & *clip_ : box, transform_.map(p).y()});
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPoints(const QPointF *, int) override {}

    private:
        TextRecorder *device_;
        QTransform transform_;
        std::optional<QRectF> clip_;
    };

    QSize size_;
    std::unique_ptr<Engine> engine_;
    QList<TextRun> runs_;
};

// The runs of text an item's delegate paints (with the options the view itself would use).
inline QList<TextRun> paintedTextOf(QAbstractItemView *view, const QModelIndex &index) {
    struct Options : QAbstractItemView {
        using QAbstractItemView::initViewItemOption;
    };
    const QRect cell = view->visualRect(index);
    QStyleOptionViewItem option;
    (view->*(&Options::initViewItemOption))(&option);
    option.rect = QRect(QPoint(0, 0), cell.size());
    TextRecorder device(cell.size());
    {
        QPainter painter(&device);
        view->itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    return device.runs();
}

// Pairs of runs an item paints on each other: one line's words over another's. Runs of one line
// share a baseline and lie side by side; runs of two lines have baselines apart by at least half
// a line. One line per pair: the row, both texts, where they meet.
inline QStringList textOnTextOf(QAbstractItemView *view, const QModelIndex &index) {
    const QList<TextRun> runs = paintedTextOf(view, index);
    QStringList found;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        for (qsizetype j = i + 1; j < runs.size(); ++j) {
            const TextRun &a = runs[i];
            const TextRun &b = runs[j];
            const qreal apart = std::abs(a.baseline - b.baseline);
            const qreal half = std::min(a.box.height(), b.box.height()) / 2;
            // Neighbours on one line may touch by a fraction of a pixel.
            const qreal across = std::min(a.box.right(), b.box.right()) - std::max(a.box.left(), b.box.left());
            if (apart < half && across > 1)
                found << QStringLiteral("row %1: \"%2\" and \"%3\" drawn on each other at x %4, y %5")
                             .arg(index.row())
                             .arg(a.text, b.text)
                             .arg(std::max(a.box.left(), b.box.left()))
                             .arg(a.baseline);
        }
    }
    return found;
}

// textOnTextOf() for every item whose cell is at least partly on screen.
inline QStringList textOnTextInVisibleCells(QAbstractItemView *view) {
    QStringList found;
    QAbstractItemModel *model = view->model();
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (view->visualRect(index).intersects(shown)) found << textOnTextOf(view, index);
    }
    return found;
}

// A street as long as the registry's longest (105 characters); the cards of row n take its first
// 30 + 10n characters, and row 7 the whole of it, from a street that fits to one that wraps.
inline const std::string kLongestStreet =
    "Via dei Mille, angolo Strada Provinciale per San Martino in Strada, capannone 14, piano terra, int. 3/BIS";
inline std::string streetOfRow(int n) { return n == 7 ? kLongestStreet : kLongestStreet.substr(0, 30 + n * 10); }

// Text drawn over text in the cards at the top of the list and at its bottom, plus a fault when
// the check did not see the long card's street at all (it would then check nothing).
inline QStringList textOnTextOverTheList(QAbstractItemView *view, const QModelIndex &longCard) {
    QStringList faults = textOnTextInVisibleCells(view);
    view->scrollToBottom();
    faults << textOnTextInVisibleCells(view);
    const QList<TextRun> runs = paintedTextOf(view, longCard);
    if (!std::any_of(runs.cbegin(), runs.cend(), [](const TextRun &r) { return r.text.startsWith("VIA DEI"); }))
        faults << QStringLiteral("the long street's card painted no \"VIA DEI\"");
    return faults;
}

}  // namespace screentesting

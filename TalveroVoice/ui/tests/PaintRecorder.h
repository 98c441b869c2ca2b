/*
 * Turns one painting pass over a widget into a list of items a test can inspect. recordPainting
 * renders the widget into a RecordingDevice, whose RecordingEngine receives the painter's state
 * changes and draw calls in place of a rasteriser. State arrives first and is cached; each later
 * draw call combines the cached pen, brush, transform, opacity and clip with its own geometry.
 * Items are appended in drawing order, so a later one lies on top of an earlier one where they
 * overlap.
 */
#pragma once
// What a widget draws, as the painter is asked to draw it: every text with
// its colour and place, every single-colour image (a tinted symbol) and every
// solid fill, in the widget's own coordinates. The widget is painted alone
// (no children, no background) through a paint engine that only records.

#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <optional>
#include <vector>

namespace uitest {

struct DrawnItem {
    enum class Kind { text, glyph, fill, stroke };
    Kind kind;
    QColor color;  // as drawn: the painter's opacity folded into its alpha
    // The bounding box after transform and clipping, so a partly clipped item reports only the
    // part left; for a stroke it includes the pen's width.
    QRectF area;   // in the widget's coordinates
    QString text;  // a text's characters
    double pixelSize = 0;  // a text's size
    bool bold = false;
    double strokeWidth = 0;
};

namespace detail {

// The one colour a tinted mask is drawn in, when every visible pixel has it.
inline std::optional<QColor> singleColour(const QImage& source) {
    // The format is unpremultiplied, so a half-transparent edge pixel can be compared with an
    // opaque one by its plain red, green and blue.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    std::optional<QColor> found;
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Faint antialiased edges are skipped because their colour is least exact; an image
            // with no pixel at alpha 128 or more yields nullopt.
            if (qAlpha(pixel) < 128) continue;
            const QColor colour = QColor::fromRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
            // A difference of up to 3 per channel passes as rounding: red 100 against 103 is the
            // same colour, 100 against 104 makes the image multicoloured.
            if (found && (std::abs(found->red() - colour.red()) > 3 || std::abs(found->green() - colour.green()) > 3 ||
                          std::abs(found->blue() - colour.blue()) > 3)) {
                return std::nullopt;
            }
            // The most opaque pixel gives the truest colour, so a pixel of alpha 255 replaces one
            // of 200; on a tie the earlier pixel stays.
            if (qAlpha(pixel) > strongest) {
                strongest = qAlpha(pixel);
                found = colour;
            }
        }
    }
    return found;
}

class RecordingEngine final : public QPaintEngine {
public:
    // Claiming all features makes the painter hand over transforms, opacity and clips as state
    // instead of emulating them, which is why place() and folded() must apply them here.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<DrawnItem> items;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override {
        // Only the parts flagged dirty are read; the rest keep their cached values from earlier
        // calls.
        const auto dirty = state.state();
        if (dirty & DirtyPen) pen_ = state.pen();
        if (dirty & DirtyBrush) brush_ = state.brush();
        if (dirty & DirtyTransform) transform_ = state.transform();
        if (dirty & DirtyOpacity) opacity_ = state.opacity();
        if (dirty & DirtyClipEnabled) clipping_ = state.isClipEnabled();
        if (dirty & (DirtyClipPath | DirtyClipRegion)) {
            clipping_ = state.clipOperation() != Qt::NoClip;
            clip_ = state.clipOperation() == Qt::NoClip ? QRectF()
                    : (dirty & DirtyClipPath)           ? state.clipPath().boundingRect()
                                                        : QRectF(state.clipRegion().boundingRect());
            // A clip is given in the coordinates in force when it is set, so that transform is
            // kept with it. This must follow the transform update above, as one call can carry
            // both.
            clipTransform_ = transform_;
        }
    }

    void drawTextItem(const QPointF& origin, const QTextItem& item) override {
        // The origin sits on the baseline: with y 20, ascent 12 and descent 4, the box starts at y
        // 8 and is 16 high.
        const QRectF box(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        DrawnItem drawn{DrawnItem::Kind::text, folded(pen_.color()), place(box), item.text()};
        // A font sized in points reports a pixel size of -1, so its size is converted at 96 dots
        // per inch: 9 points become 12 pixels.
        drawn.pixelSize = item.font().pixelSize() > 0 ? item.font().pixelSize()
                                                      : item.font().pointSizeF() * 96.0 / 72.0;
        drawn.bold = item.font().weight() >= QFont::DemiBold;
        record(std::move(drawn));
    }

    void drawImage(const QRectF& target, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override {
        glyph(target, image);
    }
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF&) override {
        glyph(target, pixmap.toImage());
    }
    // Tiled pixmaps leave no item in the recording.
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}

    void drawPath(const QPainterPath& path) override { shape(path.boundingRect()); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i) polygon << points[i];
        // A polyline is open and has no interior, so the brush is not considered for it.
        if (mode == PolylineMode) {
            stroke(polygon.boundingRect());
        } else {
            shape(polygon.boundingRect());
        }
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) shape(rects[i]);
    }
    void drawEllipse(const QRectF& rect) override { shape(rect); }
    void drawLines(const QLineF* lines, int count) override {
        // Normalised because a line drawn right to left or upwards would otherwise give a negative
        // width or height.
        for (int i = 0; i < count; ++i) stroke(QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }

private:
    QColor folded(QColor colour) const {
        // Alpha 0.5 under a painter opacity of 0.5 is recorded as 0.25.
        colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity_));
        return colour;
    }
    QRectF place(const QRectF& box) const {
        QRectF mapped = transform_.mapRect(box);
        // Both boxes are mapped to widget coordinates before they are intersected, since the
        // transform may have changed after the clip was set.
        if (clipping_ && !clip_.isNull()) mapped &= clipTransform_.mapRect(clip_);
        return mapped;
    }
    void record(DrawnItem item) {
        // Drops what clipping has removed or left thinner than half a pixel, so place() must run
        // before this check.
        if (item.area.width() < 0.5 || item.area.height() < 0.5) return;
        items.push_back(std::move(item));
    }
    void glyph(const QRectF& target, const QImage& image) {
        if (const auto colour = singleColour(image)) record({DrawnItem::Kind::glyph, folded(*colour), place(target), {}});
    }
    // One call can record two items, the fill and then the outline over it. Gradient and pattern
    // brushes record no fill, but the outline is still considered.
    void shape(const QRectF& box) {
        if (brush_.style() == Qt::SolidPattern) record({DrawnItem::Kind::fill, folded(brush_.color()), place(box), {}});
        stroke(box);
    }
    void stroke(const QRectF& box) {
        if (pen_.style() == Qt::NoPen || pen_.brush().style() != Qt::SolidPattern) return;
        // The pen straddles the outline, so the box grows by half its width on each side: a
        // horizontal line at y 10 with a pen of 2 covers y 9 to 11.
        DrawnItem item{DrawnItem::Kind::stroke, folded(pen_.color()), place(box.adjusted(-pen_.widthF() / 2,
                                                                                           -pen_.widthF() / 2,
                                                                                           pen_.widthF() / 2,
                                                                                           pen_.widthF() / 2)),
                       {}};
        item.strokeWidth = pen_.isCosmetic() || pen_.widthF() == 0 ? 1 : pen_.widthF();
        record(std::move(item));
    }

    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    double opacity_ = 1;
    bool clipping_ = false;
    QRectF clip_;
    QTransform clipTransform_;
};

class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : size_(size) {}
    ~RecordingDevice() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }
    RecordingEngine& engine() const { return engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        // Using the screen's logical resolution lets fonts sized in points be measured as they are
        // for that screen; 96 stands in when there is no screen.
        const QScreen* screen = QGuiApplication::primaryScreen();
        switch (metric) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            // 25.4 mm per 96 pixels in whole numbers: 960 pixels give 254 mm.
            case PdmWidthMM: return size_.width() * 254 / 960;
            case PdmHeightMM: return size_.height() * 254 / 960;
            case PdmNumColors: return 0;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmPhysicalDpiX: return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
            case PdmDpiY:
            case PdmPhysicalDpiY: return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
            // A ratio of 1 keeps recorded coordinates in the widget's logical pixels, whatever the
            // screen's scaling.
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    // Mutable because paintEngine() is const in the base class yet must return an engine the
    // painter can change.
    mutable RecordingEngine engine_;
};

}  // namespace detail

// What `widget` itself draws (not its children, not the background its
// palette fills), in its own coordinates.
inline std::vector<DrawnItem> recordPainting(QWidget& widget) {
    // A widget of zero size still gets a device of at least 1 by 1.
    detail::RecordingDevice device(widget.size().expandedTo(QSize(1, 1)));
    {
        // The inner scope ends the painter before the items are moved out and before the device it
        // paints on is destroyed.
        QPainter painter(&device);
        // Empty flags replace the defaults, which would also draw the window background and the
        // children.
        widget.render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    }
    return std::move(device.engine().items);
}

}  // namespace uitest

/*
 * Turns symbol names into tinted images. A table row names an SVG icon and says which of its
 * elements are filled or cut out; the icon is rendered as a black mask, and the mask is then
 * recoloured. paintSymbol, and SymbolView through it, get their pictures from symbolImage, which
 * keeps finished images in a cache shared by the whole process. That cache has no lock, so drawing
 * symbols belongs on one thread.
 */
#include "talvero/uikit/Symbols.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace talvero::uikit {

namespace {

std::vector<int> parseIndices(const QString& field) {
    std::vector<int> indices;
    // A dash stands for an empty list. Otherwise "0,2" gives the indices 0 and 2, counted from
    // zero in the order of the icon's elements.
    if (field == "-") return indices;
    for (const QString& part : field.split(',', Qt::SkipEmptyParts)) indices.push_back(part.toInt());
    return indices;
}

std::vector<SymbolSpec> loadSymbolTable() {
    std::vector<SymbolSpec> table;
    QFile file(":/kit/symbols.tsv");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "kit: the symbol table is missing";
        return table;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Trimming also removes trailing tabs, so a row with an empty last field would be left
        // with three fields and be rejected below. An empty list has to be written as a dash.
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList fields = line.split('\t');
        if (fields.size() != 4) {
            qWarning() << "kit: bad symbol row" << line;
            continue;
        }
        SymbolSpec spec;
        spec.name = fields[0];
        spec.icon = fields[1];
        // The third field has three forms: "disc" for an icon on a disc, "*" to fill every
        // element, or a list of the elements to fill.
        spec.disc = fields[2] == "disc";
        spec.fillAll = fields[2] == "*";
        if (!spec.disc && !spec.fillAll) spec.filled = parseIndices(fields[2]);
        spec.knocked = parseIndices(fields[3]);
        table.push_back(std::move(spec));
    }
    return table;
}

// An icon file split into its opening tag, its drawing elements and its end.
struct SvgParts {
    QString head;
    QStringList elements;
};

SvgParts splitSvg(const QString& text) {
    // Only self-closing drawing tags match. Their order in the file gives the indices that the
    // symbol table refers to, so reordering an icon's elements changes which ones are filled or
    // cut out.
    static const QRegularExpression element(
        R"(<(path|circle|rect|line|polyline|polygon|ellipse)\b[^>]*/>)");
    SvgParts parts;
    auto it = element.globalMatch(text);
    qsizetype headEnd = -1;
    while (it.hasNext()) {
        const auto match = it.next();
        // The head ends where the first element starts. The text after that outside the matched
        // elements is dropped, the closing tag included, which is why svgVariant writes that tag
        // again.
        if (headEnd < 0) headEnd = match.capturedStart();
        parts.elements << match.captured(0);
    }
    parts.head = headEnd < 0 ? text : text.left(headEnd);
    return parts;
}

// The widths are in the SVG's own units, so a stroke grows and shrinks with the size at which the
// icon is rendered.
double strokeWidth(FontWeight weight) {
    switch (weight) {
        case FontWeight::light: return 1.5;
        case FontWeight::regular: return 2.0;
        case FontWeight::medium: return 2.25;
        case FontWeight::semibold: return 2.5;
        case FontWeight::bold: return 2.75;
    }
    return 2.0;
}

// The elements chosen by `keep`, in black, those in `fill` also filled.
QByteArray svgVariant(const SvgParts& parts, FontWeight weight, const std::function<bool(int)>& keep,
                      const std::function<bool(int)>& fill) {
    QString head = parts.head;
    static const QRegularExpression strokeWidthAttribute(R"(stroke-width="[^"]*")");
    static const QRegularExpression tagName(R"(^<(\w+))");
    // Only the head is rewritten: elements without a stroke width or colour of their own inherit
    // these from it. Black is as good as any colour here, since tinting later keeps nothing but
    // the alpha.
    head.replace(strokeWidthAttribute,
                 QString("stroke-width=\"%1\"").arg(strokeWidth(weight)));
    head.replace("currentColor", "#000000");
    QString body;
    for (int i = 0; i < parts.elements.size(); ++i) {
        // A skipped element does not shift the numbering; both callbacks get the index from the
        // icon file.
        if (!keep(i)) continue;
        QString element = parts.elements[i];
        // Puts the attribute right after the tag name, so <path d="..."/> becomes <path
        // fill="#000000" d="..."/>.
        if (fill(i)) element.replace(tagName, R"(<\1 fill="#000000")");
        body += element + "\n";
    }
    return (head + body + "</svg>\n").toUtf8();
}

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void renderSvg(QPainter& painter, const QByteArray& svg, const QRectF& rect) {
    QSvgRenderer renderer(svg);
    renderer.render(&painter, rect);
}

QImage emptyMask(int pixels) {
    QImage mask(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it has to be cleared before anything is drawn
    // over it.
    mask.fill(Qt::transparent);
    return mask;
}

std::optional<SvgParts> iconParts(const SymbolSpec& spec) {
    QFile file(symbolIconPath(spec.icon));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return splitSvg(QString::fromUtf8(file.readAll()));
}

// A disc symbol's icon: bold, in the middle of the disc.
void drawDiscIcon(QPainter& painter, const SvgParts& parts, int pixels) {
    // At 100 pixels the icon covers 24 to 76, well within the disc, which symbolMask draws from 4
    // to 96.
    const double inset = pixels * 0.24;
    renderSvg(painter, svgVariant(parts, FontWeight::bold, [](int) { return true; }, [](int) { return false; }),
              QRectF(0, 0, pixels, pixels).adjusted(inset, inset, -inset, -inset));
}

// The symbol as an alpha mask (black), before tinting; a disc symbol's icon is
// cut out of its disc unless `cutDiscIcon` is false.
QImage symbolMask(const SymbolSpec& spec, int pixels, FontWeight weight, bool cutDiscIcon = true) {
    QImage mask = emptyMask(pixels);
    const std::optional<SvgParts> parts = iconParts(spec);
    // An icon that cannot be opened gives a fully transparent mask, so the symbol takes its room
    // but shows nothing. The dashed placeholder is for names missing from the table.
    if (!parts) return mask;
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF full(0, 0, pixels, pixels);
    const auto none = [](int) { return false; };
    if (spec.disc) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(full.adjusted(pixels * 0.04, pixels * 0.04, -pixels * 0.04, -pixels * 0.04));
        // Leaves the disc whole, so that symbolImage can lay the icon over it in a second colour.
        if (!cutDiscIcon) return mask;
        // DestinationOut erases the disc wherever the icon is opaque; the icon's own colour plays
        // no part.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        drawDiscIcon(painter, *parts, pixels);
        return mask;
    }
    const auto isKnocked = [&](int i) { return contains(spec.knocked, i); };
    const auto isFilled = [&](int i) { return spec.fillAll || contains(spec.filled, i); };
    // Knocked elements are left out of this pass and then erased from its result. With element 0
    // filled and 1 knocked, 0 becomes a solid shape and the lines of 1 are cut through it. An
    // element in both lists counts as knocked.
    renderSvg(painter, svgVariant(*parts, weight, [&](int i) { return !isKnocked(i); }, isFilled), full);
    if (!spec.knocked.empty()) {
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        renderSvg(painter, svgVariant(*parts, weight, isKnocked, none), full);
    }
    return mask;
}

void tintMask(QImage& mask, const QColor& tint) {
    QPainter painter(&mask);
    // SourceIn replaces the colour and keeps the mask's alpha, multiplied by the tint's own, so
    // soft edges survive and a translucent tint gives a translucent symbol.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(mask.rect(), tint);
}

QImage placeholderMask(int pixels) {
    QImage mask(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    // The dashes are a twelfth of the size wide but never under one pixel: 2 at 24 pixels, 1 at 8.
    QPen pen(Qt::black, std::max(1.0, pixels / 12.0), Qt::DashLine);
    painter.setPen(pen);
    const double inset = pixels * 0.15;
    painter.drawRoundedRect(QRectF(0, 0, pixels, pixels).adjusted(inset, inset, -inset, -inset), pixels * 0.15,
                            pixels * 0.15);
    return mask;
}

struct SymbolCache {
    // Finished, tinted images under the key built in symbolImage. Clearing them leaves the list of
    // reported names alone, so no name is warned about twice.
    QHash<QString, QImage> images;
    QStringList reportedUnknown;
};

SymbolCache& symbolCache() {
    static SymbolCache cache;
    return cache;
}

}  // namespace

const std::vector<SymbolSpec>& symbolTable() {
    static const std::vector<SymbolSpec> table = loadSymbolTable();
    return table;
}

const SymbolSpec* findSymbol(const QString& name) {
    const auto& table = symbolTable();
    // Of several rows with the same name the first one wins. The pointer returned stays valid
    // because the table is built once and handed out as const.
    const auto it = std::find_if(table.begin(), table.end(), [&](const SymbolSpec& s) { return s.name == name; });
    return it == table.end() ? nullptr : &*it;
}

QStringList unknownSymbolsDrawn() { return symbolCache().reportedUnknown; }

QString symbolIconPath(const QString& icon) { return ":/kit/icons/" + icon + ".svg"; }

QImage symbolImage(const QString& name, const QColor& tint, int pixels, FontWeight weight,
                   const std::optional<QColor>& glyph) {
    // An image of zero pixels would be null and could not be painted on.
    pixels = std::max(pixels, 1);
    auto& cache = symbolCache();
    // Holds each input that affects the picture; an input added later must go in here too, or
    // calls that differ in it would share an image. The last part is empty without a glyph colour,
    // which no real colour's number can be.
    const QString key = QString("%1|%2|%3|%4|%5")
                            .arg(name)
                            .arg(tint.rgba())
                            .arg(pixels)
                            .arg(static_cast<int>(weight))
                            .arg(glyph ? QString::number(glyph->rgba()) : QString());
    if (auto it = cache.images.constFind(key); it != cache.images.constEnd()) return *it;
    const SymbolSpec* spec = findSymbol(name);
    // An unknown name is reported the first time only; later draws get the placeholder without a
    // warning.
    if (!spec && !cache.reportedUnknown.contains(name)) {
        cache.reportedUnknown.append(name);
        qWarning() << "kit: unknown symbol" << name;
    }
    // The glyph colour matters for disc symbols alone. With it the disc stays whole and the icon
    // is painted on top; without it the icon is a hole that shows what lies behind.
    const bool paintsGlyph = spec && spec->disc && glyph;
    QImage image = spec ? symbolMask(*spec, pixels, weight, !paintsGlyph) : placeholderMask(pixels);
    tintMask(image, tint);
    if (paintsGlyph) {
        if (const std::optional<SvgParts> parts = iconParts(*spec)) {
            QImage icon = emptyMask(pixels);
            {
                // The inner scope ends this painter before tintMask opens its own on the same
                // image, as an image can have only one active painter at a time.
                QPainter painter(&icon);
                painter.setRenderHint(QPainter::Antialiasing);
                drawDiscIcon(painter, *parts, pixels);
            }
            tintMask(icon, *glyph);
            QPainter(&image).drawImage(0, 0, icon);
        }
    }
    // Symbols are a small fixed set; the cache stays small unless tints churn.
    if (cache.images.size() > 512) cache.images.clear();
    cache.images.insert(key, image);
    return image;
}

void paintSymbol(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint,
                 FontWeight weight, const std::optional<QColor>& glyph) {
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0) return;
    // The image is made in device pixels to stay sharp on scaled screens: a side of 11 at a ratio
    // of 1.5 is 16.5, so 17 pixels are rendered and drawn into 11 units.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage image = symbolImage(name, tint, static_cast<int>(std::ceil(side * ratio)), weight, glyph);
    image.setDevicePixelRatio(ratio);
    // The symbol is a centred square on the shorter side. A rectangle of 30 by 20 gives a square
    // of 20 that starts 5 in from the left.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

// Converts a point size to the side of the symbol's square in whole units: 9 points give 10.8,
// rounded to 11.
double symbolSide(double points) { return std::round(points * 1.2); }

SymbolView::SymbolView(QString name, double points, QColor tint, FontWeight weight, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), points_(points), tint_(std::move(tint)), weight_(weight) {
    setAttribute(Qt::WA_TranslucentBackground);
    const int side = static_cast<int>(symbolSide(points_));
    // The size depends on the points alone, which no setter here changes, so the setters only
    // repaint.
    setFixedSize(side, side);
}

void SymbolView::setSymbol(const QString& name) {
    name_ = name;
    update();
}

void SymbolView::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

void SymbolView::setGlyphColor(std::optional<QColor> glyph) {
    glyph_ = std::move(glyph);
    update();
}

QSize SymbolView::sizeHint() const {
    const int side = static_cast<int>(symbolSide(points_));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSymbol(painter, rect(), name_, tint_, weight_, glyph_);
}

}  // namespace talvero::uikit

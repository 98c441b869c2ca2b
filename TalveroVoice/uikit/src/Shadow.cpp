#include "talvero/uikit/Shadow.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace talvero::uikit {

namespace {

// One pass of a running box blur of width 2 * r + 1 over a line of alpha values.
void boxBlurLine(const std::vector<float>& in, std::vector<float>& out, int count, int stride, int r,
                 std::size_t offset) {
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    float sum = 0;
    const auto at = [&](int i) { return (i < 0 || i >= count) ? 0.0f : in[offset + static_cast<std::size_t>(i) * stride]; };
    for (int i = -r; i <= r; ++i) sum += at(i);
    for (int i = 0; i < count; ++i) {
        out[offset + static_cast<std::size_t>(i) * stride] = sum * scale;
        sum += at(i + r + 1) - at(i - r);
    }
}

int boxRadius(double sigma) {
    return std::max(1, static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5)));
}

// Three box passes per axis approximate a Gaussian of standard deviation sigma.
void gaussianBlur(std::vector<float>& alpha, int width, int height, double sigma) {
    if (sigma <= 0) return;
    const int r = boxRadius(sigma);
    std::vector<float> scratch(alpha.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) boxBlurLine(alpha, scratch, width, 1, r, static_cast<std::size_t>(y) * width);
        for (int x = 0; x < width; ++x) boxBlurLine(scratch, alpha, height, width, r, static_cast<std::size_t>(x));
    }
}

// Where each line of a side maps in the side with the middle of its longest
// run of equal lines cut down to 2 * keep + 1 lines: every line of that run
// more than `keep` lines from its ends blurs alike, so one stands for all.
std::vector<int> squeezedLines(int count, int keep, const std::function<bool(int, int)>& equal) {
    int runStart = 0, bestStart = 0, bestEnd = count > 0 ? 1 : 0;
    for (int i = 1; i <= count; ++i) {
        if (i < count && equal(i, i - 1)) continue;
        if (i - runStart > bestEnd - bestStart) bestStart = runStart, bestEnd = i;
        runStart = i;
    }
    std::vector<int> map(static_cast<std::size_t>(count));
    const bool squeeze = bestEnd - bestStart > 2 * keep + 1;
    const int cut = squeeze ? (bestEnd - bestStart) - (2 * keep + 1) : 0;
    for (int i = 0; i < count; ++i) {
        if (!squeeze || i <= bestStart + keep) map[static_cast<std::size_t>(i)] = i;
        else if (i >= bestEnd - keep) map[static_cast<std::size_t>(i)] = i - cut;
        else map[static_cast<std::size_t>(i)] = bestStart + keep;
    }
    return map;
}

QImage makeShadowImage(const QSizeF& shape, double radius, const ShadowStyle& style, double ratio, double reach) {
    const int width = static_cast<int>(std::ceil((shape.width() + 2 * reach) * ratio));
    const int height = static_cast<int>(std::ceil((shape.height() + 2 * reach) * ratio));
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(reach, reach), shape), radius, radius);
        painter.fillPath(path, Qt::black);
    }
    // The straight middle of a card is most of its shadow: it is blurred
    // once, on a mask with the long runs of equal rows and columns cut short.
    const double sigma = style.blur / 2.0 * ratio;
    const int keep = 3 * boxRadius(sigma) + 2;
    const std::vector<int> rowOf = squeezedLines(height, keep, [&mask, width](int a, int b) {
        return std::memcmp(mask.constScanLine(a), mask.constScanLine(b), static_cast<std::size_t>(width)) == 0;
    });
    // Which columns differ from the one before, in one pass along the rows
    // (squeezedLines compares neighbours only).
    std::vector<char> columnDiffers(static_cast<std::size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 1; x < width; ++x) columnDiffers[static_cast<std::size_t>(x)] |= line[x] != line[x - 1];
    }
    const std::vector<int> columnOf = squeezedLines(width, keep, [&columnDiffers](int a, int b) {
        return b == a - 1 && columnDiffers[static_cast<std::size_t>(a)] == 0;
    });
    const int rows = height > 0 ? rowOf.back() + 1 : 0;
    const int columns = width > 0 ? columnOf.back() + 1 : 0;
    std::vector<float> alpha(static_cast<std::size_t>(rows) * columns);
    for (int y = 0; y < height; ++y) {
        if (y > 0 && rowOf[static_cast<std::size_t>(y)] == rowOf[static_cast<std::size_t>(y) - 1]) continue;
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            alpha[static_cast<std::size_t>(rowOf[static_cast<std::size_t>(y)]) * columns +
                  columnOf[static_cast<std::size_t>(x)]] = line[x];
        }
    }
    gaussianBlur(alpha, columns, rows, sigma);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const QColor color = style.color;
    const double opacity = color.alphaF();
    const int red = color.red(), green = color.green(), blue = color.blue();
    // Each blurred value is coloured once, then spread over the columns it stands for.
    std::vector<QRgb> colored(static_cast<std::size_t>(columns));
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (y > 0 && rowOf[static_cast<std::size_t>(y)] == rowOf[static_cast<std::size_t>(y) - 1]) {
            std::memcpy(line, image.constScanLine(y - 1), static_cast<std::size_t>(width) * sizeof(QRgb));
            continue;
        }
        const std::size_t row = static_cast<std::size_t>(rowOf[static_cast<std::size_t>(y)]) * columns;
        for (std::size_t c = 0; c < colored.size(); ++c) {
            const double a = alpha[row + c] / 255.0 * opacity;
            const int opaque = std::clamp(static_cast<int>(std::lround(a * 255.0)), 0, 255);
            colored[c] = qPremultiply(qRgba(red, green, blue, opaque));
        }
        for (int x = 0; x < width; ++x) {
            line[x] = colored[static_cast<std::size_t>(columnOf[static_cast<std::size_t>(x)])];
        }
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

QHash<QString, QImage>& shadowImages() {
    static QHash<QString, QImage> images;
    return images;
}

}  // namespace

double ShadowCache::reach(const ShadowStyle& style) { return std::ceil(style.blur * 1.5) + 1; }

void ShadowCache::paint(QPainter& painter, const QRectF& shape, double radius, const ShadowStyle& style) {
    if (style.color.alpha() == 0 || shape.isEmpty()) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double spread = reach(style);
    const QString key = QString("%1x%2|%3|%4|%5|%6")
                            .arg(shape.width())
                            .arg(shape.height())
                            .arg(radius)
                            .arg(style.blur)
                            .arg(style.color.rgba())
                            .arg(ratio);
    auto& images = shadowImages();
    auto it = images.constFind(key);
    if (it == images.constEnd()) {
        // Pages show a few card sizes; a window resize makes new ones.
        if (images.size() > 256) images.clear();
        it = images.insert(key, makeShadowImage(shape.size(), radius, style, ratio, spread));
    }
    painter.drawImage(shape.topLeft() + style.offset - QPointF(spread, spread), *it);
}

std::size_t ShadowCache::size() { return static_cast<std::size_t>(shadowImages().size()); }

void ShadowCache::clear() { shadowImages().clear(); }

}  // namespace talvero::uikit

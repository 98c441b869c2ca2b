/*
 * Arranges items from left to right and starts a new line when the next one does not fit.
 * flowLayoutSize measures and flowLayoutPlacements positions, both with the same rule for
 * breaking, so the height reported for a width fits the lines later placed in it. FlowLayout feeds
 * both with the size hints of its non-empty items; a change to the rule in one function has to be
 * made in the other.
 */
#include "talvero/uikit/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvero::uikit {

QSizeF flowLayoutSize(std::optional<double> proposedWidth, const std::vector<QSizeF>& items, double spacing,
                      double lineSpacing) {
    // Without a proposed width nothing exceeds the limit, so all items land on one line.
    const double available = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    for (const QSizeF& item : items) {
        // With 100 available, spacing 8 and widths 40, 40 and 30, the third item would start at 96
        // and end at 126, so it wraps. The test for x > 0 lets an item wider than the whole line
        // stay on the line it starts, with no empty line above it.
        if (x + item.width() > available && x > 0) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        x += item.width() + spacing;
        lineHeight = std::max(lineHeight, item.height());
    }
    // A finite proposal is returned as the width even when the lines are narrower. The last line's
    // height is added here because the loop adds a line's height only on a break.
    return {std::isfinite(available) ? available : x, y + lineHeight};
}

std::vector<QRectF> flowLayoutPlacements(const QRectF& bounds, const std::vector<QSizeF>& items, double spacing,
                                         double lineSpacing) {
    std::vector<QRectF> placements;
    placements.reserve(items.size());
    double x = bounds.left();
    double y = bounds.top();
    double lineHeight = 0;
    for (const QSizeF& item : items) {
        if (x > bounds.left() && x + item.width() > bounds.right()) {
            x = bounds.left();
            y += lineHeight + lineSpacing;
            lineHeight = 0;
        }
        placements.emplace_back(QPointF(x, y), item);
        x += item.width() + spacing;
        lineHeight = std::max(lineHeight, item.height());
    }
    return placements;
}

FlowLayout::FlowLayout(double spacing, double lineSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

// Qt walks a layout by index until it gets null, so an index out of range must not be an error.
QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

std::vector<QSizeF> FlowLayout::itemSizes() const {
    std::vector<QSizeF> sizes;
    for (const QLayoutItem* item : items_) {
        // Items of hidden widgets count as empty and take no room or spacing. setGeometry has to
        // skip the same items, since it matches sizes to items by position.
        if (item->isEmpty()) continue;
        sizes.emplace_back(item->sizeHint());
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(flowLayoutSize(width, itemSizes(), spacing_, lineSpacing_).height()));
}

QSize FlowLayout::sizeHint() const {
    const QSizeF size = flowLayoutSize(std::nullopt, itemSizes(), spacing_, lineSpacing_);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize FlowLayout::minimumSize() const {
    // Each line may hold one item: the widest item sets the minimum.
    QSize minimum;
    for (const QSizeF& size : itemSizes()) minimum = minimum.expandedTo(size.toSize());
    return minimum;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) shown.push_back(item);
    }
    // QRectF's right edge is left plus width, while QRect's is one less, so a 100-wide rectangle
    // breaks lines at 100 here, as it does in heightForWidth.
    const auto placements = flowLayoutPlacements(QRectF(rect), itemSizes(), spacing_, lineSpacing_);
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i]->setGeometry(placements[i].toRect());
}

}  // namespace talvero::uikit

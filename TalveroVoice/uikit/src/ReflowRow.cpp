/*
 * Lays blocks out side by side while the widget is wide enough and stacks them when it is not.
 * Resizes and layout requests both compare the current width with what the visible blocks need in
 * a row, and arrange() then switches one box layout between the two forms. The minimum size hint
 * goes down to the stacked need, so a parent can shrink the row far enough for the switch to
 * happen.
 */
#include "talvero/uikit/ReflowRow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QResizeEvent>
#include <QVariant>

#include <algorithm>

namespace talvero::uikit {

namespace {

// The width a block needs: its own minimum where set, else its layout's.
int smallestWidth(const QWidget& block) {
    // An Ignored policy tells layouts to disregard the size hint, so only an explicit minimum
    // counts.
    if (block.sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) return block.minimumWidth();
    return std::max(block.minimumWidth(), block.minimumSizeHint().width());
}

// Beside others, a row of blocks inside stays side by side.
int widthBeside(const QWidget& block) {
    // A nested row's size hint gives its stacked width. Using that here would keep the outer row
    // side by side at widths where the inner one has to stack.
    if (const auto* row = dynamic_cast<const ReflowRow*>(&block)) return std::max(block.minimumWidth(), row->sideBySideWidth());
    return smallestWidth(block);
}

bool fixedWidth(const QWidget& block) { return block.minimumWidth() > 0 && block.minimumWidth() == block.maximumWidth(); }

}  // namespace

ReflowRow::ReflowRow(int spacing, int stackedSpacing, QWidget* parent)
    : QWidget(parent),
      layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)),
      spacing_(spacing),
      stackedSpacing_(stackedSpacing) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing_);
}

namespace {

constexpr const char* kSideBySideAlignment = "reflowSideBySideAlignment";

Qt::Alignment alignment(const QWidget& block, bool sideBySide) {
    // A block without the property reads as 0, which is no alignment.
    if (sideBySide) return Qt::Alignment(block.property(kSideBySideAlignment).toInt());
    return fixedWidth(block) ? Qt::AlignLeft : Qt::Alignment();
}

}  // namespace

void ReflowRow::addBlock(QWidget* block, int stretch, Qt::Alignment sideBySide) {
    // The layout holds only the alignment now in force, so the side-by-side one is kept on the
    // block for arrange() to restore after stacking.
    block->setProperty(kSideBySideAlignment, static_cast<int>(sideBySide));
    layout_->addWidget(block, stretch, alignment(*block, sideBySide_));
}

// Blocks needing 200 and 150 with a spacing of 16 give 366. A hidden block adds neither width nor
// gap, and a row with nothing shown gives 0.
int ReflowRow::sideBySideWidth() const {
    int width = 0;
    int shown = 0;
    for (int i = 0; i < layout_->count(); ++i) {
        const QWidget* block = layout_->itemAt(i)->widget();
        if (!block || block->isHidden()) continue;
        width += widthBeside(*block);
        ++shown;
    }
    return width + std::max(0, shown - 1) * spacing_;
}

QSize ReflowRow::minimumSizeHint() const {
    // Never wider than the blocks need stacked: narrower, they stack.
    const QSize current = QWidget::minimumSizeHint();
    int stacked = 0;
    for (int i = 0; i < layout_->count(); ++i) {
        const QWidget* block = layout_->itemAt(i)->widget();
        if (block && !block->isHidden()) stacked = std::max(stacked, smallestWidth(*block));
    }
    return {std::min(current.width(), stacked), current.height()};
}

void ReflowRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width() >= sideBySideWidth());
}

bool ReflowRow::event(QEvent* event) {
    // A block's smallest width changes with what it shows.
    if (event->type() == QEvent::LayoutRequest) arrange(width() >= sideBySideWidth());
    return QWidget::event(event);
}

void ReflowRow::arrange(bool sideBySide) {
    // Switching the layout causes new layout requests, which come back through event(). Returning
    // when nothing changes ends that cycle.
    if (sideBySide == sideBySide_) return;
    sideBySide_ = sideBySide;
    layout_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout_->setSpacing(sideBySide ? spacing_ : stackedSpacing_);
    for (int i = 0; i < layout_->count(); ++i) {
        QWidget* block = layout_->itemAt(i)->widget();
        if (!block) continue;
        layout_->setAlignment(block, alignment(*block, sideBySide));
    }
}

}  // namespace talvero::uikit

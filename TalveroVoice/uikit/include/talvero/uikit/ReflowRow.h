#pragma once
// A row of a page's blocks (cards, columns) that stacks them when the width
// it is given cannot hold them side by side, each at its smallest width:
// side by side, blocks are top-aligned; stacked, a block of a fixed width
// keeps it, aligned left, and the others take the full width. Its smallest
// width is the stacked one, so a narrow window never scrolls sideways.
// Main thread only.

#include <QWidget>

class QBoxLayout;

namespace talvero::uikit {

class ReflowRow : public QWidget {
public:
    // `spacing` between the blocks side by side, `stackedSpacing` stacked.
    explicit ReflowRow(int spacing, int stackedSpacing, QWidget* parent = nullptr);

    // Appends a block; `stretch` shares the width left side by side, where
    // it is placed by `sideBySide` (at the top unless told otherwise).
    void addBlock(QWidget* block, int stretch = 0, Qt::Alignment sideBySide = Qt::AlignTop);
    bool sideBySide() const { return sideBySide_; }
    // The width its blocks need side by side (a row inside counted side by side too).
    int sideBySideWidth() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void arrange(bool sideBySide);

    QBoxLayout* layout_;
    int spacing_;
    int stackedSpacing_;
    bool sideBySide_ = true;
};

}  // namespace talvero::uikit

#pragma once
// A wrapping row layout: items left to right at their ideal sizes, a new line
// whenever the next item would cross the right edge (an item wider than the
// line goes alone on its own line and overflows). Lines are left- and
// top-aligned. Main thread only.

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace talvero::uikit {

// The size the layout needs for items of these ideal sizes under a proposed
// width (none: unbounded). With an unbounded width the reported width is the
// final x, one `spacing` after the last item included.
QSizeF flowLayoutSize(std::optional<double> proposedWidth, const std::vector<QSizeF>& items, double spacing,
                      double lineSpacing);

// Where each item goes within `bounds`.
std::vector<QRectF> flowLayoutPlacements(const QRectF& bounds, const std::vector<QSizeF>& items, double spacing,
                                         double lineSpacing);

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    FlowLayout(double spacing, double lineSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    double itemSpacing() const { return spacing_; }
    double lineSpacing() const { return lineSpacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> itemSizes() const;

    QList<QLayoutItem*> items_;
    double spacing_;
    double lineSpacing_;
};

}  // namespace talvero::uikit

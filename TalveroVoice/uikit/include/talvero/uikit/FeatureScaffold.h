#pragma once
// The container of the main window's pages: a vertical scroll view on the
// `canvas` colour holding a leading-aligned column of the page's items, 22
// points apart, at most `maxWidth` wide, padded 32 left and right, 30 on top
// and 36 at the bottom, centred in the width and pinned to the top. Main
// thread only.

#include <QScrollArea>

class QVBoxLayout;

namespace talvero::uikit {

class FeatureScaffold : public QScrollArea {
    Q_OBJECT
public:
    explicit FeatureScaffold(double maxWidth, QWidget* parent = nullptr);

    // Appends one of the page's items, stretched to the column's width.
    void addItem(QWidget* item);
    // The column's layout, for items that need their own alignment.
    QVBoxLayout* column() const { return column_; }
    // The column widget (its width is at most maxWidth).
    QWidget* columnWidget() const { return columnWidget_; }
    double maxWidth() const { return maxWidth_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyCanvas();
    void bringIntoView(QWidget* control);

    double maxWidth_;
    QWidget* columnWidget_;
    QVBoxLayout* column_;
};

}  // namespace talvero::uikit

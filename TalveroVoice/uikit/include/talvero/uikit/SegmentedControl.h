#pragma once
// A row of mutually exclusive choices in a `sunken` capsule track; the chosen
// segment sits on `surfaceRaised` with a hairline border. Labels ("Archivo"
// 12 medium) are plain text. One stop of the Tab order: the keyboard focus
// is on the chosen segment (its ring drawn around it), and the arrow keys
// (Home and End too) move the choice and the focus with it. To a screen
// reader each segment is a radio button (or a tab, for segments that switch
// pages), named by its label, checked when chosen, pressed to choose it;
// the chosen one holds the focus while the control does. Main thread only.

#include <QStringList>
#include <QWidget>

namespace talvero::uikit {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QStringList labels, int current = 0, QWidget* parent = nullptr);

    int currentIndex() const { return current_; }
    // Out-of-range indices are ignored.
    void setCurrentIndex(int index);
    const QStringList& labels() const { return labels_; }
    // The segment under a point in the control's coordinates, or -1.
    int segmentAt(const QPoint& point) const;
    // A segment's bounds in the control's coordinates.
    QRect segmentGeometry(int index) const;

    // Segments that switch pages: tabs to a screen reader.
    void setSwitchesPages(bool pages) { switchesPages_ = pages; }
    bool switchesPages() const { return switchesPages_; }
    // What a screen reader says for each segment where its label is short
    // ("7D"); empty or short lists fall back to the labels.
    void setSpokenLabels(QStringList spoken) { spoken_ = std::move(spoken); }
    QString spokenLabel(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRectF segmentRect(int index) const;

    QStringList labels_;
    QStringList spoken_;
    int current_;
    bool switchesPages_ = false;
};

}  // namespace talvero::uikit

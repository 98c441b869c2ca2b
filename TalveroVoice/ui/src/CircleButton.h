#pragma once
// A 28 × 28 round button with a symbol, for the capsules' cancel and stop.

#include <QAbstractButton>
#include <QColor>

namespace talvero::ui {

class CircleButton : public QAbstractButton {
    Q_OBJECT
public:
    CircleButton(QString symbol, QColor fill, QColor tint, bool bold, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor fill_;
    QColor tint_;
    bool bold_;
};

}  // namespace talvero::ui

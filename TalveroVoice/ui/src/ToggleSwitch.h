#pragma once
// A small switch-style toggle (the label hidden): a capsule track in the
// accent colour when on, `hairline` when off, with a white knob. A checkable
// button, so `toggled` and accessibility come from Qt. Main thread only.

#include <QAbstractButton>

namespace talvero::ui {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace talvero::ui

#pragma once
// A transparent area that moves its window when dragged (the window system's
// own move, so it works on Wayland too), with the open-hand pointer. Main
// thread only.

#include <QWidget>

#include <functional>

class QWindow;

namespace talvero::uikit {

class WindowDragArea : public QWidget {
    Q_OBJECT
public:
    // Starts a move of `window`; true when the window system took it.
    using Mover = std::function<bool(QWindow* window)>;

    explicit WindowDragArea(QWidget* parent = nullptr);

    // Tests observe the request instead of the window system.
    void setMover(Mover mover);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Mover mover_;
};

}  // namespace talvero::uikit

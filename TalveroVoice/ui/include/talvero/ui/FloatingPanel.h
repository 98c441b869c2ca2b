#pragma once
// A floating capsule window: frameless, above other windows, shown without
// taking the keyboard focus from the application in front, translucent, out
// of the task bar and the window switcher. The status panel lets clicks
// through to the window below. Where no compositor blends the window with
// the desktop, its transparent pixels would show as a black box: there the
// window is cut to what its content draws. Given the layer shell (Wayland
// compositors hand an ordinary window the keyboard as it maps), the panel is
// no window of its own: it draws into an overlay surface and takes the
// pointer events that surface gets. As the screens change (one shrinks,
// another is added or goes) the panel is moved as little as it takes to lie
// wholly on the screen it shows on. Main thread only.

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>

class QScreen;
class QTimer;

namespace talvero::desktop {
class OverlaySurface;
class WaylandOverlays;
}  // namespace talvero::desktop

namespace talvero::ui {

class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    // `content` fills the panel, which is `size` large and owns it.
    // `composited`: a compositor blends the panel's translucent pixels.
    // `overlays`: the layer shell's surfaces, where the compositor offers them.
    FloatingPanel(QWidget* content, QSize size, bool passesClicks, bool composited = true,
                  const std::shared_ptr<desktop::WaylandOverlays>& overlays = {});
    ~FloatingPanel() override;

    QWidget* content() const { return content_; }
    bool passesClicks() const { return passesClicks_; }
    bool composited() const { return composited_; }
    // Drawn into a layer-shell overlay surface rather than shown as a window.
    bool onOverlay() const { return overlay_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The overlay surface shows what the panel draws now.
    void drawOverlay();
    // A pointer event on the overlay, as the widget under it would get it from a window.
    void forwardPointer(int kind, QPointF at, bool left);
    void watch(QObject* object);
    // Follows every screen's changes, this one's included.
    void watchScreen(QScreen* screen);
    // Moved onto the screen holding most of it, if it is not wholly on it.
    void keepOnScreen();
    void queueShape();
    void updateShape();

    QWidget* content_;
    bool passesClicks_;
    bool composited_;
    bool shapeQueued_ = false;
    std::unique_ptr<desktop::OverlaySurface> overlay_;
    QTimer* frames_ = nullptr;   // redraws the overlay while shown
    QImage lastFrame_;           // what the overlay shows
    QPointer<QWidget> pressed_;  // takes the pointer until the button comes up
};

// The pixels of `content` that it draws at least half opaque, in its own
// coordinates (what a panel without a compositor keeps of itself).
QRegion drawnRegion(QWidget& content);

}  // namespace talvero::ui

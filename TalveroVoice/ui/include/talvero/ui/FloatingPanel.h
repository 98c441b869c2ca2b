#pragma once
// A floating capsule window: frameless, above other windows, shown without
// taking the keyboard focus from the application in front, translucent, out
// of the task bar and the window switcher. The status panel lets clicks
// through to the window below. Where no compositor blends the window with
// the desktop, its transparent pixels would show as a black box: there the
// window is cut to what its content draws. Main thread only.

#include <QRegion>
#include <QWidget>

namespace talvero::ui {

class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    // `content` fills the panel, which is `size` large and owns it.
    // `composited`: a compositor blends the panel's translucent pixels.
    FloatingPanel(QWidget* content, QSize size, bool passesClicks, bool composited = true);

    QWidget* content() const { return content_; }
    bool passesClicks() const { return passesClicks_; }
    bool composited() const { return composited_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watch(QObject* object);
    void queueShape();
    void updateShape();

    QWidget* content_;
    bool passesClicks_;
    bool composited_;
    bool shapeQueued_ = false;
};

// The pixels of `content` that it draws at least half opaque, in its own
// coordinates (what a panel without a compositor keeps of itself).
QRegion drawnRegion(QWidget& content);

}  // namespace talvero::ui

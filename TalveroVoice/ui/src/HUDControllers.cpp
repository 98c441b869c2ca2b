/*
 * Puts two kinds of floating panel on screen: the transcript overlay and a status message that
 * goes away by itself. Each controller holds at most one panel, builds a view for it, places it
 * through PanelPlacement and takes it down with orderOut(). PanelPlacement turns the stored
 * position setting and the screen geometry into a top-left corner. The status controller also
 * keeps the pending timer task, which has to go together with its panel.
 */
#include "talvero/ui/HUDControllers.h"

#include "talvero/ui/FloatingPanel.h"
#include "talvero/ui/StatusHUDView.h"
#include "talvero/ui/TranscriptOverlayView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace talvero::ui {

namespace {

// No message stays longer than a day, whatever the caller passes.
constexpr double longestStatusSeconds = 24 * 60 * 60;

ScreenRect screenRect(const QRect& rect) {
    return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
            static_cast<double>(rect.height())};
}

class QtScreenLayout final : public ScreenLayout {
public:
    std::vector<ScreenGeometry> screens() const override {
        std::vector<ScreenGeometry> all;
        for (QScreen* screen : QGuiApplication::screens()) {
            all.push_back({screenRect(screen->geometry()), screenRect(screen->availableGeometry())});
        }
        return all;
    }
    std::optional<ScreenGeometry> mainScreen() const override {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return std::nullopt;
        return ScreenGeometry{screenRect(screen->geometry()), screenRect(screen->availableGeometry())};
    }
    ScreenPoint mouseLocation() const override {
        const QPoint at = QCursor::pos();
        return {static_cast<double>(at.x()), static_cast<double>(at.y())};
    }
};

// Hides the panel at once but leaves its deletion to the event loop, so this can run while the
// panel is still handling an event. Clearing the pointer makes a second call do nothing.
void orderOut(QPointer<FloatingPanel>& panel) {
    if (!panel) return;
    panel->hide();
    panel->deleteLater();
    panel.clear();
}

}  // namespace

// A setting other than "top" or "bottom" means following the pointer, or the bottom edge where the
// pointer cannot be read globally.
CapsulePosition PanelPlacement::positionFor(std::string_view setting) const {
    if (setting == "top") return CapsulePosition::top;
    if (setting == "bottom") return CapsulePosition::bottom;
    return globalPointer ? CapsulePosition::cursor : CapsulePosition::bottom;
}

void PanelPlacement::place(FloatingPanel& panel, std::string_view setting, double margin) const {
    if (!screens) return;
    const ScreenPoint origin =
        panelOrigin(positionFor(setting), panel.width(), panel.height(), margin, *screens);
    // Rounds to the nearest whole point, where a bare cast would turn 99.6 into 99.
    panel.move(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
}

PanelPlacement desktopPanelPlacement(std::shared_ptr<desktop::WaylandOverlays> overlays) {
    // Wayland gives no pointer position outside our own windows.
    return {std::make_shared<QtScreenLayout>(), QGuiApplication::platformName() != QLatin1String("wayland"),
            desktopCompositing, std::move(overlays)};
}

// The height has a floor of 140: a tallest view of 96 gives 420 by 140, one of 180 gives 420 by
// 180.
QSize capsulePanelSize(const TranscriptOverlayView& view) {
    return QSize(420, std::max(140, view.tallestHeight()));
}

OverlayHUDController::OverlayHUDController(pages::OverlayMode mode, PanelPlacement placement)
    : mode_(mode), placement_(std::move(placement)) {}
OverlayHUDController::~OverlayHUDController() { hide(); }

void OverlayHUDController::show(pages::OverlayState& state) {
    // A live overlay already up is kept where it is; in another mode the panel is rebuilt from the
    // current state.
    if (panel_ && mode_ == pages::OverlayMode::live) return;
    orderOut(panel_);
    auto* view = new TranscriptOverlayView(mode_, state);
    panel_ = new FloatingPanel(view, capsulePanelSize(*view), false, placement_.composited(), placement_.overlays);
    placement_.place(*panel_, state.capsulePositionRaw.get());
    panel_->show();
}

void OverlayHUDController::hide() { orderOut(panel_); }

StatusHUDController::StatusHUDController(PanelPlacement placement, std::shared_ptr<TimerScheduler> timers)
    : placement_(std::move(placement)), timers_(std::move(timers)) {}
StatusHUDController::~StatusHUDController() { hide(); }

void StatusHUDController::show(const QString& text, pages::OverlayState& state, const QString& symbol,
                               double seconds) {
    hide();
    auto* view = new StatusHUDView(text, symbol);
    panel_ = new FloatingPanel(view, view->sizeHint(), true, placement_.composited(), placement_.overlays);
    placement_.place(*panel_, state.capsulePositionRaw.get());
    panel_->show();
    // NaN and infinity become 0 and must be caught first, since clamp() would let NaN through.
    // Then -3 gives 0, 1.25 gives 1250 ms, and 100000 is cut to 86400 seconds.
    const double shown = std::isfinite(seconds) ? std::clamp(seconds, 0.0, longestStatusSeconds) : 0.0;
    // The task only ever hides the panel it was started for: hide() cancels it.
    hideTask_ = timers_->after(std::chrono::milliseconds(std::llround(shown * 1000)), [this] {
        // The task is already running, so its handle is dropped first and hide() does not try to
        // cancel it.
        hideTask_.reset();
        hide();
    });
}

void StatusHUDController::hide() {
    if (hideTask_) timers_->cancel(*std::exchange(hideTask_, std::nullopt));
    orderOut(panel_);
}

}  // namespace talvero::ui

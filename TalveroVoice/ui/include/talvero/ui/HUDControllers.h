#pragma once
// The three floating capsules' controllers: recording (the overlay in
// dictation mode), live (the overlay in live mode) and status (a message that
// hides itself). Each puts at most one panel on screen, placed by the
// capsule-position setting; a hidden panel is destroyed, never reused.
// Main thread only; the overlay state passed to show must outlive the panel.

#include "talvero/CapsulePosition.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/TranscriptOverlayModel.h"

#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace talvero::desktop {
class WaylandOverlays;
}

namespace talvero::ui {

class FloatingPanel;
class TranscriptOverlayView;

// Where panels go: the screens, and whether the pointer's position is known
// desktop-wide (not on Wayland), without which "cursor" places as "bottom";
// and whether a compositor runs as a panel is made (empty: one does).
struct PanelPlacement {
    std::shared_ptr<const ScreenLayout> screens;
    bool globalPointer = true;
    std::function<bool()> compositing;
    // The layer shell's surfaces, where panels never take the keyboard (null: ordinary windows).
    std::shared_ptr<desktop::WaylandOverlays> overlays;

    // "top" and "bottom" as named; any other text is cursor.
    CapsulePosition positionFor(std::string_view setting) const;
    // Moves `panel` (of its own size) to where the setting puts it.
    void place(FloatingPanel& panel, std::string_view setting, double margin = 24) const;
    bool composited() const { return !compositing || compositing(); }
};

// Whether a compositor blends windows on this desktop now: always on Wayland,
// on X11 while a compositing manager owns the screen's selection.
bool desktopCompositing();

// The desktop's screens, pointer and compositor, from Qt; panels on `overlays` where given.
PanelPlacement desktopPanelPlacement(std::shared_ptr<desktop::WaylandOverlays> overlays = {});

// The recording and live capsules' panel: 420 x 140, taller where the
// overlay needs more for its three lines of transcript.
QSize capsulePanelSize(const TranscriptOverlayView& view);

// The recording and live capsules: the overlay in dictation or live mode.
class OverlayHUDController {
public:
    OverlayHUDController(pages::OverlayMode mode, PanelPlacement placement);
    ~OverlayHUDController();
    OverlayHUDController(const OverlayHUDController&) = delete;
    OverlayHUDController& operator=(const OverlayHUDController&) = delete;

    // Dictation: replaces any panel on screen with a new one at the setting's
    // place. Live: does nothing while a panel is up, which keeps its content
    // and where it was dragged.
    void show(pages::OverlayState& state);
    void hide();
    FloatingPanel* panel() const { return panel_; }

private:
    pages::OverlayMode mode_;
    PanelPlacement placement_;
    QPointer<FloatingPanel> panel_;
};

class RecordingHUDController final : public OverlayHUDController {
public:
    explicit RecordingHUDController(PanelPlacement placement)
        : OverlayHUDController(pages::OverlayMode::dictation, std::move(placement)) {}
};

class LiveHUDController final : public OverlayHUDController {
public:
    explicit LiveHUDController(PanelPlacement placement)
        : OverlayHUDController(pages::OverlayMode::live, std::move(placement)) {}
};

class StatusHUDController {
public:
    StatusHUDController(PanelPlacement placement, std::shared_ptr<TimerScheduler> timers);
    ~StatusHUDController();
    // Replaces any message on screen and hides this one `seconds` later
    // (a time that is negative or not finite hides at the next turn).
    void show(const QString& text, pages::OverlayState& state, const QString& symbol, double seconds);
    void hide();
    FloatingPanel* panel() const { return panel_; }

private:
    PanelPlacement placement_;
    std::shared_ptr<TimerScheduler> timers_;
    QPointer<FloatingPanel> panel_;
    std::optional<TimerScheduler::TimerID> hideTask_;
};

}  // namespace talvero::ui

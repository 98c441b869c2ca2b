/*
 * Adapts the Qt overlay and status controllers to the panel interfaces the core works with. Each
 * adapter owns an overlay state that its controller is shown with. Showing a capsule first fills
 * that state from the environment and points its actions back at it, then opens the panel; the
 * status panel copies only the capsule position. The settings store is held by reference, so it
 * must outlive the panels made here.
 */
#include "CorePanels.h"

#include "talvero/AppEnvironment.h"
#include "talvero/SettingsStore.h"
#include "talvero/ui/FloatingPanel.h"
#include "talvero/ui/HUDControllers.h"

#include <utility>
#include <vector>

namespace talvero::app {

namespace {

// Copies `source` into `target` now and on every change, while subscribed.
template <typename T>
platform::Subscription mirror(platform::Observable<T>& source, platform::Observable<T>& target) {
    target.set(source.get());
    // The callback keeps a reference to `target`, so the returned subscription has to end before
    // `target` does.
    return source.observe([&target](const T& value) { target.set(value); });
}

class CapsuleAdapter final : public CapsulePanel {
public:
    CapsuleAdapter(pages::OverlayMode mode, SettingsStore& settings, std::shared_ptr<desktop::WaylandOverlays> overlays)
        : settings_(settings), controller_(mode, ui::desktopPanelPlacement(std::move(overlays))) {}

    void show(AppEnvironment& environment) override {
        // A second show() without a hide() between would otherwise add a second set of mirrors on
        // top of the first.
        subscriptions_.clear();
        subscriptions_.push_back(mirror(environment.elapsed, state_.elapsed));
        subscriptions_.push_back(mirror(environment.levels, state_.levels));
        subscriptions_.push_back(mirror(environment.liveLevels, state_.liveLevels));
        subscriptions_.push_back(mirror(environment.dictationPreview, state_.dictationPreview));
        subscriptions_.push_back(mirror(environment.liveStatus, state_.liveStatus));
        // This and the position are read once per show(): a change while the capsule is open
        // appears only at the next one.
        state_.defaultModelActive.set(environment.isDefaultModelActive());
        state_.capsulePositionRaw.set(settings_.capsulePositionRaw.get());
        // The actions stay in state_ after hide(), so they hold the environment weakly and do
        // nothing once it is gone. The environment must already be owned by a shared_ptr, or
        // `weak` is empty from the start.
        const std::weak_ptr<AppEnvironment> weak = environment.weak_from_this();
        state_.cancelDictation = [weak] {
            if (auto env = weak.lock()) env->cancelDictation();
        };
        state_.stopRecording = [weak] {
            if (auto env = weak.lock()) env->stopRecording(false);
        };
        state_.stopLiveListening = [weak] {
            if (auto env = weak.lock()) env->stopLiveListening(true, true);
        };
        state_.undoLiveInsertionAndStop = [weak] {
            if (auto env = weak.lock()) env->undoLiveInsertionAndStop();
        };
        // Last, so the controller never starts from the previous showing's values.
        controller_.show(state_);
    }
    void hide() override {
        controller_.hide();
        subscriptions_.clear();
    }

private:
    SettingsStore& settings_;
    pages::OverlayState state_;
    ui::OverlayHUDController controller_;
    // Declared after state_ and so destroyed before it, since the mirrors write into state_ by
    // reference.
    std::vector<platform::Subscription> subscriptions_;
};

class StatusAdapter final : public StatusPanel {
public:
    StatusAdapter(SettingsStore& settings, std::shared_ptr<TimerScheduler> timers,
                  std::shared_ptr<desktop::WaylandOverlays> overlays)
        : settings_(settings), controller_(ui::desktopPanelPlacement(std::move(overlays)), std::move(timers)) {}
    void show(const std::string& title, const std::string& symbol, double seconds) override {
        // Read at each call, so a changed position applies from the next status on.
        state_.capsulePositionRaw.set(settings_.capsulePositionRaw.get());
        controller_.show(QString::fromStdString(title), state_, QString::fromStdString(symbol), seconds);
    }
    void hide() override { controller_.hide(); }

private:
    SettingsStore& settings_;
    pages::OverlayState state_;
    ui::StatusHUDController controller_;
};

}  // namespace

std::shared_ptr<CapsulePanel> makeRecordingPanel(SettingsStore& settings,
                                                 std::shared_ptr<desktop::WaylandOverlays> overlays) {
    return std::make_shared<CapsuleAdapter>(pages::OverlayMode::dictation, settings, std::move(overlays));
}
// Differs from the recording panel only in its mode; each has its own state and subscriptions, so
// hiding one leaves the other's mirrors running.
std::shared_ptr<CapsulePanel> makeLivePanel(SettingsStore& settings, std::shared_ptr<desktop::WaylandOverlays> overlays) {
    return std::make_shared<CapsuleAdapter>(pages::OverlayMode::live, settings, std::move(overlays));
}
std::shared_ptr<StatusPanel> makeStatusPanel(SettingsStore& settings, std::shared_ptr<TimerScheduler> timers,
                                             std::shared_ptr<desktop::WaylandOverlays> overlays) {
    return std::make_shared<StatusAdapter>(settings, std::move(timers), std::move(overlays));
}

}  // namespace talvero::app

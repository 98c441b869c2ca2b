#pragma once
// The settings page's own state and the frame's operations: the selected
// pane, the microphones found on appearing, the two confirmations and what
// confirming each does. Everything durable lives in the settings store, the
// persistent store and the model store. Main thread only.

#include "talvero/StoreError.h"
#include "talvero/pages/SettingsPane.h"
#include "talvero/pages/ViewModel.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {
class SoundServerSourceWatch;
}

namespace talvero {
struct AudioInputDevice;
class ModelContext;
class ModelStore;
class PermissionsCenter;
class SettingsStore;
}  // namespace talvero

namespace talvero::pages {

struct SettingsModelServices {
    std::shared_ptr<SettingsStore> settings;            // required
    ModelContext* context = nullptr;                    // the store's main context; none: nothing to delete
    std::shared_ptr<ModelStore> modelStore;             // none: no model to remove
    std::shared_ptr<PermissionsCenter> permissions;     // none: nothing refreshed
    std::function<std::vector<AudioInputDevice>()> listDevices;  // empty: talvero::listInputDevices
    std::function<void()> haptic;  // performs the alignment pattern; empty: no haptic device
    // Runs a function on the main thread, from any thread; empty: the Qt event loop.
    std::function<void(std::function<void()>)> toMain;
    // Tells `changed` (from any thread) while the result lives that the devices
    // may differ; empty: talvero::watchInputDevices, unless listDevices is given.
    std::function<std::unique_ptr<platform::audio::SoundServerSourceWatch>(std::function<void()> changed)> watchDevices;
    // Where the microphones are listed, so a stuck sound server never holds
    // the window (the list then comes through toMain); empty: listed in place.
    std::function<void(std::function<void()>)> runInBackground;
};

class SettingsModel : public ViewModel {
    Q_OBJECT
public:
    explicit SettingsModel(SettingsModelServices services, QObject* parent = nullptr);
    ~SettingsModel() override;

    SettingsPane pane() const { return pane_; }
    void setPane(SettingsPane pane);
    const std::vector<AudioInputDevice>& microphones() const { return microphones_; }
    bool showAdvancedDictation = false;

    // Each time the page appears: lists the microphones, forgets a chosen
    // microphone that is no longer there (back to the system default) and
    // refreshes the permission states. From then on, while the model lives,
    // a microphone plugged in or removed is listed again at once (the chosen
    // one is kept then: it may come back). With runInBackground the list
    // comes later; the one shown before stays meanwhile.
    void refreshOnAppear();

    // "Delete everything": every transcript of the store, in short
    // transactions away from the main thread; returns at once. `done` runs on the main
    // thread when it has ended: with nothing once the transcripts are gone
    // (the pages have reloaded by then), or with why none were deleted (its
    // code says whether the next start deletes them: all but notAsked).
    // Without a store it runs at once with nothing. Ignored while a deletion runs.
    void deleteAllTranscripts(std::function<void(std::optional<StoreError> error)> done = {});
    bool deletingTranscripts() const { return deleting_; }
    // "Remove models": one removal per installed catalogue row, in catalogue
    // order; returns the ids whose removal was started.
    std::vector<std::string> removeAllModels();

    // The settings haptic tap: the alignment pattern, only while haptic feedback is on.
    void hapticTap() const;

    SettingsStore& settings() const { return *services_.settings; }
    const SettingsModelServices& services() const { return services_; }

private:
    void watchMicrophones();
    // Lists the microphones; `appearing`: a chosen one not listed is forgotten.
    void listMicrophones(bool appearing);
    void adoptMicrophones(std::vector<AudioInputDevice> listed, bool appearing);

    SettingsModelServices services_;
    SettingsPane pane_ = SettingsPane::essentials;
    std::vector<AudioInputDevice> microphones_;
    bool deleting_ = false;
    // One listing at a time on the worker; asked again meanwhile, it lists once more after.
    bool listing_ = false;
    bool listAgain_ = false;
    bool forgetAfterList_ = false;
    // A device change is being handed to the main thread: later ones join it.
    std::shared_ptr<std::atomic<bool>> relistQueued_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<platform::audio::SoundServerSourceWatch> deviceWatch_;
};

}  // namespace talvero::pages

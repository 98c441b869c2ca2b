/*
 * Backs the settings pages: the pane shown, the microphone list, and the removal of transcripts
 * and models. Microphones are listed on a background runner if there is one and adopted on the
 * main thread, and a device watch asks for a new listing when something changes. Callbacks hold
 * the model through QPointer, so a result that comes after its end is not applied to it. The
 * settings service must be present, while the others may be absent.
 */
#include "talvero/pages/SettingsModel.h"

#include "talvero/AudioDevices.h"
#include "talvero/MainTask.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"

#include "platform/audio/SoundServerSourceWatch.h"

#include <QPointer>

#include <algorithm>
#include <set>
#include <utility>

namespace talvero::pages {

SettingsModel::SettingsModel(SettingsModelServices services, QObject* parent)
    : ViewModel(parent), services_(std::move(services)) {
    if (services_.modelStore) track(services_.modelStore->installedIDs);
}

SettingsModel::~SettingsModel() = default;

void SettingsModel::setPane(SettingsPane pane) {
    if (pane == pane_) return;
    pane_ = pane;
    Q_EMIT changed();
}

void SettingsModel::hapticTap() const {
    if (services_.settings->hapticFeedback.get() && services_.haptic) services_.haptic();
}

void SettingsModel::refreshOnAppear() {
    // The watch starts before the first listing, so a device that comes or goes in between still
    // leads to a new one.
    watchMicrophones();
    listMicrophones(true);
    if (services_.permissions) services_.permissions->refreshStatuses();
    Q_EMIT changed();
}

void SettingsModel::listMicrophones(bool appearing) {
    std::function<std::vector<AudioInputDevice>()> list =
        services_.listDevices ? services_.listDevices : std::function<std::vector<AudioInputDevice>()>(&listInputDevices);
    if (!services_.runInBackground) {
        adoptMicrophones(list(), appearing);
        return;
    }
    // One listing runs at a time, and calls made meanwhile merge into a single rerun. Three calls
    // during a listing give one more, which counts as appearing if at least one of the three did.
    if (listing_) {
        listAgain_ = true;
        forgetAfterList_ = forgetAfterList_ || appearing;
        return;
    }
    listing_ = true;
    auto toMain = services_.toMain ? services_.toMain : MainContext::qtExecutor();
    services_.runInBackground([list, toMain, appearing, self = QPointer<SettingsModel>(this)] {
        auto listed = list();
        toMain([self, appearing, listed = std::move(listed)]() mutable {
            if (!self) return;
            // Cleared before the rerun below; otherwise that call would find a listing under way
            // and only queue itself again.
            self->listing_ = false;
            self->adoptMicrophones(std::move(listed), appearing);
            if (std::exchange(self->listAgain_, false)) self->listMicrophones(std::exchange(self->forgetAfterList_, false));
        });
    });
}

void SettingsModel::adoptMicrophones(std::vector<AudioInputDevice> listed, bool appearing) {
    const std::string chosen = services_.settings->microphoneUID.get();
    // A chosen microphone that is missing is forgotten only as the page appears. One unplugged
    // while the page is open stays chosen, so it still applies when plugged in again.
    if (appearing && !chosen.empty()) {
        const bool found = std::any_of(listed.begin(), listed.end(),
                                       [&](const AudioInputDevice& device) { return device.uid == chosen; });
        if (!found) services_.settings->microphoneUID.set(std::string());
    }
    // An unchanged list sends no signal, so repeated device notices do not redraw the page.
    if (listed == microphones_) return;
    microphones_ = std::move(listed);
    Q_EMIT changed();
}

void SettingsModel::watchMicrophones() {
    if (deviceWatch_) return;
    // Told on the watch's thread: only the main thread reads the list again.
    auto toMain = services_.toMain ? services_.toMain : MainContext::qtExecutor();
    std::function<void()> changed = [toMain, queued = relistQueued_, self = QPointer<SettingsModel>(this)] {
        // A burst of notices queues one listing. The flag is shared with the callback because the
        // watch's thread may use it independently of the model.
        if (queued->exchange(true)) return;
        toMain([queued, self] {
            // Cleared before the list is read, so a change that comes during the reading queues
            // another listing.
            queued->store(false);
            if (self) self->listMicrophones(false);
        });
    };
    if (services_.watchDevices) {
        deviceWatch_ = services_.watchDevices(std::move(changed));
    } else if (!services_.listDevices) {
        // Only the built-in listing gets the built-in watch: a supplied listDevices without its
        // own watchDevices is not watched.
        deviceWatch_ = watchInputDevices(std::move(changed));
    }
}


void SettingsModel::deleteAllTranscripts(std::function<void(std::optional<StoreError>)> done) {
    // A call during a running deletion is dropped, and its done is not called.
    if (deleting_) return;
    if (!services_.context) {
        // With no store there is nothing to delete, and done hears the same as after a success.
        if (done) done(std::nullopt);
        return;
    }
    deleting_ = true;
    Q_EMIT changed();
    services_.context->deleteAllTranscripts(
        services_.toMain ? services_.toMain : MainContext::qtExecutor(), [self = QPointer<SettingsModel>(this), done = std::move(done)](
                                       std::optional<StoreError> failure) {
            if (self) {
                self->deleting_ = false;
                Q_EMIT self->changed();
            }
            // The caller is told even if the model is gone by then; only the model's own state
            // depends on self.
            if (done) done(std::move(failure));
        });
}

// The result names the removals begun, in catalog order, and does not say that they succeeded.
// Rows without a version are passed over.
std::vector<std::string> SettingsModel::removeAllModels() {
    std::vector<std::string> started;
    if (!services_.modelStore) return started;
    // Each removal rescans the store: the set is read once, before the first.
    const std::set<std::string> installed = services_.modelStore->installedIDs.get();
    for (const auto& row : ModelDescriptor::catalog()) {
        if (!row.version || !installed.contains(row.id)) continue;
        started.push_back(row.id);
        services_.modelStore->remove(row);
    }
    return started;
}

}  // namespace talvero::pages

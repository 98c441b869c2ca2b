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
    watchMicrophones();
    microphones_ = services_.listDevices ? services_.listDevices() : listInputDevices();
    const std::string chosen = services_.settings->microphoneUID.get();
    if (!chosen.empty()) {
        const bool listed = std::any_of(microphones_.begin(), microphones_.end(),
                                        [&](const AudioInputDevice& device) { return device.uid == chosen; });
        if (!listed) services_.settings->microphoneUID.set(std::string());
    }
    if (services_.permissions) services_.permissions->refreshStatuses();
    Q_EMIT changed();
}

void SettingsModel::watchMicrophones() {
    if (deviceWatch_) return;
    // Told on the watch's thread: only the main thread reads the list again.
    auto toMain = services_.toMain ? services_.toMain : MainContext::qtExecutor();
    std::function<void()> changed = [toMain, queued = relistQueued_, self = QPointer<SettingsModel>(this)] {
        if (queued->exchange(true)) return;
        toMain([queued, self] {
            queued->store(false);
            if (self) self->relistMicrophones();
        });
    };
    if (services_.watchDevices) {
        deviceWatch_ = services_.watchDevices(std::move(changed));
    } else if (!services_.listDevices) {
        deviceWatch_ = watchInputDevices(std::move(changed));
    }
}

void SettingsModel::relistMicrophones() {
    auto listed = services_.listDevices ? services_.listDevices() : listInputDevices();
    if (listed == microphones_) return;
    microphones_ = std::move(listed);
    Q_EMIT changed();
}

void SettingsModel::deleteAllTranscripts(std::function<void(std::optional<StoreError>)> done) {
    if (deleting_) return;
    if (!services_.context) {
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
            if (done) done(std::move(failure));
        });
}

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

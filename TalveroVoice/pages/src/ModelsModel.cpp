/*
 * Backs the models page: it lists catalog rows, turns install states into row controls, and passes
 * the user's actions to the model store, the settings and the environment. Results are not
 * returned by those actions; they come back through the observed store, settings and test values,
 * which the page reads afresh. Removal takes two steps, with the chosen row held as pending
 * between the request and its confirmation or cancellation.
 */
#include "talvero/pages/ModelsModel.h"

#include "talvero/AppEnvironment.h"
#include "talvero/ByteCountText.h"
#include "talvero/MainTask.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

namespace talvero::pages {

ModelsModel::ModelsModel(std::shared_ptr<AppEnvironment> env, std::function<void()> alignmentHaptic, QObject* parent)
    : ViewModel(parent), env_(std::move(env)), haptic_(std::move(alignmentHaptic)) {
    // Checked before the lines below, which reach the store and the settings through it.
    if (!env_) throw std::invalid_argument("The models page needs the application environment.");
    ModelStore& store = *env_->services().modelStore;
    track(store.states);
    track(store.sizes);
    track(store.installedIDs);
    track(env_->testProgress);
    track(env_->testResult);
    // Whether a row is the default is worked out on reading, so a new default has to announce a
    // change for the rows to be drawn again.
    keep(env_->services().settings->defaultModelID.observe([this](const std::string&) { Q_EMIT changed(); }));
}

ModelsModel::~ModelsModel() = default;

std::vector<ModelDescriptor> ModelsModel::listedRows() {
    std::vector<ModelDescriptor> rows;
    for (const ModelDescriptor& row : ModelDescriptor::catalog()) {
        // Catalog rows without a version are left out, as in defaultModelItems.
        if (row.version) rows.push_back(row);
    }
    return rows;
}

std::string ModelsModel::totalSizeText(const std::map<std::string, std::int64_t>& sizes) {
    std::int64_t total = 0;
    for (const auto& [id, bytes] : sizes) total += bytes;
    // Covers an empty map as well as sizes that add up to zero, so the page does not show a zero
    // byte count.
    if (total < 1) return "NO MODELS";
    std::string text = fileByteCountText(total);
    // The formatter writes ASCII only (C-locale digits and unit names).
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Picks one kind of control per state and fills in just the fields that kind uses; the rest keep
// their defaults. Downloading and Partial carry a fraction and a label, Failed and Damaged a
// problem text.
ModelRowControl ModelsModel::control(const ModelInstallState& state, bool isDefault) {
    ModelRowControl control;
    if (const auto* downloading = std::get_if<ModelInstallState::Downloading>(&state.value)) {
        control.kind = ModelRowControl::Kind::progress;
        // A fraction that is NaN or infinite becomes 0, so the progress bar is given a finite
        // number.
        control.fraction = std::isfinite(downloading->fraction) ? downloading->fraction : 0.0;
        control.progressLabel = AppEnvironment::progressText(downloading->phase, downloading->fraction);
    } else if (const auto* failed = std::get_if<ModelInstallState::Failed>(&state.value)) {
        control.kind = ModelRowControl::Kind::retry;
        control.problem = failed->message;
    } else if (const auto* partial = std::get_if<ModelInstallState::Partial>(&state.value)) {
        control.kind = ModelRowControl::Kind::resume;
        control.fraction = std::isfinite(partial->fraction) ? partial->fraction : 0.0;
        control.progressLabel = AppEnvironment::progressText("Paused", control.fraction);
    } else if (std::holds_alternative<ModelInstallState::NotInstalled>(state.value)) {
        control.kind = ModelRowControl::Kind::install;
    } else if (const auto* damaged = std::get_if<ModelInstallState::Damaged>(&state.value)) {
        control.kind = ModelRowControl::Kind::reinstall;
        control.problem = damaged->message;
    } else {
        // Reached when none of the alternatives above matched, so a newly added state would show
        // as installed until it gets its own branch.
        control.kind = ModelRowControl::Kind::installed;
        // The default model offers neither action, since both would store the ID that is already
        // the default.
        control.showsUse = !isDefault;
        control.showsSetAsDefault = !isDefault;
    }
    return control;
}

std::string ModelsModel::removalMessage(const std::optional<ModelDescriptor>& row) {
    // Without a row the sentence still reads properly, with "this model" in place of the name.
    return "The downloaded files for " + (row ? row->name : std::string("this model")) + " will be deleted.";
}

std::string ModelsModel::totalSizeText() const { return totalSizeText(env_->services().modelStore->sizes.get()); }

bool ModelsModel::isDefault(const ModelDescriptor& row) const {
    return env_->services().settings->defaultModelID.get() == row.id;
}

std::string ModelsModel::detailLine(const ModelDescriptor& row) const {
    return row.languages + " · " + env_->services().modelStore->sizeText(row);
}

ModelRowControl ModelsModel::control(const ModelDescriptor& row) const {
    // Combines the store's present state with the stored default on each call, so nothing here can
    // go stale between changes.
    return control(env_->services().modelStore->installState(row), isDefault(row));
}

std::optional<std::string> ModelsModel::testProgress() const { return env_->testProgress.get(); }
std::optional<std::string> ModelsModel::testResult() const { return env_->testResult.get(); }

void ModelsModel::refresh() {
    env_->services().modelStore->refresh();
    // The haptic is optional, so an empty function is skipped; calling one would throw.
    if (haptic_) haptic_();
}

void ModelsModel::install(const ModelDescriptor& row) { env_->services().modelStore->install(row); }

// Sets the default just as setAsDefault does and adds the haptic; the plain setter stays silent.
void ModelsModel::use(const ModelDescriptor& row) {
    setAsDefault(row);
    if (haptic_) haptic_();
}

void ModelsModel::setAsDefault(const ModelDescriptor& row) { env_->services().settings->defaultModelID.set(row.id); }

void ModelsModel::test(const ModelDescriptor& row) {
    // The test outlives the page; its outcome arrives through testProgress/testResult.
    env_->runModelSelfTest(row);
}

void ModelsModel::requestRemove(const ModelDescriptor& row) {
    // Nothing is deleted yet. A second request before the answer replaces the first, so one row at
    // most is pending.
    pendingDelete_ = row;
    Q_EMIT changed();
}

void ModelsModel::confirmRemove() {
    if (pendingDelete_) {
        // Copied first because the reset destroys the held row. The reset comes before the
        // removal, so whoever reacts to the store's changes no longer finds a pending row.
        const ModelDescriptor row = *pendingDelete_;
        pendingDelete_.reset();
        env_->services().modelStore->remove(row);
    }
    // Sent even when nothing was pending; a second confirmation then removes nothing and merely
    // refreshes the page.
    Q_EMIT changed();
}

void ModelsModel::cancelRemove() {
    // Dropping the pending row is the whole of cancelling, as the request had not touched the
    // store.
    pendingDelete_.reset();
    Q_EMIT changed();
}

}  // namespace talvero::pages

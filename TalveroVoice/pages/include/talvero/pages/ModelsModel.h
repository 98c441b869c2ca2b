#pragma once
// The models page's state and operations: the installable catalogue rows with
// the control each one shows, the total disk use, the default marking, the
// self-test card and the one row whose removal awaits confirmation.
// Everything durable lives in the model store, the settings store and the
// environment; this keeps only `pendingDelete`. Main thread only.

#include "talvero/ModelDescriptor.h"
#include "talvero/ModelInstallState.h"
#include "talvero/pages/ViewModel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvero {
class AppEnvironment;
}

namespace talvero::pages {

// What a row shows at its trailing edge.
struct ModelRowControl {
    // reinstall: the files are damaged; the row says which and offers "Reinstall".
    // resume: an earlier download stopped partway; the bar shows how far, "Resume" goes on.
    enum class Kind { progress, retry, install, installed, reinstall, resume };
    Kind kind = Kind::install;
    double fraction = 0;        // progress and resume: 0...1 (not finite: 0)
    std::string progressLabel;  // progress: "<phase> · <percent>%"; resume: "Paused · <percent>%"
    bool showsUse = false;      // installed and not the default
    bool showsSetAsDefault = false;  // a menu item, same rule as "Use"
    // reinstall: which files are damaged and what to do; retry: why the
    // installation failed and what to do
    std::string problem;
    bool operator==(const ModelRowControl&) const = default;
};

class ModelsModel : public ViewModel {
    Q_OBJECT
public:
    // `alignmentHaptic` performs the alignment cue (gated by the caller).
    ModelsModel(std::shared_ptr<AppEnvironment> env, std::function<void()> alignmentHaptic = {},
                QObject* parent = nullptr);
    ~ModelsModel() override;

    // The catalogue rows that install and run here, in catalogue order.
    static std::vector<ModelDescriptor> listedRows();
    // "NO MODELS" below one byte, else the file-style byte count upper-cased.
    static std::string totalSizeText(const std::map<std::string, std::int64_t>& sizes);
    static ModelRowControl control(const ModelInstallState& state, bool isDefault);
    // "The downloaded files for <name> will be deleted." ("this model" without a row).
    static std::string removalMessage(const std::optional<ModelDescriptor>& row);

    std::vector<ModelDescriptor> rows() const { return listedRows(); }
    std::string totalSizeText() const;
    bool isDefault(const ModelDescriptor& row) const;
    // "<languages> · <size>".
    std::string detailLine(const ModelDescriptor& row) const;
    ModelRowControl control(const ModelDescriptor& row) const;
    std::optional<std::string> testProgress() const;
    std::optional<std::string> testResult() const;
    bool showsTestCard() const { return testProgress() || testResult(); }

    const std::optional<ModelDescriptor>& pendingDelete() const { return pendingDelete_; }
    std::string removalMessage() const { return removalMessage(pendingDelete_); }

    void refresh();
    // Install, Retry, Resume and Reinstall (the download replaces damaged files).
    void install(const ModelDescriptor& row);
    // "Use": the default, with the alignment cue.
    void use(const ModelDescriptor& row);
    // Menu "Set as default": the default, no cue.
    void setAsDefault(const ModelDescriptor& row);
    void test(const ModelDescriptor& row);
    // Menu "Remove": asks first.
    void requestRemove(const ModelDescriptor& row);
    // The alert's "Remove": starts the removal and closes the alert.
    void confirmRemove();
    // The alert's "Cancel" or any other dismissal.
    void cancelRemove();

private:
    std::shared_ptr<AppEnvironment> env_;
    std::function<void()> haptic_;
    std::optional<ModelDescriptor> pendingDelete_;
};

}  // namespace talvero::pages

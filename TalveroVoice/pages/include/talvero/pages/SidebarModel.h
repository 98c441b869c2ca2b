#pragma once
// The sidebar's state: its three groups, the collapsible Tools group and the
// model footer. Reads and writes the selection through the window's
// RootModel; the footer follows the default model setting, the installed
// models and how the default one's installation stands. Main thread only.

#include "talvero/AppSection.h"
#include "talvero/pages/ViewModel.h"

#include <set>
#include <string>
#include <vector>

namespace talvero {
class ModelStore;
class SettingsStore;
}  // namespace talvero

namespace talvero::pages {

class RootModel;

struct SidebarGroups {
    std::vector<AppSection> primary;
    std::vector<AppSection> tools;
    std::vector<AppSection> system;
    // Home, Notes, History, Insights | Transcribe, Calendar, Vocabulary, Style, Models | Settings, About.
    static const SidebarGroups& standard();
};

struct ModelFooter {
    bool installed = false;
    // The model's name, "No model", or how its installation stands ("Install a model", "Install failed", ...).
    std::string text;
    bool operator==(const ModelFooter&) const = default;
};

// The footer for a default model id and the installed ids.
ModelFooter modelFooter(const std::string& defaultModelID, const std::set<std::string>& installedIDs);

class SidebarModel : public ViewModel {
    Q_OBJECT
public:
    // Starts with Tools expanded when the selection is one of the tools.
    SidebarModel(RootModel& root, SettingsStore& settings, ModelStore& models, QObject* parent = nullptr);

    const SidebarGroups& groups() const { return SidebarGroups::standard(); }
    bool showTools() const { return showTools_; }
    bool isSelected(AppSection section) const;
    // The rows drawn now, in order (tools only while expanded).
    std::vector<AppSection> visibleRows() const;

    // A row's press: the haptic, then the selection.
    void choose(AppSection section);
    // The Tools header's press: the haptic, then expand or collapse.
    void toggleTools();
    // The fold the user left, taken over by a sidebar made again (a theme change).
    void keepFold(bool showTools);
    // The footer's press: the Models page.
    void chooseModels() { choose(AppSection::models); }
    ModelFooter footer() const;

private:
    void selectionChanged(AppSection section);

    RootModel& root_;
    SettingsStore& settings_;
    ModelStore& models_;
    bool showTools_ = false;
};

}  // namespace talvero::pages

/*
 * Provides the sidebar's rows, its selection and the footer on the default model. The selection
 * lives in RootModel: choose sets it there, and the signal that comes back updates this model, so
 * a selection made elsewhere takes the same path. Only the fold of the tools group is kept here.
 * The root, the settings and the model store are used by reference and must outlive this model.
 */
#include "talvero/pages/SidebarModel.h"

#include "talvero/ModelDescriptor.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/ModelReadiness.h"
#include "talvero/pages/RootModel.h"

#include <algorithm>

namespace talvero::pages {

const SidebarGroups& SidebarGroups::standard() {
    static const SidebarGroups groups{
        {AppSection::home, AppSection::noteTaker, AppSection::history, AppSection::insights},
        {AppSection::transcribe, AppSection::calendar, AppSection::vocabulary, AppSection::style, AppSection::models},
        {AppSection::settings, AppSection::about}};
    return groups;
}

ModelFooter modelFooter(const std::string& defaultModelID, const std::set<std::string>& installedIDs) {
    // A default model that is not installed gives the prompt to install. One that is installed but
    // not in the catalog counts as installed and reads "No model".
    if (installedIDs.count(defaultModelID) == 0) return {false, "Install a model"};
    const ModelDescriptor* row = ModelDescriptor::find(defaultModelID);
    return {true, row ? row->name : std::string("No model")};
}

namespace {
bool sidebarIsTool(AppSection section) {
    const auto& tools = SidebarGroups::standard().tools;
    return std::find(tools.begin(), tools.end(), section) != tools.end();
}
}  // namespace

SidebarModel::SidebarModel(RootModel& root, SettingsStore& settings, ModelStore& models, QObject* parent)
    : ViewModel(parent), root_(root), settings_(settings), models_(models), showTools_(sidebarIsTool(root.selection())) {
    connect(&root_, &RootModel::selectionChanged, this, &SidebarModel::selectionChanged);
    keep(settings_.defaultModelID.observe([this](const std::string&) { Q_EMIT changed(); }));
    track(models_.installedIDs);
    track(models_.states);
}

bool SidebarModel::isSelected(AppSection section) const { return root_.selection() == section; }

// The order is fixed as primary, tools, system: 11 rows with the tools open and 6 with them
// folded.
std::vector<AppSection> SidebarModel::visibleRows() const {
    const auto& g = groups();
    std::vector<AppSection> rows = g.primary;
    if (showTools_) rows.insert(rows.end(), g.tools.begin(), g.tools.end());
    rows.insert(rows.end(), g.system.begin(), g.system.end());
    return rows;
}

void SidebarModel::choose(AppSection section) {
    callIfSet(root_.operations().performHaptic, platform::haptics::HapticPattern::alignment);
    root_.setSelection(section);
}

void SidebarModel::toggleTools() {
    callIfSet(root_.operations().performHaptic, platform::haptics::HapticPattern::alignment);
    // This folds the group even while a tool is selected. The next change of selection to a tool
    // opens it again.
    showTools_ = !showTools_;
    Q_EMIT changed();
}

void SidebarModel::keepFold(bool showTools) {
    // A tool shown keeps its group open.
    const bool shown = showTools || sidebarIsTool(root_.selection());
    // Setting a fold that is already in place sends no signal. With a tool selected, a request to
    // fold turns into shown and may end here.
    if (shown == showTools_) return;
    showTools_ = shown;
    Q_EMIT changed();
}

void SidebarModel::selectionChanged(AppSection section) {
    // A tool expands the group; nothing else collapses it.
    if (sidebarIsTool(section)) showTools_ = true;
    // Sent even when the fold stays as it was, because the answers of isSelected have changed.
    Q_EMIT changed();
}

ModelFooter SidebarModel::footer() const {
    ModelFooter footer = modelFooter(settings_.defaultModelID.get(), models_.installedIDs.get());
    if (footer.installed) return footer;
    // How the model stands, so a failed or running installation does not read as untried.
    const ModelDescriptor& row = ModelDescriptor::selected(settings_.defaultModelID.get());
    // Only the text changes, and installed stays false. A row without a version keeps "Install a
    // model".
    if (row.version) footer.text = modelReadiness(row, models_.installState(row)).status;
    return footer;
}

}  // namespace talvero::pages

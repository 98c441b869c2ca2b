#pragma once
// The "Data" card: the model files (shown in the file manager, or all
// removed after asking) and the application data folder. Main thread only.

#include "SettingsCardKit.h"

#include <filesystem>

namespace talvero::uikit {
class KitButton;
}

namespace talvero::ui {

class DataCard : public SettingsCardBody {
    Q_OBJECT
public:
    DataCard(SettingsCard* card, SettingsCardContext context);
    uikit::KitButton* showModelsButton() const { return showModels_; }
    uikit::KitButton* removeModelsButton() const { return removeModels_; }
    uikit::KitButton* showDataButton() const { return showData_; }

protected:
    void refresh() override;

private:
    uikit::KitButton* showModels_ = nullptr;
    uikit::KitButton* removeModels_ = nullptr;
    uikit::KitButton* showData_ = nullptr;
};

// Selects `path` in the desktop's file manager (org.freedesktop.FileManager1
// over the session bus); without one, opens its parent folder. The request
// is made whether or not the path exists; failures are ignored.
void revealInFileManager(const std::filesystem::path& path);

}  // namespace talvero::ui

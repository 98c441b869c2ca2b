#pragma once
// The settings page: header with the version, the shortcut error banner, the
// pane picker and the cards of the selected pane; the two destructive
// confirmations. Opens on Essentials every time it is built; refreshes the
// microphones and permissions each time it appears. Main thread only.

#include "talvero/pages/SettingsModel.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace talvero {
class HotkeyManager;
class TimerScheduler;
}

namespace talvero::uikit {
class SegmentedControl;
}

namespace talvero::ui {

class ErrorBanner;
class SettingsCard;

struct SettingsPageServices {
    pages::SettingsModelServices model;
    std::weak_ptr<HotkeyManager> hotkeys;          // capture flag of the shortcut recorders
    std::function<bool()> accessibilityTrusted;    // empty: trusted
    std::function<void()> registerHotkeys;         // after a shortcut changed
    platform::Observable<std::optional<std::string>>* hotkeyError = nullptr;  // the banner's text
    // A confirmation with a destructive action; true when it was chosen.
    std::function<bool(QWidget*, const QString& title, const QString& message, const QString& action)> confirm;
    std::shared_ptr<TimerScheduler> scheduler;   // empty: the Qt event loop
    QString version;                               // empty: "0.1.0"
};

// The page's services from the application environment of `services`.
SettingsPageServices settingsPageServices(const PageServices& services);

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(SettingsPageServices services, QWidget* parent = nullptr);
    ~SettingsPage() override;

    pages::SettingsModel& model() { return *model_; }
    uikit::SegmentedControl* picker() const { return picker_; }
    ErrorBanner* banner() const { return banner_; }
    // The cards shown now, top to bottom.
    std::vector<SettingsCard*> cards() const;

    // The two confirmations and what confirming does.
    void confirmDeleteHistory();
    void confirmRemoveModels();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void showPane();
    void refreshBanner();
    QWidget* makeCard(std::string_view title);
    void fillShortcuts(SettingsCard* card);
    void fillHistory(SettingsCard* card);
    void fillData(SettingsCard* card);

    SettingsPageServices services_;
    std::unique_ptr<pages::SettingsModel> model_;
    std::vector<platform::Subscription> subscriptions_;
    QVBoxLayout* column_ = nullptr;
    QVBoxLayout* cardsColumn_ = nullptr;
    QWidget* cards_ = nullptr;
    ErrorBanner* banner_ = nullptr;
    uikit::SegmentedControl* picker_ = nullptr;
    pages::SettingsPane shownPane_ = pages::SettingsPane::essentials;
};

// The page for the router's settings section.
QWidget* makeSettingsPage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui

#pragma once
// The settings page: header with the version, the shortcut error banner, the
// pane picker and the cards of the selected pane; the two destructive
// confirmations. Opens on Essentials every time it is built; refreshes the
// microphones and permissions each time it appears. Main thread only.

#include "talvero/pages/SettingsModel.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QVBoxLayout;

namespace sembrel {
class LinkServer;
}

namespace talvero {
class AppEnvironment;
class CalendarService;
class HotkeyManager;
class LoginItemService;
class SoundFeedback;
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
    // An alert with a title and a message (a deletion that failed); empty: none.
    std::function<void(QWidget*, const QString& title, const QString& message)> alert;
    std::shared_ptr<TimerScheduler> scheduler;   // empty: the Qt event loop
    QString version;                               // empty: "0.1.0"

    // The application: live listening, the microphone test, the appearance,
    // failures shown in its state. None: those controls do nothing.
    std::shared_ptr<AppEnvironment> env;
    std::shared_ptr<LoginItemService> loginItem;    // none: launch at login fails with a message
    std::function<void(std::string_view)> post;     // an in-process notification; empty: the default centre
    std::shared_ptr<SoundFeedback> sounds;          // the cue names and previews; none: SoundFeedback::shared()
    std::shared_ptr<sembrel::LinkServer> companion;  // the phone link; none: the pairing row shows nothing
    std::function<void()> clearCompanionExchange;   // forgets the last phone transcript and name
    std::shared_ptr<CalendarService> calendar;      // none: the permission centre's calendar state
    std::function<void()> requestAccessibility;     // the desktop's trust prompt
    std::function<void(const QString&)> copyToClipboard;
    // Shows a folder selected in the file manager; empty: FileManager1 over D-Bus, else its parent opened.
    std::function<void(const std::filesystem::path&)> revealFolder;
    std::function<void(const std::filesystem::path&)> openFolder;  // empty: QDesktopServices
    // Whether a tray takes the icon now; null: taken as there.
    const platform::Observable<bool>* trayPresent = nullptr;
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

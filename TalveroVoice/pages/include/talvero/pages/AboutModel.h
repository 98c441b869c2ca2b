#pragma once
// The about page: version and build, the system card's rows, the plain-text
// diagnostics, the licence list and the "Copied" confirmation. Main thread
// only; the free functions are pure.

#include "talvero/pages/ShellOperations.h"
#include "talvero/pages/ViewModel.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvero {
class ModelStore;
class SettingsStore;
class TimerScheduler;
}  // namespace talvero

namespace talvero::pages {

// The web addresses the page links to, in one place.
namespace webAddress {
inline constexpr std::string_view product = "https://talvero.app";
inline constexpr std::string_view maker = "https://talvero.org";
}  // namespace webAddress

// `configured` when it is not empty, else "0.1.0" / "1".
std::string appVersion(std::string_view configured);
std::string buildNumber(std::string_view configured);
// The version and build this binary was built with (CMake).
std::string builtVersion();
std::string builtBuild();

// The address with one more path component.
std::string appendingPathComponent(std::string_view address, std::string_view component);
// The host name of an absolute address ("talvero.app").
std::string hostName(std::string_view address);

struct DiagnosticsFacts {
    std::string version;
    std::string build;
    std::string systemVersion;  // the operating system's pretty name
    std::string machine;        // uname's machine field
    std::string defaultModelID;
    std::set<std::string> installedIDs;
    bool historyEnabled = true;
    int retentionDays = 0;
};

// Six lines: name, version and build; system; machine; default model id;
// installed ids sorted; history and retention. No line break at the end.
std::string diagnosticsText(const DiagnosticsFacts& facts);
// The system card's five (label, value) rows.
std::vector<std::pair<std::string, std::string>> systemRows(const DiagnosticsFacts& facts);

struct LicenseEntry {
    std::string title;
    std::string detail;
};
// What the application ships and links, in order.
const std::vector<LicenseEntry>& licenseEntries();

// The operating system's name and the machine (read once).
std::string systemVersionString();
std::string machineName();

class AboutModel : public ViewModel {
    Q_OBJECT
public:
    AboutModel(SettingsStore& settings, ModelStore& models, TimerScheduler& scheduler, ShellOperations operations,
               QObject* parent = nullptr);

    DiagnosticsFacts facts() const;
    bool copiedDiagnostics() const { return copiedDiagnostics_; }
    std::string copyButtonTitle() const { return copiedDiagnostics_ ? "Copied" : "Copy diagnostics"; }
    // Copies the diagnostics; "Copied" for 1.6 s from this press (earlier presses' timers still run).
    void copyDiagnostics();
    // Each opens its address; where no browser takes it, the address is
    // copied and linkNotice() says so.
    void openPrivacyPage();
    void openProductSite();
    void openMakerSite();
    // What the page says after a link no browser opened; none before.
    const std::optional<std::string>& linkNotice() const { return linkNotice_; }

private:
    SettingsStore& settings_;
    ModelStore& models_;
    TimerScheduler& scheduler_;
    ShellOperations operations_;
    bool copiedDiagnostics_ = false;
    std::optional<std::string> linkNotice_;

    void openAddress(const std::string& address);
};

// The notice for an address no browser opened, which is now on the clipboard.
std::string linkNotOpenedNotice(const std::string& address);

}  // namespace talvero::pages

/*
 * Gathers the application's version, system, model and history facts for the about page and offers
 * its actions: copying the facts as text and opening web pages. The free functions are plain
 * formatters; facts() takes one snapshot that diagnosticsText turns into text and systemRows into
 * label and value pairs. Control leaves through the ShellOperations and TimerScheduler given at
 * construction and comes back in callbacks, which update the model's state and emit changed() so
 * that the view reads it again.
 */
#include "talvero/pages/AboutModel.h"

#include "talvero/ModelDescriptor.h"
#include "talvero/ModelStore.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/CountText.h"

#include <QPointer>
#include <QSysInfo>
#include <QUrl>

#include <sys/utsname.h>

namespace talvero::pages {

// An empty text counts as not configured, so with both fallbacks the diagnostics begin "Talvero
// Vurer 0.1.0 (1)" and not with empty brackets.
std::string appVersion(std::string_view configured) {
    return configured.empty() ? std::string("0.1.0") : std::string(configured);
}

std::string buildNumber(std::string_view configured) {
    return configured.empty() ? std::string("1") : std::string(configured);
}

std::string builtVersion() { return appVersion(TV_APP_VERSION); }
std::string builtBuild() { return buildNumber(TV_APP_BUILD); }

// Adds a slash only where the address lacks one: "a" and "a/" with "c" both give "a/c". A slash at
// the start of the component is not removed.
std::string appendingPathComponent(std::string_view address, std::string_view component) {
    std::string result(address);
    if (result.empty() || result.back() != '/') result += '/';
    return result + std::string(component);
}

// The size is passed along because a string_view need not end in a null character. Text without a
// scheme, such as a bare name, parses as a path and gives an empty host.
std::string hostName(std::string_view address) {
    return QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()))).host().toStdString();
}

std::string diagnosticsText(const DiagnosticsFacts& facts) {
    std::string text = "Talvero Vurer " + facts.version + " (" + facts.build + ")\n";
    text += facts.systemVersion + "\n";
    text += facts.machine;
    text += "\nDefault model: " + facts.defaultModelID;
    text += "\nInstalled models: ";
    bool first = true;
    for (const auto& id : facts.installedIDs) {  // a std::set is in ascending order
        if (!first) text += ", ";
        text += id;
        first = false;
    }
    // Also reached with nothing installed; the line above then ends after its colon.
    text += "\nHistory: ";
    text += facts.historyEnabled ? "on" : "off";
    text += ", retention: ";
    // Zero days stands for no limit: 0 gives "forever", 30 gives "30 days".
    text += facts.retentionDays != 0 ? std::to_string(facts.retentionDays) + " days" : std::string("forever");
    return text;
}

std::vector<std::pair<std::string, std::string>> systemRows(const DiagnosticsFacts& facts) {
    // An id that find does not know gives a null row and shows as "None", whereas diagnosticsText
    // prints the stored id as it is.
    const ModelDescriptor* row = ModelDescriptor::find(facts.defaultModelID);
    return {{"System", facts.systemVersion},
            {"Processor", facts.machine},
            {"Default model", row ? row->name : std::string("None")},
            {"Installed models", countText(static_cast<std::int64_t>(facts.installedIDs.size()))},
            {"History", facts.historyEnabled ? "On" : "Off"}};
}

const std::vector<LicenseEntry>& licenseEntries() {
    static const std::vector<LicenseEntry> entries{
        {"Ombrisonic", "Apache 2.0 \u00B7 Speech and audio package by the Talvero team."},
        {"Parakeet TDT v2 / v3",
         "CC BY 4.0 \u00B7 NVIDIA (Parakeet TDT 0.6B), ONNX exports by istupakov, downloaded unchanged on request."},
        {"Typefaces", "Bricolage Grotesque, Archivo and IBM Plex Mono \u00B7 SIL OFL 1.1."},
        {"Symbols", "Lucide icons \u00B7 ISC License, Lucide Contributors; parts MIT, Cole Bemis (Feather)."},
        {"Libraries",
         "Qt 6 (LGPL 3.0), ONNX Runtime (MIT), FFmpeg (LGPL 2.1), ICU (Unicode License), OpenFst (Apache 2.0), "
         "SQLite (public domain), libsndfile (LGPL 2.1), PulseAudio client (LGPL 2.1), OpenSSL (Apache 2.0), "
         "libcurl (curl License), libical (LGPL 2.1 / MPL 2.0), {fmt} (MIT), nlohmann/json (MIT), "
         "FFTW (GPL 2.0), OpenBLAS (BSD 3-Clause), zlib (zlib License), libuuid (BSD 3-Clause), "
         "Avahi (LGPL 2.1), libsecret (LGPL 2.1), AT-SPI (LGPL 2.1), Xlib and XTest (MIT)."},
    };
    return entries;
}

std::string systemVersionString() { return QSysInfo::prettyProductName().toStdString(); }

std::string machineName() {
    utsname name{};
    if (uname(&name) != 0) return {};
    return name.machine;
}

AboutModel::AboutModel(SettingsStore& settings, ModelStore& models, TimerScheduler& scheduler, ShellOperations operations,
                       QObject* parent)
    : ViewModel(parent), settings_(settings), models_(models), scheduler_(scheduler),
      operations_(std::move(operations)) {
    // retentionDays is not observed: it appears in the copied text, which reads it at the press,
    // but in none of the systemRows.
    keep(settings_.defaultModelID.observe([this](const std::string&) { Q_EMIT changed(); }));
    keep(settings_.historyEnabled.observe([this](const bool&) { Q_EMIT changed(); }));
    track(models_.installedIDs);
}

DiagnosticsFacts AboutModel::facts() const {
    // System and machine are read once per process; the settings and installed ids are read afresh
    // at each call. The values below are matched by position, so two swapped strings would still
    // compile.
    static const std::string system = systemVersionString();
    static const std::string machine = machineName();
    return {builtVersion(),
            builtBuild(),
            system,
            machine,
            settings_.defaultModelID.get(),
            models_.installedIDs.get(),
            settings_.historyEnabled.get(),
            settings_.retentionDays.get()};
}

void AboutModel::copyDiagnostics() {
    callIfSet(operations_.copyText, diagnosticsText(facts()));
    copiedDiagnostics_ = true;
    Q_EMIT changed();
    // The model may be gone when the 1.6 seconds are over; the QPointer is then null and the
    // callback does nothing.
    QPointer<AboutModel> self(this);
    scheduler_.after(std::chrono::milliseconds(1600), [self] {
        if (AboutModel* model = self.data()) {
            model->copiedDiagnostics_ = false;
            Q_EMIT model->changed();
        }
    });
}

// The sentence says the address is already on the clipboard, so copy it before showing this.
std::string linkNotOpenedNotice(const std::string& address) {
    return "No web browser opened the link on this computer, so its address is on the clipboard: " + address +
           ". Paste it into a browser to read the page.";
}

void AboutModel::openAddress(const std::string& address) {
    if (!operations_.openWebAddress) return;
    // Cleared before the call, so that a callback run during the call can set a new notice without
    // it being wiped afterwards.
    linkNotice_.reset();
    Q_EMIT changed();
    QPointer<AboutModel> self(this);
    // The callback handles a link that did not open. It holds its own copy of the address because
    // the callers pass temporaries.
    operations_.openWebAddress(address, [self, address] {
        if (!self) return;
        callIfSet(self->operations_.copyText, address);
        self->linkNotice_ = linkNotOpenedNotice(address);
        Q_EMIT self->changed();
    });
}

void AboutModel::openPrivacyPage() { openAddress(appendingPathComponent(webAddress::product, "privacy")); }
void AboutModel::openProductSite() { openAddress(std::string(webAddress::product)); }
void AboutModel::openMakerSite() { openAddress(std::string(webAddress::maker)); }

}  // namespace talvero::pages

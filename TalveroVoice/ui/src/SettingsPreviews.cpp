/*
 * Builds settings pages from fixed sample data, for previews that do not depend on the machine
 * they run on. The environment is made and seeded first, then the page services are derived from
 * it and partly replaced, and only then is the page created. The sample world is tied to the
 * returned widget, because the page goes on using it. A separate table names the permission states
 * to preview.
 */
#include "SettingsPreviews.h"

#include "PreviewWorld.h"

#include "sembrel/LinkServer.h"
#include "talvero/AudioDevices.h"
#include "talvero/LoginItem.h"
#include "talvero/ui/SettingsPage.h"
#include "talvero/uikit/KitButton.h"

#include <QVBoxLayout>

#include <memory>

namespace talvero::ui {

// What the settings previews keep alive with the page: the core, and a phone
// link that never listens (its code comes from fixed bytes).
struct SettingsPreviewWorld {
    std::shared_ptr<PreviewWorld> world = std::make_shared<PreviewWorld>();
    // Members are destroyed in reverse order, so this struct lets go of the link before the folder
    // with its keys is removed.
    QTemporaryDir keys;
    std::shared_ptr<sembrel::LinkServer> companion;
};

// Returns a host widget without a parent, so the caller owns it and the page inside it.
QWidget* makeSettingsPreview(pages::SettingsPane pane, const PreviewDesktop& desktop, bool checkMicrophone) {
    auto kept = std::make_shared<SettingsPreviewWorld>();
    PreviewWorld& world = *kept->world;
    // Everything below reads world.env, so this has to come first.
    world.makeEnvironment(desktop);
    SettingsStore& settings = *world.env->services().settings;
    // Matches the identifier of the second device listed further down, so the chosen microphone is
    // one the page can find.
    settings.microphoneUID.set("usb-studio");
    settings.companionEnabled.set(true);
    settings.unloadModelWhenIdle.set(true);
    settings.retentionDays.set(90);
    settings.liveModeEnabled.set(true);
    // Makes the page show its error banner.
    world.env->hotkeyError.set(std::string("Alt+Shift+Space is already used by another application."));
    world.env->liveStatus.set("Paused while audio plays");

    sembrel::LinkServerOptions link;
    link.executor = MainContext::qtExecutor();
    link.keychain = sembrel::LinkKeychain::file(kept->keys.path().toStdString());
    link.hostName = "desk.local";
    link.advertise = {};
    // Gives as many equal bytes as are asked for, so whatever the link derives from them is the
    // same on each run.
    link.random = [](std::size_t count) { return sembrel::Bytes(count, 0x2A); };
    kept->companion = sembrel::LinkServer::make("preview", std::nullopt, link);

    PageServices pageServices;
    pageServices.env = world.env;
    pageServices.context = &world.container->mainContext();
    // A check's time, the same in every shot.
    pageServices.dates = {"en_US", "UTC", [] { return pages::TimePoint(std::chrono::seconds(1774950151)); }};
    // The replacements below have to follow this call, which fills the same fields from the
    // environment.
    SettingsPageServices services = settingsPageServices(pageServices);
    services.model.permissions = world.env->services().permissions;
    services.model.listDevices = [] {
        return std::vector<AudioInputDevice>{{1, "built-in", "Built-in Microphone"}, {2, "usb-studio", "Studio USB"}};
    };
    services.model.haptic = {};
    services.loginItem = nullptr;  // a preview never touches the autostart folder
    services.companion = kept->companion;
    services.version = "1.4.0";

    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new SettingsPage(std::move(services), host);
    // The page is already built on its starting pane; this goes through the model's change signal
    // and rebuilds the cards if the pane differs.
    page->model().setPane(pane);
    layout->addWidget(page);
    // Holds the sample world for as long as the host lives. Without it the world would be released
    // when this function returns.
    new PreviewKeeper(host, kept);
    if (checkMicrophone) {
        // Finds the button by its exact text, so a pane without such a button is left as it is.
        for (auto* button : page->findChildren<uikit::KitButton*>()) {
            if (button->text() == "Check again") button->click();
        }
    }
    return host;
}

const std::vector<PermissionsPreview>& permissionsPreviews() {
    using Access = platform::audio::CaptureAccess;
    using Keys = PermissionsCenter::KeyAccess;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The closing true appears only in the two entries whose names end in "checked"; the
    // others take that field's default.
    static const std::vector<PermissionsPreview> previews{
        {"ready", {Access::granted, true, Keys::desktopPortal, false, PermissionsCenter::calendarNotDetermined}},
        {"ready-no-sound-settings", {Access::granted, false, Keys::keyEvents, true, PermissionsCenter::calendarFullAccess}},
        {"no-server", {Access::noServer, true, Keys::desktopPortal, true, PermissionsCenter::calendarDenied}},
        {"no-server-no-sound-settings", {Access::noServer, false, Keys::none, false, PermissionsCenter::calendarNotDetermined}},
        {"no-microphone", {Access::noInput, true, Keys::keyEvents, true, PermissionsCenter::calendarNotDetermined}},
        {"no-microphone-no-sound-settings-checked",
         {Access::noInput, false, Keys::keyEvents, true, PermissionsCenter::calendarNotDetermined},
         true},
        {"refused", {Access::denied, true, Keys::keyEvents, true, PermissionsCenter::calendarNotDetermined}},
        {"refused-no-sound-settings-checked",
         {Access::denied, false, Keys::desktopPortal, false, PermissionsCenter::calendarFullAccess},
         true},
    };
    return previews;
}

}  // namespace talvero::ui

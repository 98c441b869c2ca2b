#include "talvero/PermissionsCenter.h"

#include "platform/audio/AudioCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::audio::CaptureAccess;
using talvero::PermissionsCenter;
using Microphone = PermissionsCenter::MicrophoneState;

struct Desktop {
    CaptureAccess access = CaptureAccess::granted;
    int accessAsked = 0;
    bool trusted = true;
    int calendar = PermissionsCenter::calendarFullAccess;
    std::vector<std::string> opened;

    PermissionsCenter::Services services() {
        return {[this] {
                    ++accessAsked;
                    return access;
                },
                [this] { return trusted; }, [this] { return calendar; }, [this] { opened.push_back("sound"); },
                [this] { opened.push_back("calendar files"); }};
    }
};

TEST(PermissionsCenterTest, StartsUndecidedWithTheFixedNote) {
    PermissionsCenter center({});
    EXPECT_EQ(center.microphone.get(), Microphone::notDetermined);
    EXPECT_FALSE(center.accessibility.get());
    EXPECT_EQ(center.calendar.get(), PermissionsCenter::calendarNotDetermined);
    EXPECT_EQ(center.localNetworkNote.get(), "Only needed when iPhone pairing ships.");
    center.refreshStatuses();  // nothing to ask: still undecided
    EXPECT_EQ(center.microphone.get(), Microphone::notDetermined);
    EXPECT_FALSE(center.requestMicrophoneAccess());
}

TEST(PermissionsCenterTest, MicrophoneFollowsTheSoundServer) {
    const std::pair<CaptureAccess, Microphone> table[] = {
        {CaptureAccess::granted, Microphone::granted},
        {CaptureAccess::denied, Microphone::denied},
        {CaptureAccess::noServer, Microphone::notDetermined},
    };
    for (const auto& [access, expected] : table) {
        Desktop desktop;
        desktop.access = access;
        PermissionsCenter center(desktop.services());
        center.refreshStatuses();
        EXPECT_EQ(center.microphone.get(), expected);
        EXPECT_EQ(center.requestMicrophoneAccess(), expected == Microphone::granted);
    }
}

TEST(PermissionsCenterTest, ARefusalSaysWhatIsWrongHereWithTheServersReason) {
    struct Case {
        CaptureAccess access;
        std::string reason;
        Microphone state;
        std::string problem;
    };
    const Case table[] = {
        {CaptureAccess::granted, "", Microphone::granted, ""},
        {CaptureAccess::noServer, "Connection refused", Microphone::notDetermined,
         "No sound server is running (Connection refused), so the microphone cannot be used. Start PulseAudio or "
         "PipeWire (for example \"systemctl --user start pipewire-pulse\" or \"pulseaudio --start\"), then try again."},
        {CaptureAccess::denied, "Access denied", Microphone::denied,
         "The sound server refused this application's connection (Access denied), so the microphone cannot be used. "
         "Run the application as the user logged in to the desktop, whose sound server it is, then try again."},
        {CaptureAccess::denied, "", Microphone::denied,
         "The sound server refused this application's connection, so the microphone cannot be used. Run the "
         "application as the user logged in to the desktop, whose sound server it is, then try again."},
    };
    for (const auto& row : table) {
        Desktop desktop;
        PermissionsCenter::Services services = desktop.services();
        services.microphoneAccess = [&row] { return PermissionsCenter::CaptureAnswer(row.access, row.reason); };
        const PermissionsCenter center(std::move(services));
        const auto answer = center.readMicrophoneAnswer();
        EXPECT_EQ(answer.state, row.state);
        EXPECT_EQ(answer.problem, row.problem);
        EXPECT_EQ(answer.problem.find("Settings"), std::string::npos);
    }
}

TEST(PermissionsCenterTest, ARequestAsksAgainAndSeesAccessGrantedMeanwhile) {
    Desktop desktop;
    desktop.access = CaptureAccess::noServer;
    PermissionsCenter center(desktop.services());
    center.refreshStatuses();
    desktop.access = CaptureAccess::granted;  // the server came up
    EXPECT_TRUE(center.requestMicrophoneAccess());
    EXPECT_EQ(center.microphone.get(), Microphone::granted);
    EXPECT_EQ(desktop.accessAsked, 2);
}

TEST(PermissionsCenterTest, ARefreshThatChangesNothingNotifiesNoOne) {
    Desktop desktop;
    PermissionsCenter center(desktop.services());
    center.refreshStatuses();
    int notices = 0;
    auto a = center.microphone.observe([&](const Microphone&) { ++notices; });
    auto b = center.accessibility.observe([&](const bool&) { ++notices; });
    auto c = center.calendar.observe([&](const int&) { ++notices; });
    center.refreshStatuses();
    EXPECT_EQ(notices, 0);
    desktop.trusted = false;
    desktop.calendar = PermissionsCenter::calendarDenied;
    center.refreshStatuses();
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(center.accessibility.get());
    EXPECT_EQ(center.calendar.get(), PermissionsCenter::calendarDenied);
}

TEST(PermissionsCenterTest, OnlyTheTwoSettingsAddressesOpenAnything) {
    Desktop desktop;
    PermissionsCenter center(desktop.services());
    center.openSettingsURL("");
    center.openSettingsURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Camera");
    center.openSettingsURL("file:///bin/sh");
    center.openSettingsURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone; rm -rf ~");
    EXPECT_TRUE(desktop.opened.empty());
    center.openSettingsURL(PermissionsCenter::microphoneSettingsAddress);
    center.openSettingsURL(PermissionsCenter::calendarSettingsAddress);
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{"sound", "calendar files"}));
}

}  // namespace

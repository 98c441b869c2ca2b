// Every place that tells the microphone's state, from what the core reads on
// a real PipeWire run without its session manager (it answers and lists its
// microphone, but links no recording to it): at start, at the user's check
// and after a press, each says the server links no recording and how to get
// out; once the session manager runs, the same reads say it works.
#include "talvero/AudioRecorder.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/RecorderError.h"
#include "talvero/RecordingState.h"
#include "talvero/pages/HomeTexts.h"
#include "talvero/pages/MicrophoneTexts.h"
#include "talvero/pages/ModelReadiness.h"
#include "talvero/pages/PermissionsCard.h"
#include "talvero/pages/QuickStartCard.h"

#include "platform/audio/AudioCapture.h"
#include "platform/audio/SoundServerSourceWatch.h"

#include "SeededOrders.h"
#include "SoundServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace microphone_places_on_server {

using talvero::PermissionsCenter;
using MicState = PermissionsCenter::MicrophoneState;

struct PlaceText {
    const char* place;
    std::string text;
};

// What each place shows for `state` (no sound settings program, the model
// installed, Right Ctrl), Home with `home` (a press's failure, else idle).
std::vector<PlaceText> everyPlace(MicState state, const talvero::RecordingState& home = talvero::RecordingState::idle()) {
    namespace pages = talvero::pages;
    const auto help = pages::microphoneHelp(state, false);
    const pages::ModelReadiness model{true, "Model", ""};
    const pages::DictationTrigger trigger{{"Right Ctrl"}, ""};
    const auto& idle = home;
    return {
        {"the guide's row", help.status + " " + help.how},
        {"Settings \u203A Privacy",
         pages::permissionRows(state, true, PermissionsCenter::KeyAccess::keyEvents, 0, false,
                               PermissionsCenter::ClipboardReach::always)[0]
             .detail},
        {"Settings \u203A Quick start", pages::quickStartMicrophoneDetail(state, false)},
        {"Home's status", pages::heroStateLabel(idle, model, state)},
        {"Home's hint", pages::heroHint(idle, trigger, false, model, state, false)},
        {"the tray's menu line", help.status},
        {"the tray's tooltip", pages::microphoneTrayTooltip(state, false)},
    };
}

void expectEveryPlaceSaysNotLinked(MicState state, const char* when,
                                   const talvero::RecordingState& home = talvero::RecordingState::idle()) {
    SCOPED_TRACE(when);
    EXPECT_EQ(state, MicState::notLinked);
    for (const auto& [place, text] : everyPlace(state, home)) {
        EXPECT_EQ(text.find("Ready"), std::string::npos) << place << ": " << text;
        EXPECT_EQ(text.find("can hear you"), std::string::npos) << place << ": " << text;
        EXPECT_EQ(text.find("No sound"), std::string::npos) << place << ": " << text;
        EXPECT_EQ(text.find("Press Right Ctrl anywhere"), std::string::npos) << place << ": " << text;
        EXPECT_EQ(text.find("Something needs attention"), std::string::npos) << place << ": " << text;
    }
    for (const auto& [place, text] : everyPlace(state, home)) {
        const std::string_view name = place;
        // The cause where the place tells one, the way out where it has room for it.
        if (name != "Home's hint") EXPECT_NE(text.find("connects no recording"), std::string::npos) << place << ": " << text;
        if (name != "Home's status" && name != "the tray's menu line") {
            EXPECT_NE(text.find("session manager"), std::string::npos) << place << ": " << text;
        }
    }
}

// The places' center over a capture of the private server, as the application builds it.
struct PlacesOnServer {
    static PermissionsCenter::Services over(const std::shared_ptr<platform::audio::AudioCaptureSource>& capture) {
        const auto answer = [](const platform::audio::CaptureStatus& status) {
            return PermissionsCenter::CaptureAnswer{status.access, status.failure, status.source};
        };
        PermissionsCenter::Services services;
        services.microphoneAccess = [capture, answer] { return answer(capture->status()); };
        services.microphoneHearing = [capture, answer] { return answer(capture->hear()); };
        return services;
    }

    const std::shared_ptr<platform::audio::AudioCaptureSource> capture =
        platform::audio::makeSoundServerCapture("places test");
    PermissionsCenter center{over(capture)};
};

// Feeds the pipe microphone a steady tone while it lives.
class Speaking {
public:
    explicit Speaking(const tvtest::SoundServerFixture& server, const std::string& input = "pipe")
        : writer_([path = server.pipePath(input)](std::stop_token stop) {
              const int pipe = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              const std::vector<std::int16_t> chunk(960, 4000);
              for (auto at = std::chrono::steady_clock::now(); !stop.stop_requested() && pipe >= 0;
                   at += std::chrono::milliseconds(20)) {
                  std::this_thread::sleep_until(at);
                  [[maybe_unused]] const auto written = ::write(pipe, chunk.data(), chunk.size() * sizeof(std::int16_t));
              }
              if (pipe >= 0) ::close(pipe);
          }) {}

private:
    std::jthread writer_;
};

// A press on a server that links nothing: the start says so, as the places
// do. What Home shows after it.
talvero::RecordingState expectPressRefusedAsNotLinked(const std::shared_ptr<platform::audio::AudioCaptureSource>& capture) {
    talvero::AudioRecorder recorder(capture);
    try {
        recorder.start(std::nullopt, 1.0);
        ADD_FAILURE() << "a recording nothing links started";
        recorder.cancel();
    } catch (const talvero::RecorderError& error) {
        EXPECT_EQ(error.code(), talvero::RecorderError::Code::notLinked) << error.what();
        EXPECT_NE(std::string(error.what()).find("session manager"), std::string::npos) << error.what();
        return talvero::RecordingState::failed(error.what());
    }
    return talvero::RecordingState::idle();
}

// A press where the server links recordings: it records.
void expectPressRecords(const std::shared_ptr<platform::audio::AudioCaptureSource>& capture) {
    talvero::AudioRecorder recorder(capture);
    try {
        recorder.start(std::nullopt, 1.0);
        recorder.cancel();
    } catch (const talvero::RecorderError& error) {
        ADD_FAILURE() << "a recording the server links did not start: " << error.what();
    }
}

// At the user's check (the re-check while nothing links is one: a session
// manager just started may link its first streams a moment later), then at the next read.
void expectEveryPlaceSaysReady(PermissionsCenter& center, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(tvtest::eventually([&] {
        center.checkMicrophone();
        return center.microphone.get() == MicState::granted;
    })) << "no check found the microphone working";
    center.refreshMicrophone();
    ASSERT_EQ(center.microphone.get(), MicState::granted);
    for (const auto& [place, text] : everyPlace(MicState::granted)) {
        EXPECT_EQ(text.find("connects no recording"), std::string::npos) << place << ": " << text;
    }
    EXPECT_EQ(talvero::pages::microphoneHelp(MicState::granted, false).status, "Talvero Vurer can hear you.");
}

TEST(MicrophonePlacesWithoutSessionManager, EveryPlaceSaysTheServerLinksNoRecordingUntilItsSessionManagerRuns) {
    if (!tvtest::SoundServerFixture::installed(tvtest::SoundServerProgram::pipewire)) {
        GTEST_SKIP() << "PipeWire is not installed";
    }
    tvtest::SoundServerFixture server({.program = tvtest::SoundServerProgram::pipewire, .sessionManager = false});
    ASSERT_TRUE(server.ready()) << "the private sound server did not start";
    const Speaking speaking(server);
    PlacesOnServer places;
    const auto& capture = places.capture;
    PermissionsCenter& center = places.center;

    center.refreshStatuses();
    expectEveryPlaceSaysNotLinked(center.microphone.get(), "at start");
    EXPECT_NE(center.readMicrophoneAnswer().problem.find("session manager"), std::string::npos);
    center.checkMicrophone();
    expectEveryPlaceSaysNotLinked(center.microphone.get(), "at the user's check");

    // A press: the start says the server links no recording, as the places do.
    const talvero::RecordingState home = expectPressRefusedAsNotLinked(capture);
    center.refreshMicrophone();
    expectEveryPlaceSaysNotLinked(center.microphone.get(), "after a press", home);

    // The way out taken: the next read (and a check) says it works, no restart.
    ASSERT_TRUE(server.startSessionManager()) << "the session manager did not choose a default source";
    center.refreshMicrophone();
    EXPECT_EQ(center.microphone.get(), MicState::granted);
    center.checkMicrophone();
    ASSERT_EQ(center.microphone.get(), MicState::granted);
    for (const auto& [place, text] : everyPlace(MicState::granted)) {
        EXPECT_EQ(text.find("connects no recording"), std::string::npos) << place << ": " << text;
    }
    EXPECT_EQ(talvero::pages::microphoneHelp(MicState::granted, false).status, "Talvero Vurer can hear you.");
}

// The session manager ends (killed) while the server goes on: the server
// keeps answering and listing its microphone, drops the default it had, and
// links no new recording. The watch tells of it unasked (no source came or
// went), the read then says the server links no recording, a press is refused
// alike, and a microphone plugged in after the press changes none of it.
TEST(MicrophonePlacesWithoutSessionManager, EveryPlaceFollowsTheSessionManagerKilledUnderARunningServer) {
    if (!tvtest::SoundServerFixture::installed(tvtest::SoundServerProgram::pipewire)) {
        GTEST_SKIP() << "PipeWire is not installed";
    }
    tvtest::SoundServerFixture server({.program = tvtest::SoundServerProgram::pipewire});
    ASSERT_TRUE(server.ready()) << "the private sound server did not start";
    const Speaking speaking(server);
    PlacesOnServer places;
    const auto& capture = places.capture;
    PermissionsCenter& center = places.center;
    center.refreshStatuses();
    expectEveryPlaceSaysReady(center, "with the session manager");

    // Told once the session manager is gone: a change the watch reports from
    // the kill on (the watch has first told that it reached the server).
    std::atomic<bool> watching = false;
    std::atomic<bool> defaultGone = false;
    std::atomic<bool> toldSince = false;
    const auto watch = platform::audio::watchSoundServerSources([&] {
        watching = true;
        if (defaultGone) toldSince = true;
    });
    ASSERT_TRUE(tvtest::eventually([&] { return watching.load(); })) << "the watch did not reach the server";
    defaultGone = true;
    ASSERT_TRUE(server.killSessionManager()) << "the server kept a default source";
    ASSERT_TRUE(tvtest::eventually([&] { return toldSince.load(); }, std::chrono::seconds(20)))
        << "the watch did not tell that the default source went";
    center.refreshMicrophone();
    expectEveryPlaceSaysNotLinked(center.microphone.get(), "after the session manager was killed");
    center.checkMicrophone();
    expectEveryPlaceSaysNotLinked(center.microphone.get(), "at the user's check");

    expectPressRefusedAsNotLinked(capture);
    center.refreshMicrophone();
    expectEveryPlaceSaysNotLinked(center.microphone.get(), "after a press");

    ASSERT_TRUE(server.plugIn("second")) << "the second microphone was not listed";
    const Speaking second(server, "second");
    center.refreshMicrophone();
    expectEveryPlaceSaysNotLinked(center.microphone.get(), "after a microphone was plugged in");
    center.checkMicrophone();
    expectEveryPlaceSaysNotLinked(center.microphone.get(), "at the check after a microphone was plugged in");
    expectPressRefusedAsNotLinked(capture);
}



// After a press refused while the session manager was gone, a microphone is
// plugged in and the session manager runs again: each place says what a
// recording would find now, asked of the server by another program at once.
// A session manager started again may link nothing at all (some keep waiting
// for a source the one before set up), whatever default it chooses: then
// every place says so, the press is refused alike, until the user restarts the
// server and its session manager; where it links, each place says it works.
// Orders: the microphone plugged in before or after the session manager
// comes, and the user's check or a read first.
TEST(MicrophonePlacesWithoutSessionManager, EveryPlaceSaysWhatARecordingWouldFindAfterARefusedPressAndTheSessionManagerBack) {
    if (!tvtest::SoundServerFixture::installed(tvtest::SoundServerProgram::pipewire)) {
        GTEST_SKIP() << "PipeWire is not installed";
    }
    const tvtest::SeededOrders orders("TV_MICROPHONE_PLACES", 1);
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        const bool pluggedBeforeItComes = random() % 2 == 0;
        const bool checkFirst = random() % 2 == 0;
        SCOPED_TRACE("TV_MICROPHONE_PLACES_SEED=" + std::to_string(seed) + (pluggedBeforeItComes ? ", plugged in before" : ", plugged in after") +
                     " the session manager comes" + (checkFirst ? ", the user's check first" : ", a read first"));
        tvtest::SoundServerFixture server({.program = tvtest::SoundServerProgram::pipewire});
        ASSERT_TRUE(server.ready()) << "the private sound server did not start";
        std::optional<Speaking> first;
        first.emplace(server);
        PlacesOnServer places;
        const auto& capture = places.capture;
        PermissionsCenter& center = places.center;
        center.refreshStatuses();
        expectEveryPlaceSaysReady(center, "with the session manager");

        ASSERT_TRUE(server.killSessionManager()) << "the server kept a default source";
        center.refreshMicrophone();
        expectEveryPlaceSaysNotLinked(center.microphone.get(), "after the session manager was killed");
        const talvero::RecordingState home = expectPressRefusedAsNotLinked(capture);
        center.refreshMicrophone();
        expectEveryPlaceSaysNotLinked(center.microphone.get(), "after the refused press", home);

        std::optional<Speaking> second;
        const auto plugIn = [&] {
            ASSERT_TRUE(server.plugIn("second")) << "the second microphone was not listed";
            second.emplace(server, "second");
        };
        if (pluggedBeforeItComes) {
            plugIn();
            center.refreshMicrophone();
            expectEveryPlaceSaysNotLinked(center.microphone.get(), "after a microphone was plugged in", home);
        }
        ASSERT_TRUE(server.startSessionManager()) << "the session manager did not choose a default source";
        if (!pluggedBeforeItComes) plugIn();
        const std::string chosen = server.defaultSource();

        // What each read or check says, against what another program's recording finds just after.
        const auto ask = [&](bool check) {
            if (check) {
                center.checkMicrophone();
            } else {
                center.refreshMicrophone();
            }
            return center.microphone.get();
        };
        bool linked = false;
        for (const bool check : {checkFirst, !checkFirst, true}) {
            const MicState said = ask(check);
            const bool links = server.linksRecording(chosen);
            const char* when = check ? "at the user's check with the session manager back" : "at a read with the session manager back";
            if (said == MicState::notLinked && !links) {
                expectEveryPlaceSaysNotLinked(said, when, home);
            } else if (said == MicState::notLinked) {
                // Linked only now: the re-check while nothing links sees it.
                linked = true;
                break;
            } else {
                EXPECT_TRUE(links) << when << ": said \"" << talvero::pages::microphoneHelp(said, false).status << "\" where a recording from " << chosen
                                   << " is linked to nothing";
                linked = links;
                break;
            }
        }
        if (!linked) {
            expectPressRefusedAsNotLinked(capture);
            center.refreshMicrophone();
            expectEveryPlaceSaysNotLinked(center.microphone.get(), "after a press with the session manager back", home);
            // The way out the places name.
            // (Its inputs' pipes are made anew; nothing writes into them while none reads.)
            first.reset();
            second.reset();
            ASSERT_TRUE(server.restartWithSessionManager()) << "the server did not start again";
            first.emplace(server);
            second.emplace(server, "second");
            ASSERT_TRUE(server.linksRecording(server.defaultSource())) << "the server started again links no recording";
        }
        expectEveryPlaceSaysReady(center, linked ? "once the server links recordings" : "after the server was restarted");
        expectPressRecords(capture);
    }
}

}  // namespace microphone_places_on_server

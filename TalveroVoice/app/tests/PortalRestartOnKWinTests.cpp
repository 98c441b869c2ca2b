// The whole application on KDE's Wayland desktop when the desktop portal
// (xdg-desktop-portal) or its KDE backend dies, as in a crash, at a moment
// of a dictation drawn from a seed: as the start is pressed, while it
// records, as the stop is pressed or let go, while it transcribes or types,
// or after. Whichever dies, the dictation ends (transcribed, typed or copied
// as the log says, or said too short) instead of waiting for a stop that
// never comes, and the next press of the dictation key starts and ends a
// dictation again, without restarting the application. The user's hands are
// a keyboard of KWin's own, as a hardware keyboard's keys reach it past any
// portal.
//
// TV_PORTAL_KILLS sets how many deaths each mode meets (default 3), and
// TV_PORTAL_KILL_SEED the seed (else a fresh one); the seed is printed on failure.
#include "KdeWaylandSession.h"
#include "KeyTimeline.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace {

using apptest::AssignedKey;
using apptest::DictationMode;
using apptest::KdeWaylandSession;
using namespace std::chrono_literals;

// The step of the user's path after which the process dies.
enum class Moment { startPressed, recording, stopPressed, stopLetGo, typing, afterward };
const char* momentName(Moment moment) {
    switch (moment) {
    case Moment::startPressed: return "as the start is pressed";
    case Moment::recording: return "while it records";
    case Moment::stopPressed: return "as the stop is pressed";
    case Moment::stopLetGo: return "as the stop is let go";
    case Moment::typing: return "while it transcribes or types";
    case Moment::afterward: return "after the dictation";
    }
    return "";
}

class PortalRestartOnKWin : public ::testing::TestWithParam<DictationMode> {};

TEST_P(PortalRestartOnKWin, TheDictationEndsAndTheNextPressOfTheKeyWorks) {
    const DictationMode mode = GetParam();
    const unsigned long seed = apptest::environmentNumber("TV_PORTAL_KILL_SEED", std::random_device{}());
    const unsigned long kills = apptest::environmentNumber("TV_PORTAL_KILLS", 3);
    SCOPED_TRACE("TV_PORTAL_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    const AssignedKey key{"Ctrl+Alt+K", (Qt::CTRL | Qt::ALT | Qt::Key_K).toCombined(), {KEY_LEFTCTRL, KEY_LEFTALT}, KEY_K};
    KdeWaylandSession session(key, mode, apptest::Platform::sessionDefault, "us", {},
                              apptest::WaylandOptions::Hands::compositorKeyboard);
    ASSERT_TRUE(session.start());
    auto& app = session.app();
    auto& desktop = session.desktop();
    ASSERT_TRUE(desktop.openKeyboard());
    const std::string text = "Tea for two";

    for (unsigned long run = 0; run < kills; ++run) {
        // Held (in hold mode, from the start to the stop), the key goes on
        // repeating in KWin now and then after the hand let go, once its
        // shortcut is bound again: KWin's own doing, which the application
        // follows, so the deaths there are the toggle mode's.
        const Moment moment =
            mode == DictationMode::hold ? static_cast<Moment>(draw(3, 5)) : static_cast<Moment>(draw(0, 5));
        const std::string victim = draw(0, 1) ? apptest::kPortalName : apptest::kKdeBackendName;
        const auto extra = std::chrono::milliseconds(draw(0, 300));
        SCOPED_TRACE("death " + std::to_string(run + 1) + ": " + victim + " " + momentName(moment) + " +" +
                     std::to_string(extra.count()) + " ms");
        std::printf("%s dies %s (+%lld ms)\n", victim.c_str(), momentName(moment),
                    static_cast<long long>(extra.count()));
        const int started = app.recordingsStarted();
        const int finished = app.finishedDictations();
        const int bound = app.logCount("desktop portal: shortcuts bound");
        const int granted = app.logCount("desktop portal: typing session started");
        const int lost = app.logCount("desktop portal: shortcut session lost");
        // Recordings started and not yet stopped, as the capsule shows them.
        const auto running = [&] {
            return app.recordingsStarted() - app.logCount("dictation: recording stopped after");
        };
        bool killed = false;
        std::chrono::steady_clock::time_point death;
        const auto kill = [&](Moment now) {
            if (killed || now != moment) return;
            std::this_thread::sleep_for(extra);
            death = std::chrono::steady_clock::now();
            killed = apptest::killPortalProcess(desktop, victim);
            ASSERT_TRUE(killed) << victim << " was not running";
            // What the application makes of it comes before what the user does next.
            ASSERT_TRUE(app.waitForLog("desktop portal: shortcut session lost", lost + 1));
        };

        // The user's path; keys go unheard while the portal is away, as they would.
        app.press(apptest::UserKey{{}, key.all()});
        kill(Moment::startPressed);
        if (mode == DictationMode::toggle) app.release(apptest::UserKey{{}, key.all()});
        const bool recording = apptest::waitUntil([&] { return app.recordingsStarted() > started; },
                                                  killed ? 15s : apptest::kStepDeadline, "the recording to start");
        if (recording && running() > 0) {
            // Said while it records; a recording the death ends takes no more of it.
            if (!app.speak(text, killed ? 15s : apptest::kStepDeadline)) session.microphone().discardQueued();
            kill(Moment::recording);
        }
        // A user who sees it still recording presses the key to stop it.
        if (mode == DictationMode::toggle && running() > 0) {
            app.press(apptest::UserKey{{}, key.all()});
            kill(Moment::stopPressed);
        } else {
            kill(Moment::stopPressed);
        }
        app.release(apptest::UserKey{{}, key.all()});
        kill(Moment::stopLetGo);
        if (moment == Moment::typing && app.recordingsStarted() > started) {
            (void)apptest::waitUntil([&] { return running() == 0; }, apptest::kStepDeadline, "the recording to stop");
        }
        kill(Moment::typing);
        // Whatever became of the keys, a recording that started ends.
        if (app.recordingsStarted() > started) {
            ASSERT_TRUE(apptest::waitUntil([&] { return running() == 0 && app.finishedDictations() > finished; },
                                           apptest::kStepDeadline, "the dictation to end", [&] { return app.log(); }));
            std::printf("  %s\n", app.lastLogLine("dictation: ").c_str());
        }
        kill(Moment::afterward);
        ASSERT_TRUE(killed);

        // The application asks the restarted portal again by itself.
        ASSERT_TRUE(app.waitForLog("desktop portal: shortcuts bound", bound + 1));
        std::printf("  the shortcuts bound again %.1f s after the death\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - death).count());
        EXPECT_EQ(app.logCount("desktop portal: the shortcuts could not be asked for again"), 0) << app.log();
        ASSERT_TRUE(app.waitForLog("desktop portal: typing session started", granted + 1));
        // The next press of the key works: a dictation starts, ends and is typed.
        const std::string before = session.field().text();
        ASSERT_TRUE(session.dictate("ok", 30ms));
        EXPECT_NE(session.lastDelivery().find("; typed into the focused window"), std::string::npos)
            << session.lastDelivery();
        EXPECT_TRUE(apptest::waitUntil([&] { return session.field().text().ends_with("ok "); }, apptest::kStepDeadline,
                                       "the next dictation in the field", [&] { return session.field().text(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PortalRestartOnKWin, ::testing::Values(DictationMode::toggle, DictationMode::hold),
                         [](const auto& info) { return info.param == DictationMode::toggle ? "Toggle" : "Hold"; });

}  // namespace



// The whole application on KDE's Wayland desktop when the desktop portal
// (xdg-desktop-portal) or its KDE backend dies, as in a crash, at a moment
// of a dictation drawn from a seed: before the start is pressed, as it is
// pressed, while it records, as the stop is pressed or let go, while it
// transcribes or types, or after; in toggle and hold mode. Whichever dies,
// the dictation ends with what was said, typed exactly and said to be, or
// copied and said to be (the part typed at most arriving); a recording the
// death catches goes on until the user's key ends it once the shortcuts are
// back, so the user's next press is in step; a press or release the portal
// passed on (a bus monitor sees it) counts, even one the dying backend passed
// on as it died, which reaches the application after it saw the backend
// leave; and the press after that starts
// and ends a new dictation that lands right behind, no key left down,
// without restarting the application (or, where a key of it took so long on
// a loaded machine that the field may have repeated it, is copied whole and
// said to be, a start of it typed at most). The user's hands are a keyboard of
// KWin's own, as a hardware keyboard's keys reach it past any portal.
//
// TV_PORTAL_KILLS sets how many deaths each mode meets (default 3), and
// TV_PORTAL_KILL_SEED the seed (else a fresh one); the seed is printed on failure.
#include "KdeWaylandSession.h"
#include "KeyTimeline.h"
#include "ShortcutEventsHandled.h"
#include "TypedOrCopied.h"
#include "Waiting.h"

#include "talvero/desktop/WaylandSeat.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace {

using apptest::AssignedKey;
using apptest::DictationMode;
using apptest::KdeWaylandSession;
using namespace std::chrono_literals;

// The step of the user's path after which the process dies.
enum class Moment { beforePress, startPressed, recording, stopPressed, stopLetGo, typing, afterward };
const char* momentName(Moment moment) {
    switch (moment) {
    case Moment::beforePress: return "before the start is pressed";
    case Moment::startPressed: return "as the start is pressed";
    case Moment::recording: return "while it records";
    case Moment::stopPressed: return "as the stop is pressed";
    case Moment::stopLetGo: return "as the stop is let go";
    case Moment::typing: return "while it transcribes or types";
    case Moment::afterward: return "after the dictation";
    }
    return "";
}

// `between` is what arrived of `text`: exactly it when typed; when copied, a
// start of it at most, and a key the dead backend left down may repeat (the
// field's own repeat) until the new session lets it go.
bool arrivedOf(const std::string& between, const std::string& text, bool typed) {
    if (typed) return between == text;
    std::size_t arrived = 0;
    while (arrived < between.size() && arrived < text.size() && between[arrived] == text[arrived]) ++arrived;
    const std::string repeated = between.substr(arrived);
    return repeated.empty() || repeated.find_first_not_of(repeated.front()) == std::string::npos;
}

// What arrived in the field after `before`: the dictation's text, then the
// next one's "ok ". Typed: exactly the text. Copied: a part of it at most, and
// a key the dead backend left down may repeat (the field's own repeat) until
// the new session lets it go.
::testing::AssertionResult arrivedAsSaid(const std::string& field, const std::string& before, const std::string& text,
                                         bool typed) {
    if (!field.starts_with(before) || !field.ends_with("ok ") || field.size() < before.size() + 3) {
        return ::testing::AssertionFailure() << "the field holds \"" << field << "\"";
    }
    const std::string between = field.substr(before.size(), field.size() - before.size() - 3);
    if (arrivedOf(between, text, typed)) return ::testing::AssertionSuccess();
    if (typed) {
        return ::testing::AssertionFailure() << "said typed, but \"" << between << "\" arrived for \"" << text << "\"";
    }
    return ::testing::AssertionFailure() << "copied, but more than its start arrived: \"" << between << "\"";
}

// The same when the next one's "ok " was copied too (a key of it slow on a
// loaded machine): after `before`, what arrived of the text, then a start of
// "ok " at most, then the user's "-".
::testing::AssertionResult arrivedThenAStartOfTheNext(const std::string& field, const std::string& before,
                                                      const std::string& text, bool typed) {
    if (field.starts_with(before) && field.ends_with("-") && field.size() > before.size()) {
        const std::string between = field.substr(before.size(), field.size() - before.size() - 1);
        for (std::size_t split = 0; split <= between.size(); ++split) {
            if (arrivedOf(between.substr(0, split), text, typed) &&
                apptest::holdsAStartOfIt(between.substr(split), "", "ok ", "")) {
                return ::testing::AssertionSuccess();
            }
        }
    }
    return ::testing::AssertionFailure() << "the field holds \"" << field << "\" after \"" << before << "\"";
}

class PortalRestartOnKWin : public ::testing::TestWithParam<DictationMode> {};

TEST_P(PortalRestartOnKWin, TheDictationEndsAndTheNextPressOfTheKeyWorks) {
    const DictationMode mode = GetParam();
    const unsigned long seed = apptest::environmentNumber("TV_PORTAL_KILL_SEED", std::random_device{}());
    const unsigned long kills = apptest::environmentNumber("TV_PORTAL_KILLS", 3);
    SCOPED_TRACE("TV_PORTAL_KILL_SEED=" + std::to_string(seed));
    std::printf("TV_PORTAL_KILL_SEED=%lu\n", seed);
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const auto draw = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    const AssignedKey key{"Ctrl+Alt+K", (Qt::CTRL | Qt::ALT | Qt::Key_K).toCombined(), {KEY_LEFTCTRL, KEY_LEFTALT}, KEY_K};
    KdeWaylandSession session(key, mode, apptest::Platform::sessionDefault, "us", {},
                              apptest::WaylandOptions::Hands::compositorKeyboard);
    ASSERT_TRUE(session.start());
    auto& app = session.app();
    auto& desktop = session.desktop();
    ASSERT_TRUE(desktop.openKeyboard());
    talvero::desktop::WaylandSeat clipboard(desktop.session().waylandSocketPath().toStdString());
    ASSERT_TRUE(clipboard.hasClipboard());
    const char* const texts[] = {"Tea for two", "Meet me at 5, ok?", "Hello World"};

    for (unsigned long run = 0; run < kills; ++run) {
        const Moment moment = static_cast<Moment>(draw(0, 6));
        const std::string victim = draw(0, 1) ? apptest::kPortalName : apptest::kKdeBackendName;
        const auto extra = std::chrono::milliseconds(draw(0, 300));
        const std::string text = texts[draw(0, static_cast<int>(std::size(texts)) - 1)];
        SCOPED_TRACE("death " + std::to_string(run + 1) + ": " + victim + " " + momentName(moment) + " +" +
                     std::to_string(extra.count()) + " ms, saying \"" + text + "\"");
        std::printf("%s dies %s (+%lld ms)\n", victim.c_str(), momentName(moment),
                    static_cast<long long>(extra.count()));
        const std::string before = session.field().text();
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
        // Keys go unheard while the portal is away, as they would: a user who
        // sees nothing happen tries again once the shortcuts are back.
        const auto shortcutsBack = [&] {
            return app.waitForLog("desktop portal: shortcuts bound", bound + 1);
        };
        const auto pressAndLetGo = [&] {
            app.press(apptest::UserKey{{}, key.all()});
            app.release(apptest::UserKey{{}, key.all()});
        };

        kill(Moment::beforePress);
        apptest::PortalTraffic::Seen beforeStart;
        ASSERT_TRUE(session.traffic().upToNow(beforeStart));
        app.press(apptest::UserKey{{}, key.all()});
        kill(Moment::startPressed);
        if (mode == DictationMode::toggle) app.release(apptest::UserKey{{}, key.all()});
        if (killed && app.recordingsStarted() == started) {
            // Once it has handled whatever the desktop took of the keys, the
            // bus says whether the portal passed the press on; a press it was
            // given may still be starting the recording (the microphone is
            // asked first), and must start it.
            ASSERT_TRUE(shortcutsBack());
            ASSERT_TRUE(apptest::everyShortcutEventHandled(session));
            apptest::PortalTraffic::Seen now;
            ASSERT_TRUE(session.traffic().upToNow(now));
            if (now.activated > beforeStart.activated) {
                std::printf("  the portal passed the start on (%d presses)\n", now.activated - beforeStart.activated);
            } else if (app.recordingsStarted() == started) {
                std::printf("  the start went unheard: the key is pressed again\n");
                if (mode == DictationMode::hold) app.release(apptest::UserKey{{}, key.all()});
                app.press(apptest::UserKey{{}, key.all()});
                if (mode == DictationMode::toggle) app.release(apptest::UserKey{{}, key.all()});
            }
        }
        ASSERT_TRUE(app.waitForRecording(started + 1));
        ASSERT_TRUE(app.speak(text));
        kill(Moment::recording);
        apptest::PortalTraffic::Seen beforeStop;
        ASSERT_TRUE(session.traffic().upToNow(beforeStop));
        if (mode == DictationMode::toggle) {
            app.press(apptest::UserKey{{}, key.all()});
            kill(Moment::stopPressed);
        } else {
            kill(Moment::stopPressed);
        }
        app.release(apptest::UserKey{{}, key.all()});
        kill(Moment::stopLetGo);
        if (killed && running() > 0) {
            // The stop went unheard, or the death came as it was let go and
            // the next session has not reported it: a user who sees it still
            // recording once the shortcuts are back ends it again.
            ASSERT_TRUE(shortcutsBack());
            // Still recording once it has handled whatever the desktop took of
            // the keys, and the portal passed no stop on: the stop went unheard.
            ASSERT_TRUE(apptest::everyShortcutEventHandled(session));
            apptest::PortalTraffic::Seen now;
            ASSERT_TRUE(session.traffic().upToNow(now));
            const bool stopPassedOn = mode == DictationMode::toggle ? now.activated > beforeStop.activated
                                                                    : now.deactivated > beforeStop.deactivated;
            if (stopPassedOn) {
                std::printf("  the portal passed the stop on\n");
            } else if (running() > 0) {
                std::printf("  still recording once the shortcuts were back: the key is pressed again\n");
                pressAndLetGo();
            }
        }
        ASSERT_TRUE(apptest::waitUntil([&] { return running() == 0; }, apptest::kStepDeadline,
                                       "the recording to stop", [&] { return app.log(); }));
        kill(Moment::typing);
        ASSERT_TRUE(apptest::waitUntil([&] { return app.finishedDictations() > finished; }, apptest::kStepDeadline,
                                       "the dictation to end", [&] { return app.log(); }));
        const std::string delivery = session.lastDelivery();
        std::printf("  %s\n", delivery.substr(delivery.find("; ") + 2).c_str());
        EXPECT_EQ(app.recordingsStarted(), started + 1) << "one dictation, not split: " << app.log();
        const bool typed = delivery.find("; typed into the focused window") != std::string::npos;
        if (!typed) {
            // Never lost: all of it on the clipboard, and the log says so.
            ASSERT_NE(delivery.find("copied to the clipboard"), std::string::npos) << delivery;
            EXPECT_TRUE(apptest::waitUntil([&] { return clipboard.readText() == std::optional<std::string>(text + " "); },
                                           apptest::kStepDeadline, "the text on the clipboard",
                                           [&] { return clipboard.readText().value_or("(nothing)"); }));
            EXPECT_EQ(delivery.find("may not send keys"), std::string::npos) << "allowed, so not refused: " << delivery;
        }
        kill(Moment::afterward);
        ASSERT_TRUE(killed);

        // The application asks the restarted portal again by itself.
        ASSERT_TRUE(shortcutsBack());
        if (const auto rebound = app.whenLogged("desktop portal: shortcuts bound", bound + 1)) {
            std::printf("  the shortcuts bound again %.1f s after the death\n",
                        std::chrono::duration<double>(*rebound - death).count());
        }
        EXPECT_EQ(app.logCount("desktop portal: the shortcuts could not be asked for again"), 0) << app.log();
        ASSERT_TRUE(app.waitForLog("desktop portal: typing session started", granted + 1));
        // The next press of the key works: a dictation starts, ends and is
        // typed right behind what arrived; or, on a loaded machine where a
        // key of it took so long that the field may have repeated it, copied
        // whole and said to be, what arrived of it told apart from keys still
        // on their way by the user's next key.
        ASSERT_TRUE(session.dictate("ok", 30ms));
        bool okCopied = false;
        ASSERT_TRUE(apptest::typedOrCopiedForARepeat(session.lastDelivery(), "ok ", clipboard, okCopied));
        if (okCopied) {
            session.tapKey(KEY_MINUS);
            EXPECT_TRUE(apptest::waitUntil(
                [&] { return arrivedThenAStartOfTheNext(session.field().text(), before, text + " ", typed); },
                apptest::kStepDeadline, "what arrived, then a start of the copied \"ok \", then the user's \"-\"",
                [&] { return session.field().text(); }));
            continue;
        }
        ASSERT_TRUE(apptest::waitUntil([&] { return session.field().text().ends_with("ok "); }, apptest::kStepDeadline,
                                       "the next dictation in the field", [&] { return session.field().text(); }));
        const std::string after = session.field().text();
        EXPECT_TRUE(arrivedAsSaid(after, before, text + " ", typed));
        if (!typed) {
            // Nothing repeats any more: the dictation after lands right behind it (or is copied as above).
            ASSERT_TRUE(session.dictate("ok", 30ms));
            bool againCopied = false;
            ASSERT_TRUE(apptest::typedOrCopiedForARepeat(session.lastDelivery(), "ok ", clipboard, againCopied));
            if (againCopied) {
                session.tapKey(KEY_MINUS);
                EXPECT_TRUE(apptest::waitUntil(
                    [&] { return apptest::holdsAStartOfIt(session.field().text(), after, "ok ", "-"); },
                    apptest::kStepDeadline, "a start of the copied \"ok \", then the user's \"-\"",
                    [&] { return session.field().text(); }));
                continue;
            }
            ASSERT_TRUE(apptest::waitUntil([&] { return session.field().text().size() >= after.size() + 3; },
                                           apptest::kStepDeadline, "the dictation after in the field",
                                           [&] { return session.field().text(); }));
            EXPECT_EQ(session.field().text(), after + "ok ") << "a key stayed down";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PortalRestartOnKWin, ::testing::Values(DictationMode::toggle, DictationMode::hold),
                         [](const auto& info) { return info.param == DictationMode::toggle ? "Toggle" : "Hold"; });

}  // namespace



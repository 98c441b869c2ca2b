// The whole application on KDE's Wayland desktop as a Plasma user meets it:
// KWin headless with XWayland, the portal and KDE's backend; the application
// started with its defaults (on XWayland, its recording and status panels
// shown), the user's own key assigned in the desktop's shortcut settings and
// pressed on the compositor's keyboard as users press it (the stop tapped or
// held a while, the letter let go before its modifiers), typing allowed in an
// earlier run. The dictated text arrives exactly in another application's
// Wayland text field, every time (on a busy machine, a key that stayed down
// long enough to repeat stops the typing, and the text is copied, saying
// so). When the portal's backend dies at any
// moment of the typing, no key stays down, and the text is typed or copied
// with the message that says which, never reported typed and lost. Under
// every lock and layout the user may have set, the text arrives exactly and
// the keyboard is left as the user holds it.
#include "KdeWaylandSession.h"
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
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

namespace {

using apptest::AssignedKey;
using apptest::DictationMode;
using apptest::KdeWaylandSession;
using apptest::Platform;
using namespace std::chrono_literals;

using apptest::holdsAStartOfIt;

// How the user's fingers end a dictation: in toggle mode the keys are
// pressed again and held this long; in hold mode the key is let go and its
// modifiers this much later.
struct Stop {
    const char* name;
    std::chrono::milliseconds held;
};
const Stop stops[] = {{"tapped", 30ms}, {"held 150 ms", 150ms}, {"held 1 s", 1000ms}};

// The texts said, one after another; each arrives followed by a space.
const char* const texts[] = {"Hello World", "Meet me at 5, ok?", "Tea for two", "Yes; no: maybe!"};

int repeats() {
    const char* value = std::getenv("TV_KDE_DICTATION_REPEATS");
    return value ? std::max(1, std::atoi(value)) : 1;
}

struct Case {
    const char* name;
    AssignedKey key;
    DictationMode mode;
    Platform platform = Platform::sessionDefault;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DictationOnKdeWayland : public ::testing::TestWithParam<Case> {};

TEST_P(DictationOnKdeWayland, TheDictatedTextIsTypedIntoTheUsersWindowEveryTime) {
    const Case& c = GetParam();
    KdeWaylandSession session(c.key, c.mode, c.platform);
    ASSERT_TRUE(session.start());
    talvero::desktop::WaylandSeat clipboard(session.desktop().session().waylandSocketPath().toStdString());
    ASSERT_TRUE(clipboard.hasClipboard());
    std::string expected;
    std::size_t said = 0;
    for (int run = 0; run < repeats(); ++run) {
        for (const Stop& stop : stops) {
            const std::string text = texts[said++ % std::size(texts)];
            SCOPED_TRACE(std::string(stop.name) + ", run " + std::to_string(run + 1) + ": " + text);
            ASSERT_TRUE(session.dictate(text, stop.held));
            bool copied = false;
            ASSERT_TRUE(apptest::typedOrCopiedForARepeat(session.lastDelivery(), text + " ", clipboard, copied));
            if (!copied) {
                expected += text + " ";
                ASSERT_TRUE(session.field().waitForText(expected));
                continue;
            }
            // On a busy machine a key may stay down long enough for the
            // window to repeat it: typing stops there and the whole text is
            // copied, saying why. What arrived of it is told apart from keys
            // still on their way by the user's next key.
            session.tapKey(KEY_MINUS);
            ASSERT_TRUE(apptest::waitUntil(
                [&] { return holdsAStartOfIt(session.field().text(), expected, text + " ", "-"); },
                apptest::kStepDeadline, "a start of the copied text, then the user's \"-\"",
                [&] { return session.field().text(); }));
            expected = session.field().text();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    UsersKeys, DictationOnKdeWayland,
    ::testing::Values(
        Case{"CtrlAltKToggled", {"Ctrl+Alt+K", (Qt::CTRL | Qt::ALT | Qt::Key_K).toCombined(), {KEY_LEFTCTRL, KEY_LEFTALT}, KEY_K},
             DictationMode::toggle},
        Case{"MetaShiftDHeld", {"Meta+Shift+D", (Qt::META | Qt::SHIFT | Qt::Key_D).toCombined(), {KEY_LEFTMETA, KEY_LEFTSHIFT}, KEY_D},
             DictationMode::hold},
        Case{"CtrlShiftF8Toggled",
             {"Ctrl+Shift+F8", (Qt::CTRL | Qt::SHIFT | Qt::Key_F8).toCombined(), {KEY_LEFTCTRL, KEY_LEFTSHIFT}, KEY_F8},
             DictationMode::toggle},
        Case{"AltShiftJHeld", {"Alt+Shift+J", (Qt::ALT | Qt::SHIFT | Qt::Key_J).toCombined(), {KEY_LEFTALT, KEY_RIGHTSHIFT}, KEY_J},
             DictationMode::hold},
        // Started as a Wayland client: the panels are the compositor's overlays.
        Case{"CtrlAltKToggledAsAWaylandClient",
             {"Ctrl+Alt+K", (Qt::CTRL | Qt::ALT | Qt::Key_K).toCombined(), {KEY_LEFTCTRL, KEY_LEFTALT}, KEY_K},
             DictationMode::toggle, Platform::wayland},
        Case{"MetaShiftDHeldAsAWaylandClient",
             {"Meta+Shift+D", (Qt::META | Qt::SHIFT | Qt::Key_D).toCombined(), {KEY_LEFTMETA, KEY_LEFTSHIFT}, KEY_D},
             DictationMode::hold, Platform::wayland}),
    [](const auto& info) { return std::string(info.param.name); });

// The portal's backend is killed at a different moment after each stop, so
// before, during and after the typing. The user's keys are KWin's own
// keyboard's, as a hardware keyboard's: a remote keyboard of the same portal
// would lose a key let go just before the death, and the compositor would
// keep it down, which no hand does. The text is typed whole and said to be, or copied
// (all of it on the clipboard, part typed at most) and said to be; and no key
// the application pressed stays down once the backend the bus starts again
// has opened a session (until then a key the dead one left down repeats): the
// next dictations land right after what arrived, one behind the other. A
// key that repeated in the field is never reported typed, nor copied unsaid.
TEST(DictationOnKdeWaylandWhenTheBackendDies, NoKeyStaysDownAndTheTextIsTypedOrCopiedAsSaid) {
    const AssignedKey key{"Ctrl+Alt+K", (Qt::CTRL | Qt::ALT | Qt::Key_K).toCombined(), {KEY_LEFTCTRL, KEY_LEFTALT}, KEY_K};
    KdeWaylandSession session(key, DictationMode::toggle, Platform::sessionDefault, "us", {},
                              apptest::WaylandOptions::Hands::compositorKeyboard);
    ASSERT_TRUE(session.start());
    talvero::desktop::WaylandSeat clipboard(session.desktop().session().waylandSocketPath().toStdString());
    ASSERT_TRUE(clipboard.hasClipboard());
    const std::string longText = "Tea for two and two for tea, me for you";
    // Before the typing (as the stop is let go, or a while after it), at the
    // n-th character typed, or after it all.
    struct Moment {
        const char* name;
        std::chrono::milliseconds afterStop;
        std::size_t typedCharacters;  // 0: by time alone
    };
    const Moment moments[] = {{"as the stop is let go", 0ms, 0},  {"at the first character", 0ms, 1},
                              {"at the 3rd character", 0ms, 3},   {"at the 8th character", 0ms, 8},
                              {"at the 20th character", 0ms, 20}, {"a while after the stop", 300ms, 0},
                              {"well after the stop", 3000ms, 0}};
    for (const Moment& moment : moments) {
        SCOPED_TRACE(std::string("killed ") + moment.name);
        const std::string before = session.field().text();
        const int lost = session.app().logCount("desktop portal: typing session lost");
        const int bound = session.app().logCount("desktop portal: shortcuts bound");
        const int granted = session.app().logCount("desktop portal: typing session started");

        const int finished = session.app().logCount("dictation: transcribed ");
        ASSERT_TRUE(session.say(longText, stops[0].held));
        std::this_thread::sleep_for(moment.afterStop);
        if (moment.typedCharacters > 0) {
            // Watched closely: the kill follows the character by a few milliseconds.
            (void)apptest::waitUntil(
                [&] {
                    return session.field().text().size() >= before.size() + moment.typedCharacters ||
                           session.app().logCount("dictation: transcribed ") > finished;
                },
                apptest::kStepDeadline, "typing to begin");
        }
        ASSERT_TRUE(apptest::killPortalProcess(session.desktop(), apptest::kKdeBackendName));
        // A stop the dying backend never passed on leaves it recording: the
        // user who sees it still recording once the shortcuts are back ends it again.
        const auto recording = [&] {
            return session.app().recordingsStarted() > session.app().logCount("dictation: recording stopped after");
        };
        if (recording()) {
            ASSERT_TRUE(session.app().waitForLog("desktop portal: shortcuts bound", bound + 1));
            // Still recording once it has handled whatever the desktop took of the keys: the stop went unheard.
            ASSERT_TRUE(apptest::everyShortcutEventHandled(session));
            if (recording()) {
                std::printf("killed %s: the stop went unheard, so it is pressed again\n", moment.name);
                session.app().press(apptest::UserKey{{}, key.all()});
                session.app().release(apptest::UserKey{{}, key.all()});
            }
        }
        ASSERT_TRUE(session.app().waitForLog("dictation: transcribed ", finished + 1));
        const std::string delivery = session.lastDelivery();
        // Where the kill landed, for whoever reads the run.
        std::printf("killed %s: %s\n", moment.name, delivery.substr(delivery.find("; ") + 2).c_str());
        // The application opens new sessions through the backend the bus starts.
        ASSERT_TRUE(session.app().waitForLog("desktop portal: shortcuts bound", bound + 1));
        ASSERT_TRUE(session.app().waitForLog("desktop portal: typing session started", granted + 1));
        EXPECT_GE(session.app().logCount("desktop portal: typing session lost"), lost + 1);

        std::string typed;
        if (delivery.find("; typed into the focused window") != std::string::npos) {
            typed = longText + " ";
        } else {
            ASSERT_NE(delivery.find("copied to the clipboard"), std::string::npos) << delivery;
            // KWin hands the application's X selection on to Wayland clients a moment later.
            EXPECT_TRUE(apptest::waitUntil(
                [&] { return clipboard.readText() == std::optional<std::string>(longText + " "); },
                apptest::kStepDeadline, "the text on the clipboard",
                [&] { return clipboard.readText().value_or("(nothing)"); }));
        }
        // Whatever part arrived, then the next dictation right after it.
        ASSERT_TRUE(session.dictate("ok", stops[0].held));
        EXPECT_NE(session.lastDelivery().find("; typed into the focused window"), std::string::npos)
            << session.lastDelivery();
        ASSERT_TRUE(apptest::waitUntil(
            [&] {
                const std::string now = session.field().text();
                return now.size() >= before.size() + 3 && now.ends_with("ok ");
            },
            apptest::kStepDeadline, "the next dictation in the field", [&] { return session.field().text(); }));
        const std::string after = session.field().text();
        ASSERT_EQ(after.substr(0, before.size()), before);
        ASSERT_EQ(after.substr(after.size() - 3), "ok ") << after;
        const std::string between = after.substr(before.size(), after.size() - before.size() - 3);
        if (typed.empty()) {
            // Part of the text; a key the dead backend left down repeats (the
            // field's own repeat) until the new session lets it go.
            std::size_t arrived = 0;
            while (arrived < between.size() && arrived < longText.size() + 1 &&
                   between[arrived] == (longText + " ")[arrived]) {
                ++arrived;
            }
            const std::string repeated = between.substr(arrived);
            EXPECT_TRUE(repeated.empty() || repeated.find_first_not_of(repeated.front()) == std::string::npos)
                << "more than a repeating key arrived: " << after;
            if (!repeated.empty()) std::printf("  a key repeated %zu times until the new session\n", repeated.size());
            // Anything but a part of the text is said: the field may hold stray characters.
            if (!repeated.empty()) {
                EXPECT_NE(delivery.find("a key may have repeated"), std::string::npos)
                    << "stray characters arrived, unsaid: " << after << "\n" << delivery;
            }
        } else {
            EXPECT_EQ(between, typed) << "typed, but more arrived: " << after;
        }
        // Nothing repeats any more: the dictation after lands right behind it.
        ASSERT_TRUE(session.dictate("ok", stops[0].held));
        ASSERT_TRUE(apptest::waitUntil([&] { return session.field().text().size() >= after.size() + 3; },
                                       apptest::kStepDeadline, "the dictation after in the field",
                                       [&] { return session.field().text(); }));
        EXPECT_EQ(session.field().text(), after + "ok ") << "a key stayed down";
    }
}

// The keyboard states a KDE user may have set: a lock (Caps Lock, Num Lock)
// and a layout, with two layouts either one active (switched as KDE's
// switcher does, between dictations). The shortcut's modifiers are let go
// before the text is typed, as it arrives, after it arrived, or after the
// application ended on SIGTERM; each layout meets every lock and the moments
// go round the locks from one layout to the next. Each time the text arrives
// exactly and is said typed, and the user's next keys type as the locks say
// with no modifier of ours left down ("a" or "A", keypad 1 a "1" under Num
// Lock); after the SIGTERM the next start types exactly. On a busy machine
// the backend may pass a key on so late that the window could have repeated
// it: typing then stops there and the text is copied, saying why, which is
// as true an outcome; all of it is on the clipboard, and the field holds a
// start of it and that key's repeats at most.
struct KdeLayout {
    const char* name;
    const char* layouts;
    std::vector<std::pair<unsigned int, std::string>> texts;  // per active layout
    std::size_t turn;
};

void PrintTo(const KdeLayout& layout, std::ostream* os) { *os << layout.name; }

enum class LetGo { beforeTyping, asTheTextArrives, afterTheText, afterSigterm };

const char* letGoName(LetGo moment) {
    switch (moment) {
    case LetGo::beforeTyping: return "let go before typing";
    case LetGo::asTheTextArrives: return "let go as the text arrives";
    case LetGo::afterTheText: return "let go after the text arrived";
    case LetGo::afterSigterm: return "let go after the application ended on SIGTERM";
    }
    return "";
}

class KeyboardStateOnKdeWayland : public ::testing::TestWithParam<KdeLayout> {};

TEST_P(KeyboardStateOnKdeWayland, TheTextArrivesExactlyAndTheKeyboardIsLeftAsTheUserHoldsIt) {
    const KdeLayout& layout = GetParam();
    const AssignedKey key{"Ctrl+Alt+K", (Qt::CTRL | Qt::ALT | Qt::Key_K).toCombined(), {KEY_LEFTCTRL, KEY_LEFTALT}, KEY_K};
    KdeWaylandSession session(key, DictationMode::hold, Platform::sessionDefault, layout.layouts);
    ASSERT_TRUE(session.start());
    talvero::desktop::WaylandSeat clipboard(session.desktop().session().waylandSocketPath().toStdString());
    ASSERT_TRUE(clipboard.hasClipboard());
    // The dictation of `text` just logged: typed exactly, or copied whole for
    // a key that may have repeated (then true in `copied`).
    const auto delivered = [&](const std::string& text, bool& copied) {
        return apptest::typedOrCopiedForARepeat(session.lastDelivery(), text + " ", clipboard, copied);
    };
    // What arrived after `before` for a copied `text`, then `after` (the user's next keys).
    const auto startArrived = [&](const std::string& before, const std::string& text, const std::string& after) {
        return apptest::waitUntil([&] { return holdsAStartOfIt(session.field().text(), before, text + " ", after); },
                                  apptest::kStepDeadline, "a start of the copied text, then \"" + after + "\"",
                                  [&] { return session.field().text(); });
    };
    struct Lock {
        const char* name;
        int key;  // tapped to set it and again to clear it; 0: none
    };
    const Lock lockStates[] = {{"no lock", 0}, {"Caps Lock", KEY_CAPSLOCK}, {"Num Lock", KEY_NUMLOCK}};
    std::string expected;
    for (std::size_t lockIndex = 0; lockIndex < std::size(lockStates); ++lockIndex) {
        const Lock& lock = lockStates[lockIndex];
        if (lock.key) session.tapKey(lock.key);
        const LetGo turns[] = {LetGo::beforeTyping, LetGo::asTheTextArrives, LetGo::afterTheText};
        std::vector<LetGo> moments;
        for (std::size_t i = 0; i < layout.texts.size(); ++i) {
            moments.push_back(turns[(lockIndex + layout.turn + i) % std::size(turns)]);
        }
        // Ending on SIGTERM and starting again, once per layout, each under another lock.
        if (lockIndex == layout.turn % std::size(lockStates)) moments.back() = LetGo::afterSigterm;
        for (std::size_t i = 0; i < layout.texts.size(); ++i) {
            const auto& [group, text] = layout.texts[i];
            const LetGo moment = moments[i];
            SCOPED_TRACE(std::string(layout.name) + ", layout " + std::to_string(group) + ", " + lock.name + ", " +
                         letGoName(moment) + ": " + text);
            if (layout.texts.size() > 1) ASSERT_TRUE(apptest::switchLayout(session.desktop(), group));
            const int finished = session.app().logCount("dictation: transcribed ");
            ASSERT_TRUE(session.sayHoldingTheModifiers(text));
            if (moment == LetGo::beforeTyping) session.letGoOfTheModifiers();
            if (moment == LetGo::asTheTextArrives) {
                ASSERT_TRUE(apptest::waitUntil([&] { return session.field().text().size() > expected.size(); },
                                               apptest::kStepDeadline, "the text to start arriving"));
                session.letGoOfTheModifiers();
            }
            ASSERT_TRUE(session.app().waitForLog("dictation: transcribed ", finished + 1));
            bool copied = false;
            ASSERT_TRUE(delivered(text, copied));
            const std::string before = expected;
            if (!copied) {
                expected += text + " ";
                ASSERT_TRUE(session.field().waitForText(expected));
            }
            if (moment == LetGo::afterTheText) session.letGoOfTheModifiers();
            if (moment == LetGo::afterSigterm) {
                session.app().signal(SIGTERM);
                ASSERT_TRUE(session.app().waitForExit());
                EXPECT_EQ(session.app().status(), 0) << session.app().statusText();
                session.letGoOfTheModifiers();
            }
            // The user's next keys: as the lock says, with no modifier of ours down.
            session.tapKey(KEY_A);
            std::string next = lock.key == KEY_CAPSLOCK ? "A" : "a";
            if (lock.key == KEY_NUMLOCK) {
                session.tapKey(KEY_KP1);
                next += "1";
            }
            if (copied) {
                ASSERT_TRUE(startArrived(before, text, next));
                expected = session.field().text();
            } else {
                expected += next;
                ASSERT_TRUE(session.field().waitForText(expected));
            }
            if (moment == LetGo::afterSigterm) {
                // The next start types exactly, in the same state.
                ASSERT_TRUE(session.start());
                ASSERT_TRUE(session.dictate(text, stops[0].held));
                bool copiedAfter = false;
                ASSERT_TRUE(delivered(text, copiedAfter));
                if (copiedAfter) {
                    // Told apart from keys still on their way by the user's next ones.
                    session.tapKey(KEY_A);
                    if (lock.key == KEY_NUMLOCK) session.tapKey(KEY_KP1);
                    ASSERT_TRUE(startArrived("", text, next));
                    expected = session.field().text();
                } else {
                    expected = text + " ";
                    ASSERT_TRUE(session.field().waitForText(expected));
                }
            }
        }
        if (lock.key) session.tapKey(lock.key);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardStateOnKdeWayland,
    ::testing::Values(KdeLayout{"us", "us", {{0, "Hello World, 42 ok?"}}, 0},
                      KdeLayout{"de", "de", {{0, "Gr\u00FC\u00DFe aus K\u00F6ln @ 5 z"}}, 1},
                      KdeLayout{"us_de", "us,de", {{1, "Gr\u00FC\u00DFe yz @ 1"}, {0, "Hello yz @ 1"}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The whole application on KDE's Wayland desktop (KWin headless with the
// portal and KDE's backend) while the user's hands do what hands do around
// the end of a dictation, drawn from a seed (harness/KeyTimeline.h): the
// keys of the user's own shortcut let go in any order with gaps of up to
// 300 ms, the letter first or last; a lock key pressed, held and let go at
// any moment from the stop to after the text arrived; another key pressed
// among the typing, or pressed once part of the text arrived and held 50 to
// 500 ms. Over a US, German, French and a two-layout keyboard
// (either layout active, switched as KDE's switcher does), every lock state,
// hold and toggle, the application on XWayland or a Wayland client. The
// user's hands are a second remote keyboard of the portal. Each time the dictated text (a vocabulary entry's, two chunks long)
// either arrives exactly and is said typed, or is on the clipboard with the
// log saying why, never said typed when it was not; afterwards KWin tells
// the locks as the user left them and the user's next keys type as they say,
// with no key of the application's still down.
//
// KWin 5.27 tells a program whose window does not have the keyboard nothing
// of the keys held or pressed (its key-state interface, version 1, tells the
// locks; XWayland hears keys only for its own focused windows, unless the
// user lets it listen to all, which is off by default): a modifier the user
// presses among the typing cannot be seen there, so the other key pressed
// here is one that changes no character (F9); and it tells only the locks'
// states, so where the typer strikes Caps Lock off and on around letters Caps
// Lock would turn (é, ß), the user's Caps Lock pressed at that moment cannot
// be told from the typer's strike, and is not pressed then.
//
// TV_TIMELINE_SEED sets the seed (else a fresh one, printed on failure),
// TV_TIMELINE_RUNS how many desktop and application starts (default 2) and
// TV_TIMELINES how many timelines each one meets (default 3).
#include "KdeWaylandSession.h"
#include "KeyTimeline.h"
#include "Waiting.h"

#include "talvero/SettingsStore.h"
#include "talvero/desktop/WaylandSeat.h"

#include "KdeKeyLocks.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using apptest::AssignedKey;
using apptest::DictationMode;
using apptest::KdeWaylandSession;

const AssignedKey assignedKeys[] = {
    {"Ctrl+Alt+K", (Qt::CTRL | Qt::ALT | Qt::Key_K).toCombined(), {KEY_LEFTCTRL, KEY_LEFTALT}, KEY_K},
    {"Ctrl+Shift+D", (Qt::CTRL | Qt::SHIFT | Qt::Key_D).toCombined(), {KEY_LEFTCTRL, KEY_LEFTSHIFT}, KEY_D},
    {"Meta+Shift+D", (Qt::META | Qt::SHIFT | Qt::Key_D).toCombined(), {KEY_LEFTMETA, KEY_LEFTSHIFT}, KEY_D},
    {"Alt+Shift+J", (Qt::ALT | Qt::SHIFT | Qt::Key_J).toCombined(), {KEY_LEFTALT, KEY_RIGHTSHIFT}, KEY_J},
};

TEST(TypingTimelinesOnKWin, TheTextIsExactOrCopiedSayingWhyAndTheKeyboardIsLeftAsTheUserLeftIt) {
    apptest::TimelineRuns runs;
    SCOPED_TRACE("TV_TIMELINE_SEED=" + std::to_string(runs.seed));
    const auto draw = [&runs](int low, int high) { return runs.draw(low, high); };
    apptest::TimelineTally tally;  // what passed, printed also where a failure ends the test

    for (unsigned long run = 0; run < runs.runs; ++run) {
        const apptest::TimelineLayout& layout = runs.pick(apptest::timelineLayouts());
        const AssignedKey& key = assignedKeys[draw(0, static_cast<int>(std::size(assignedKeys)) - 1)];
        const DictationMode mode = draw(0, 1) ? DictationMode::toggle : DictationMode::hold;
        // On XWayland, as a Plasma session starts it, or as a Wayland client.
        const auto platform = draw(0, 1) ? apptest::Platform::wayland : apptest::Platform::sessionDefault;
        SCOPED_TRACE(std::string(layout.name) + ", " + key.shown + (mode == DictationMode::toggle ? " toggled" : " held") +
                     (platform == apptest::Platform::wayland ? ", a Wayland client" : ", on XWayland"));

        KdeWaylandSession session(key, mode, platform, layout.layouts,
                                  {.settings = [](talvero::SettingsStore&) {}, .vocabulary = {{apptest::kTimelineWord, layout.text}}});
        ASSERT_TRUE(session.start());
        auto& app = session.app();
        auto& desktop = session.desktop();
        auto& field = session.field();
        ASSERT_TRUE(desktop.openKeyboard());
        talvero::desktop::WaylandSeat clipboard(desktop.session().waylandSocketPath().toStdString());
        ASSERT_TRUE(clipboard.hasClipboard());
        talvero::desktop::KdeKeyLocks locks(desktop.session().waylandSocketPath().toStdString());
        // The locks as the user left them, learnt from what the user's keys type.
        bool capsLock = false;
        bool numLock = false;

        for (unsigned long n = 0; n < runs.perRun; ++n) {
            ++tally.met;
            const unsigned int group = static_cast<unsigned int>(draw(0, static_cast<int>(layout.groups) - 1));
            const bool caps = draw(0, 1);
            const bool num = draw(0, 1);
            if (layout.groups > 1) ASSERT_TRUE(apptest::switchLayout(desktop, group));
            if (caps != capsLock) session.tapKey(KEY_CAPSLOCK);
            if (num != numLock) session.tapKey(KEY_NUMLOCK);
            // Where the typer lifts Caps Lock (struck off and on through the
            // portal), KWin tells only the lock's state: a strike taken in by
            // the user's Caps Lock key, pressed that very moment, looks as the
            // typer's own, so the user's Caps Lock is not pressed then.
            const std::vector<int> lockKeys = caps && layout.liftedUnderCapsLock ? std::vector<int>{KEY_NUMLOCK}
                                                                                  : std::vector<int>{KEY_CAPSLOCK, KEY_NUMLOCK};
            const apptest::Timeline timeline = apptest::drawTimeline(
                {key.all(), mode, lockKeys, {KEY_F9}, apptest::codePoints(layout.text)}, runs.random);
            SCOPED_TRACE("timeline " + std::to_string(n + 1) + ", layout " + std::to_string(group) +
                         (caps ? ", Caps Lock" : "") + (num ? ", Num Lock" : "") + ": " + timeline.describe());

            const std::string before = field.text();
            const int finished = app.finishedDictations();
            const int transcribed = app.logCount("dictation: transcribed ");
            ASSERT_TRUE(session.startAndSay(apptest::kTimelineWord));
            {
                apptest::TimelinePlayer player(
                    timeline, [&desktop](int code, bool down) { desktop.key(code, down); },
                    [&] { return field.text().size() > before.size() || app.finishedDictations() > finished; },
                    [&] {
                        const std::string now = field.text();
                        return now.starts_with(before) ? apptest::codePoints(now.substr(before.size())) : 0;
                    },
                    [&] { return app.finishedDictations() > finished; });
                ASSERT_TRUE(apptest::waitUntil([&] { return app.finishedDictations() > finished; }, apptest::kStepDeadline,
                                               "the dictation to finish", [&] { return app.log(); }));
            }
            // This dictation's own delivery line, never an earlier one's.
            ASSERT_GT(app.logCount("dictation: transcribed "), transcribed) << app.lastLogLine("dictation: ");
            const std::string delivery = app.lastLogLine("dictation: transcribed ");
            const bool saidTyped = delivery.find("; typed into the focused window") != std::string::npos;
            if (saidTyped) {
                // Said typed: every character arrived as dictated.
                ++tally.typed;
                EXPECT_TRUE(field.waitForText(before + layout.text)) << delivery;
            } else {
                EXPECT_EQ(delivery.find("; typed into the focused window"), std::string::npos) << delivery;
                // Copied, saying why, with the whole text on the clipboard.
                EXPECT_NE(delivery.find("copied to the clipboard: "), std::string::npos) << delivery;
                // KWin hands the application's X selection on to Wayland clients
                // a moment later (later still on a busy machine).
                EXPECT_TRUE(apptest::waitUntil(
                    [&] { return clipboard.readText() == std::optional<std::string>(layout.text); },
                    apptest::kStepDeadline, "the text on the clipboard",
                    [&] { return clipboard.readText().value_or("(nothing)"); }))
                    << delivery;
                std::printf("  copied: %s\n", delivery.substr(delivery.find("; ") + 2).c_str());
            }
            // The user's next keys type as the locks they left say, with no
            // modifier of the application's down: "s" or "S", and under Num
            // Lock the keypad's 1. Whatever part of a copied text arrived stays before them.
            capsLock = caps != (timeline.lockKey == KEY_CAPSLOCK);
            numLock = num != (timeline.lockKey == KEY_NUMLOCK);
            // The locks as KWin tells them (the application may strike one back a moment later).
            EXPECT_TRUE(apptest::waitUntil(
                [&] {
                    const auto now = locks.read();
                    return now && now->capsLock == capsLock && now->numLock == numLock;
                },
                apptest::kStepDeadline, "the locks as the user left them", [&] {
                    const auto now = locks.read();
                    return now ? std::string(now->capsLock ? "Caps Lock on" : "Caps Lock off") +
                                     (now->numLock ? ", Num Lock on" : ", Num Lock off")
                               : std::string("KWin tells no lock");
                }))
                << delivery;
            const std::string probe = std::string(capsLock ? "S" : "s") + (numLock ? "1" : "");
            const std::size_t seen = field.history().size();
            session.tapKey(KEY_S);
            session.tapKey(KEY_KP1);
            EXPECT_TRUE(apptest::waitUntil(
                [&] {
                    // The probe after what the field held as it came, nothing else.
                    const auto history = field.history();
                    const std::string now = field.text();
                    if (!now.ends_with(probe)) return false;
                    const std::string rest = now.substr(0, now.size() - probe.size());
                    if (saidTyped) return rest == before + layout.text;
                    return rest.starts_with(before) &&
                           (rest == before || std::find(history.begin(), history.end(), rest) != history.end());
                },
                apptest::kStepDeadline, "the user's next keys to type \"" + probe + "\"",
                [&] { return field.text() + " (" + std::to_string(field.history().size() - seen) + " changes)"; }))
                << delivery;
            if (!saidTyped) {
                // Copied: "part-way" exactly where part of the text arrived.
                const std::string now = field.text();
                const bool partArrived =
                    now.size() >= probe.size() && now.substr(0, now.size() - probe.size()) != before;
                EXPECT_EQ(delivery.find("typing stopped part-way") != std::string::npos, partArrived)
                    << delivery << " / the field: " << now;
                // How far the part that arrived is the text as dictated (a lock
                // met among the keys already on their way changes the rest).
                const std::string dictated = layout.text;
                const std::string part =
                    partArrived ? now.substr(before.size(), now.size() - probe.size() - before.size()) : "";
                const auto exact = static_cast<std::size_t>(
                    std::mismatch(part.begin(), part.end(), dictated.begin(), dictated.end()).first - part.begin());
                std::printf("  arrived %zu of %zu bytes, %zu as dictated\n", part.size(), dictated.size(), exact);
            }
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace

/*
 * Drives the hotkey manager against a fake desktop, a hand-set keyboard and timers that move only
 * when told, so no real key press or waiting is involved. registerAll hands combinations to the
 * fake backend under ids, or has Fn keys monitored instead; the tests then play the desktop by
 * calling the handle functions with those ids. What the manager reports comes back through its
 * press and release callbacks as lines in one event list, whose order and length are checked. Ids
 * count up from 1 in a fresh manager, which is why literal ids appear below. The last test mixes
 * these steps at random from a printed seed.
 */
#include "talvero/HotkeyManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>

namespace {

using namespace std::chrono_literals;
using talvero::HotkeyManager;
using talvero::KeyCombo;
using talvero::ShortcutAction;

// Stands in for the desktop. It keeps what is registered at the moment and counts the calls, so a
// test can tell "still registered" from "taken away and registered again", which leave the same
// keys behind.
class FakeBackend final : public talvero::HotkeyBackend {
public:
    bool registerHotKey(std::uint32_t id, const KeyCombo& combo) override {
        // Matched by display text, so an entry in refused must be spelled exactly like the
        // combination's display. A refused combination leaves the map untouched.
        if (refused.count(combo.display)) return false;
        registered[id] = combo;
        return true;
    }
    void unregisterHotKey(std::uint32_t id) override {
        // The counter also rises for an id that is not registered: it counts calls, not removals.
        registered.erase(id);
        ++unregistrations;
    }
    void setKeyMonitoring(bool enabled) override {
        monitoring = enabled;
        // Counts calls even when the value stays the same, so a count of 1 after several
        // registrations shows that the monitor was not set again needlessly.
        ++monitoringChanges;
    }
    bool isTrusted() override { return trusted; }
    bool reportsReleases() override { return releases; }
    std::optional<std::string> unavailableMessage() override { return unavailable; }
    void commitHotKeys() override { ++commits; }

    std::map<std::uint32_t, KeyCombo> registered;
    std::set<std::string> refused;  // displays of combinations another application holds
    bool monitoring = false;
    int unregistrations = 0;
    int monitoringChanges = 0;
    bool trusted = true;
    bool releases = false;
    std::optional<std::string> unavailable;
    int commits = 0;
};

// What the manager sees when it looks at the keyboard itself, as its release watcher does. Tests
// change flags and keys directly; nothing is noticed until the timers advance.
class FakeKeyboard final : public talvero::KeyboardState {
public:
    std::uint64_t modifierFlags() const override { return flags; }
    bool isKeyDown(std::uint16_t keyCode) const override { return keys.count(keyCode) > 0; }
    std::uint64_t flags = 0;
    std::set<std::uint16_t> keys;
};

// The same keys dictation falls back to without permission, which lets tests provoke a clash with
// it.
const KeyCombo optionSpace{49, talvero::kCarbonOption, "Alt+Space", false, false};

class HotkeyManagerTest : public ::testing::Test {
protected:
    HotkeyManagerTest() {
        // The callbacks write to events_, which is already built when the constructor's body runs,
        // although it is declared last.
        manager_.onPress = [this](ShortcutAction action) { events_.push_back("press " + name(action)); };
        manager_.onRelease = [this](ShortcutAction action) { events_.push_back("release " + name(action)); };
    }
    static std::string name(ShortcutAction action) { return std::string(talvero::rawValue(action)); }

    std::shared_ptr<FakeBackend> backend_ = std::make_shared<FakeBackend>();
    std::shared_ptr<FakeKeyboard> keyboard_ = std::make_shared<FakeKeyboard>();
    std::shared_ptr<talvero::ManualTimerScheduler> timers_ = std::make_shared<talvero::ManualTimerScheduler>();
    // Declared after the three parts it is built from: members are initialized in the order of
    // declaration, so moving it up would pass it empty pointers.
    HotkeyManager manager_{backend_, keyboard_, timers_};
    std::vector<std::string> events_;
};

TEST_F(HotkeyManagerTest, DefaultsWithPermission) {
    // An empty map means the default for each action. Dictation's default is Fn alone, which is
    // monitored rather than registered, so only two combinations reach the backend.
    manager_.registerAll({});
    EXPECT_TRUE(manager_.lastErrors.empty());
    ASSERT_EQ(backend_->registered.size(), 2u);
    EXPECT_EQ(backend_->registered.at(1), KeyCombo::defaultCombo(ShortcutAction::cleanupSelection));
    EXPECT_EQ(backend_->registered.at(2), KeyCombo::defaultCombo(ShortcutAction::dictateFormat));
    EXPECT_EQ(manager_.functionOnlyActions(), std::vector<ShortcutAction>{ShortcutAction::dictation});
    EXPECT_TRUE(backend_->monitoring);

    // The same keys again (the window became active): nothing is taken from
    // the desktop and given back, where a press meanwhile would be lost.
    manager_.registerAll({});
    EXPECT_EQ(backend_->registered.count(1) + backend_->registered.count(2), 2u);
    EXPECT_EQ(backend_->unregistrations, 0);
    EXPECT_EQ(backend_->monitoringChanges, 1);

    // Other keys for one action: only that one goes, and its new keys take an id never used before.
    manager_.registerAll({{ShortcutAction::cleanupSelection, optionSpace}});
    EXPECT_EQ(backend_->unregistrations, 1);
    EXPECT_EQ(backend_->registered.at(2), KeyCombo::defaultCombo(ShortcutAction::dictateFormat));
    // The new keys get id 3 although 1 is free again. A late event for the old id can then not be
    // taken for the new shortcut.
    EXPECT_EQ(backend_->registered.at(3), optionSpace);
    EXPECT_EQ(backend_->registered.size(), 2u);
    EXPECT_TRUE(backend_->monitoring);
    EXPECT_EQ(backend_->monitoringChanges, 1);
}

TEST_F(HotkeyManagerTest, NoShortcutEverTakesEscapesId) {
    // A long session registers thousands of times (a shortcut changed, given back by the desktop...).
    ASSERT_TRUE(manager_.registerEscape());
    // Ids are not reused, so enough rounds bring the counter up to Escape's own id and past it.
    // The two combinations alternate because registering the same keys again would keep their id
    // and use up none.
    for (std::uint32_t round = 0; round < HotkeyManager::escapeHotKeyID + 100; ++round) {
        const KeyCombo combo = round % 2 ? optionSpace : KeyCombo::defaultCombo(ShortcutAction::cleanupSelection);
        manager_.registerAll({{ShortcutAction::cleanupSelection, combo}});
        ASSERT_EQ(backend_->registered.at(HotkeyManager::escapeHotKeyID).display, "Esc") << "round " << round;
        ASSERT_EQ(manager_.registeredHotKeys().at(HotkeyManager::escapeHotKeyID), ShortcutAction::cancel);
    }
    manager_.handleHotKey(HotkeyManager::escapeHotKeyID, true);
    EXPECT_EQ(events_, std::vector<std::string>{"press cancel"});
}

TEST_F(HotkeyManagerTest, WithoutPermissionDictationFallsBackToAltSpace) {
    // Without trust Fn cannot be watched. Dictation then gets Alt+Space under id 1 and still has
    // an error entry that explains the change, so an entry in lastErrors does not mean that the
    // action has no keys.
    backend_->trusted = false;
    manager_.registerAll({{ShortcutAction::dictateFormat, optionSpace}});
    EXPECT_EQ(manager_.lastErrors.at(ShortcutAction::dictation), talvero::HotkeyBackend::unwatchedKeyText);
    EXPECT_EQ(backend_->registered.at(1), optionSpace);
    EXPECT_EQ(manager_.registeredHotKeys().at(1), ShortcutAction::dictation);
    // The fallback is placed first, so the action the user gave Alt+Space to is the one turned
    // away.
    EXPECT_EQ(manager_.lastErrors.at(ShortcutAction::dictateFormat), "Already assigned to Dictation.");
    EXPECT_FALSE(backend_->monitoring);
}

TEST_F(HotkeyManagerTest, MessagesForCombinationsThatCannotBeRegistered) {
    using talvero::kCarbonCommand;
    using talvero::kCarbonControl;
    using talvero::kCarbonShift;
    struct Case {
        const char* name;
        KeyCombo combo;
        std::optional<std::string> message;  // nothing: registered
    };
    const Case cases[] = {
        {"command space", {49, kCarbonCommand, "⌘ Space", false, false}, "Super+Space is reserved by the desktop."},
        {"control space", {49, kCarbonControl, "⌃ Space", false, false}, "Ctrl+Space is reserved for input sources."},
        {"control shift space", {49, kCarbonControl | kCarbonShift, "⌃ ⇧ Space", false, false}, std::nullopt},
        {"F5 alone", {96, 0, "F5", false, false}, std::nullopt},
        {"A alone", {0, 0, "A", false, false}, "Add a modifier or use an F-key."},
        {"held by another application", {8, kCarbonControl, "⌃ C", false, false},
         "That combination is already used by another app."},
    };
    // Spelled as in the last row's display, so that combination alone is refused by the desktop;
    // the other messages come from the manager's own rules.
    backend_->refused.insert("⌃ C");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager_.registerAll({{ShortcutAction::cleanupSelection, c.combo}});
        // The same manager serves all rows, and rows without a message follow rows with one, so
        // registerAll must also drop the errors of the round before.
        const auto error = manager_.lastErrors.find(ShortcutAction::cleanupSelection);
        if (c.message) {
            ASSERT_NE(error, manager_.lastErrors.end());
            EXPECT_EQ(error->second, *c.message);
        } else {
            EXPECT_EQ(error, manager_.lastErrors.end());
        }
        bool registered = false;
        // Looked up by combination, since the id differs from row to row.
        for (const auto& [id, combo] : backend_->registered) registered = registered || combo == c.combo;
        EXPECT_EQ(registered, !c.message.has_value());
    }
}

TEST_F(HotkeyManagerTest, TheLaterOfTwoEqualCombinationsNamesTheEarlier) {
    const auto combo = KeyCombo::defaultCombo(ShortcutAction::cleanupSelection);
    manager_.registerAll({{ShortcutAction::dictateFormat, combo}});
    EXPECT_EQ(manager_.lastErrors.at(ShortcutAction::dictateFormat), "Already assigned to Clean up selected text.");
    // Just the earlier action's combination is registered; the clash is settled before the desktop
    // is asked for the same keys twice.
    EXPECT_EQ(backend_->registered.size(), 1u);
    // The same keys with a display an older version stored are the same shortcut.
    KeyCombo stored = combo;
    // Only the display changes; key code and modifiers stay. If equality included the display, the
    // clash would go unnoticed.
    stored.display = "\u2325 \u21E7 C";
    manager_.registerAll({{ShortcutAction::dictateFormat, stored}});
    EXPECT_EQ(manager_.lastErrors.at(ShortcutAction::dictateFormat), "Already assigned to Clean up selected text.");
    backend_->trusted = false;  // dictation falls back to Alt+Space
    manager_.registerAll({{ShortcutAction::dictateFormat, KeyCombo{49, 0x800, "\u2325 Space", false, false}}});
    EXPECT_EQ(manager_.lastErrors.at(ShortcutAction::dictateFormat), "Already assigned to Dictation.");
}

TEST_F(HotkeyManagerTest, TheWatcherReportsTheReleaseOnceWithoutAReleaseEvent) {
    manager_.registerAll({});
    // Alt Shift C held
    keyboard_->flags = talvero::kEventFlagOption | talvero::kEventFlagShift;
    // Both the modifiers and the key are set as held before the press is reported, or the watcher
    // would find the keys up at its first look and report a release at once.
    keyboard_->keys = {8};
    manager_.handleHotKey(1, true);
    manager_.handleHotKey(1, true);  // already down: no second press
    // Time for several looks at the keyboard, with everything still held: no release may come of
    // it.
    timers_->advance(120ms);
    EXPECT_EQ(events_, std::vector<std::string>{"press cleanupSelection"});

    // C is still down in keys. One missing modifier is enough to end the hold, and 40 ms are
    // enough for the watcher to see it.
    keyboard_->flags = talvero::kEventFlagShift;  // Alt let go first
    timers_->advance(40ms);
    EXPECT_EQ(events_, (std::vector<std::string>{"press cleanupSelection", "release cleanupSelection"}));
    // The watcher stops itself once it has reported; a timer left running could report a second
    // release.
    EXPECT_EQ(timers_->activeCount(), 0u);
    manager_.handleHotKey(1, false);  // the late release event reports nothing
    EXPECT_EQ(events_.size(), 2u);
}

TEST_F(HotkeyManagerTest, CapturingIgnoresEverything) {
    manager_.registerAll({});
    // While the user is recording a new shortcut, pressing the keys of an existing one must not
    // set it off, on either the hotkey or the Fn path.
    manager_.isCapturingShortcut = true;
    manager_.handleHotKey(1, true);
    manager_.handleFunctionKeyState(true);
    EXPECT_TRUE(events_.empty());
}

TEST_F(HotkeyManagerTest, FunctionAloneReportsOnePressAndOneRelease) {
    manager_.registerAll({});
    manager_.handleFunctionKeyState(true);
    manager_.handleFunctionKeyState(true);  // another modifier while Fn is held
    manager_.handleFunctionKeyState(false);
    EXPECT_EQ(events_, (std::vector<std::string>{"press dictation", "release dictation"}));
}

TEST_F(HotkeyManagerTest, FunctionWithAKeyMatchesItsModifiersExactly) {
    const KeyCombo fnShiftD{2, talvero::kCarbonFunctionFlag | talvero::kCarbonShift, "Fn ⇧ D", true, false};
    manager_.registerAll({{ShortcutAction::dictateFormat, fnShiftD}});
    EXPECT_EQ(manager_.functionKeyActions().at(ShortcutAction::dictateFormat), fnShiftD);
    // The event's modifiers leave out Fn itself: the combination stores Fn and Shift, while the
    // matching event below carries Shift alone.
    manager_.handleFunctionKeyEvent(2, 0, true, false);  // no Shift: not this one
    manager_.handleFunctionKeyEvent(2, talvero::kCarbonShift, true, false);
    manager_.handleFunctionKeyEvent(2, talvero::kCarbonShift, true, true);  // auto-repeat
    manager_.handleFunctionKeyEvent(2, talvero::kCarbonShift, false, false);
    // A second release with nothing held reports nothing, so releases stay paired with presses.
    manager_.handleFunctionKeyEvent(2, talvero::kCarbonShift, false, false);
    EXPECT_EQ(events_, (std::vector<std::string>{"press dictateFormat", "release dictateFormat"}));
}

TEST_F(HotkeyManagerTest, EscapeCancelsOnlyWhileRegistered) {
    manager_.registerAll({});
    EXPECT_TRUE(manager_.registerEscape());
    // Registering twice succeeds and still takes a single unregisterEscape to undo.
    EXPECT_TRUE(manager_.registerEscape());
    EXPECT_TRUE(backend_->registered.count(HotkeyManager::escapeHotKeyID));
    manager_.handleHotKey(HotkeyManager::escapeHotKeyID, true);
    EXPECT_EQ(timers_->activeCount(), 0u);  // no watcher for Escape
    manager_.unregisterEscape();
    EXPECT_FALSE(backend_->registered.count(HotkeyManager::escapeHotKeyID));
    // Events that were already on their way when Escape was given back arrive after it and must do
    // nothing, or a stray one could cancel the next recording.
    manager_.handleHotKey(HotkeyManager::escapeHotKeyID, false);
    manager_.handleHotKey(HotkeyManager::escapeHotKeyID, true);
    EXPECT_EQ(events_, std::vector<std::string>{"press cancel"});

    backend_->refused.insert("Esc");
    EXPECT_FALSE(manager_.registerEscape());
}

}  // namespace

namespace {

TEST_F(HotkeyManagerTest, ADesktopThatReportsReleasesNeedsNoWatcher) {
    // With release events to rely on, the press starts no timer and the release below comes from
    // the event itself.
    backend_->releases = true;
    manager_.registerAll({});
    // The whole set of registrations is committed once, not once per shortcut.
    EXPECT_EQ(backend_->commits, 1);
    manager_.handleHotKey(1, true);
    EXPECT_EQ(timers_->activeCount(), 0u);
    manager_.handleHotKey(1, false);
    EXPECT_EQ(events_, (std::vector<std::string>{"press cleanupSelection", "release cleanupSelection"}));
}

TEST_F(HotkeyManagerTest, ALaterRefusalReleasesTheActionAndLeavesItsMessage) {
    int notices = 0;
    manager_.onErrorsChanged = [&notices] { ++notices; };
    manager_.registerAll({});
    manager_.handleHotKey(1, true);
    // Registration succeeded at first and the refusal comes later, while the key is held. The
    // manager has to drop the id on both sides, stop the watcher and report the release, or what
    // the press began would go on without an end.
    manager_.handleHotKeyRefused(1, "The desktop did not allow this shortcut.");
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(manager_.lastErrors.at(ShortcutAction::cleanupSelection), "The desktop did not allow this shortcut.");
    EXPECT_EQ(manager_.registeredHotKeys().count(1), 0u);
    EXPECT_EQ(backend_->registered.count(1), 0u);
    EXPECT_EQ(timers_->activeCount(), 0u);
    EXPECT_EQ(events_, (std::vector<std::string>{"press cleanupSelection", "release cleanupSelection"}));
    // The id is unknown by now, so the callback is not called and the first message stays.
    manager_.handleHotKeyRefused(1, "again");  // no longer registered: nothing
    EXPECT_EQ(notices, 1);
}

TEST_F(HotkeyManagerTest, ADesktopWithoutHotKeysSaysWhyInsteadOfAlreadyUsed) {
    backend_->refused = {"Alt+Shift+C"};  // the default's display
    // A refusal would normally read as "already used by another app"; when the backend gives a
    // reason of its own, that text takes its place.
    backend_->unavailable = "no shortcuts here";
    manager_.registerAll({});
    EXPECT_EQ(manager_.lastErrors.at(ShortcutAction::cleanupSelection), "no shortcuts here");
}

}  // namespace

namespace {

// The shortcuts registered anew while the user holds the dictation key (the
// window became active, a setting changed): the key's release still ends what
// its press began, or is reported at once when the keys are no longer the
// shortcut; Escape stays registered. Generated: a seeded pick of the key's
// kind, the desktop's releases, the registrations in between and Escape per
// trial (TV_HOTKEY_SEED sets the seed, TV_HOTKEY_TRIALS the number of trials).
TEST_F(HotkeyManagerTest, AKeyHeldWhileTheShortcutsAreRegisteredAnewIsStillLetGo) {
    const std::uint64_t seed = [] {
        const char* value = std::getenv("TV_HOTKEY_SEED");
        // Base 0 lets the seed be given in decimal or with a 0x prefix. Without the variable each
        // run draws a new one.
        return value ? std::strtoull(value, nullptr, 0) : std::uint64_t{std::random_device{}()};
    }();
    const int trials = [] {
        const char* value = std::getenv("TV_HOTKEY_TRIALS");
        // atoi gives 0 for text that is not a number, and max turns that, like a negative count,
        // into one trial.
        return value ? std::max(1, std::atoi(value)) : 200;
    }();
    // Printed with each failure, so setting the variable to this value repeats the same trials.
    // That holds as long as the draws below keep their number and order.
    SCOPED_TRACE("TV_HOTKEY_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);
    enum class Kind { fnAlone, fnWithKey, hotKey };
    // Gives the keys pressed, or with other set, different keys of the same kind. Fn alone has no
    // second form, so other makes no difference to it.
    const auto comboOf = [](Kind kind, bool other) {
        using namespace talvero;
        switch (kind) {
            case Kind::fnAlone: return KeyCombo::defaultCombo(ShortcutAction::dictation);
            case Kind::fnWithKey:
                return other ? KeyCombo{14, kCarbonFunctionFlag | kCarbonShift, "Fn Shift E", true, false}
                             : KeyCombo{2, kCarbonFunctionFlag | kCarbonShift, "Fn Shift D", true, false};
            case Kind::hotKey: break;
        }
        return other ? KeyCombo{37, kCarbonControl | kCarbonOption, "Ctrl+Alt+L", false, false}
                     : KeyCombo{40, kCarbonControl | kCarbonOption, "Ctrl+Alt+K", false, false};
    };
    for (int trial = 0; trial < trials; ++trial) {
        const Kind kind = static_cast<Kind>(random() % 3);
        backend_->releases = random() % 2 != 0;
        // An earlier trial may have left this false, which would turn an Fn key into Alt+Space
        // before the press.
        backend_->trusted = true;
        const KeyCombo pressed = comboOf(kind, false);
        manager_.registerAll({{ShortcutAction::dictation, pressed}});
        const bool escape = random() % 2 != 0;  // a recording runs
        if (escape) manager_.registerEscape();
        // The manager and the list are shared by all trials; this drops the events of the trial
        // before.
        events_.clear();
        // Looked up afresh at each use, since registering other keys changes the id. It gives 0
        // when dictation has no hotkey, as with an Fn key.
        const auto hotKeyID = [this] {
            for (const auto& [id, action] : manager_.registeredHotKeys()) {
                if (action == ShortcutAction::dictation) return id;
            }
            return std::uint32_t{0};
        };
        // The user presses the key.
        if (kind == Kind::hotKey) {
            // Set before the press is handled, because the watcher compares these with the
            // combination when releases are not reported.
            keyboard_->flags = talvero::kEventFlagControl | talvero::kEventFlagOption;
            keyboard_->keys = {static_cast<std::uint16_t>(pressed.keyCode)};
        }
        switch (kind) {
            case Kind::fnAlone: manager_.handleFunctionKeyState(true); break;
            case Kind::fnWithKey: manager_.handleFunctionKeyEvent(2, talvero::kCarbonShift, true, false); break;
            case Kind::hotKey: manager_.handleHotKey(hotKeyID(), true); break;
        }
        // Registered anew, zero to three times: the same keys, other keys, or no
        // longer trusted (an Fn key falls back to Alt+Space).
        bool changed = false;
        std::string what;
        // The remainder gives zero to three rounds; with zero, the trial is a plain press and
        // release.
        for (int again = random() % 4; again > 0; --again) {
            // A choice that does not fit the kind falls through to "the same keys": 0 for Fn
            // alone, which has no other keys, and 1 for a hotkey, which needs no trust.
            const int choice = random() % 4;
            if (choice == 0 && kind != Kind::fnAlone) {
                manager_.registerAll({{ShortcutAction::dictation, comboOf(kind, true)}});
                changed = true;
                what += " other keys;";
            } else if (choice == 1 && kind != Kind::hotKey) {
                // Stays false for the rest of the trial, so later rounds keep an Fn key on its
                // Alt+Space fallback.
                backend_->trusted = false;
                manager_.registerAll({{ShortcutAction::dictation, pressed}});
                changed = true;
                what += " untrusted;";
            } else {
                // After a change, "the same" means the new keys. Going back to the pressed ones
                // would be another change.
                manager_.registerAll({{ShortcutAction::dictation, changed ? comboOf(kind, true) : pressed}});
                what += " the same;";
            }
            // Lets the watcher look while the key is still down: registering anew must not make it
            // report a release.
            timers_->advance(40ms);
        }
        // Placed after the rounds so that the trace holds the full list of what was registered.
        SCOPED_TRACE("trial " + std::to_string(trial) + ", kind " + std::to_string(static_cast<int>(kind)) +
                     (backend_->releases ? ", releases reported" : ", releases watched") + ":" + what);
        const std::vector<std::string> pressOnly{"press dictation"};
        const std::vector<std::string> pressAndRelease{"press dictation", "release dictation"};
        // If the keys changed, the release has to be there already, before the user lets go;
        // otherwise the press must still be open.
        EXPECT_EQ(events_, changed ? pressAndRelease : pressOnly);
        EXPECT_EQ(backend_->registered.count(HotkeyManager::escapeHotKeyID) > 0, escape);
        // The user lets go.
        keyboard_->flags = 0;
        keyboard_->keys.clear();
        switch (kind) {
            case Kind::fnAlone: manager_.handleFunctionKeyState(false); break;
            case Kind::fnWithKey: manager_.handleFunctionKeyEvent(2, talvero::kCarbonShift, false, false); break;
            case Kind::hotKey:
                // The release event goes out only where a desktop would send one for this id.
                // Without reported releases the watcher finds the key up in the next 40 ms; after
                // a change the id belongs to other keys and the release was reported before.
                if (backend_->releases && !changed) manager_.handleHotKey(hotKeyID(), false);
                break;
        }
        timers_->advance(40ms);
        // Exactly one release whichever way it came: a second one after a change would fail here
        // as surely as a missing one.
        EXPECT_EQ(events_, pressAndRelease);
        EXPECT_EQ(timers_->activeCount(), 0u);
        // Called whether or not Escape was registered, so the next trial's own draw decides alone.
        manager_.unregisterEscape();
    }
}

}  // namespace

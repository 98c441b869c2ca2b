// The whole application on an X11 desktop, as a user meets it: a user who
// finished the guide, with the speech model installed, holds the dictation
// key on the X server's own keyboard (or taps it to start and again to stop),
// speaks, and exactly the dictated text arrives in another application's
// text field: letters of several languages, digits, punctuation and
// characters no key of the layout types.
#include "RunningApplication.h"
#include "TargetWindow.h"
#include "X11Session.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using apptest::DictationMode;
using apptest::UserKey;

struct Case {
    const char* name;
    const char* text;
    UserKey key;
    DictationMode mode;
    bool windowManager;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name << " \"" << c.text << "\""; }

class DictationOnX11 : public ::testing::TestWithParam<Case> {};

TEST_P(DictationOnX11, TheDictatedTextArrivesExactlyInTheOtherWindow) {
    const Case& c = GetParam();
    apptest::X11Session session(
        {.desktop = {.windowManager = c.windowManager}, .home = {.dictationKey = c.key, .mode = c.mode}});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
    apptest::TargetWindow field(session.desktop());
    ASSERT_TRUE(field.waitUntilFocused());

    ASSERT_TRUE(app.dictate(c.key, c.mode, c.text));
    ASSERT_TRUE(field.waitForText(c.text));
    EXPECT_EQ(app.logCount("; typed into the focused window"), 1) << app.log();
}

INSTANTIATE_TEST_SUITE_P(
    UsersKeys, DictationOnX11,
    ::testing::Values(
        Case{"RightCtrlHeldOnABareServer", "Hello World", UserKey::rightCtrl(), DictationMode::hold, false},
        Case{"CtrlAltKTappedUnderOpenbox", "Grüße, Maren! @1", UserKey::ctrlAlt('k'), DictationMode::toggle, true},
        Case{"CtrlShiftDHeldUnderOpenbox", "BaDa bo – ✓ ß", UserKey::ctrlShift('d'), DictationMode::hold, true},
        Case{"RightCtrlTappedOnABareServer", "Привет, мир: 42 € – ok?", UserKey::rightCtrl(), DictationMode::toggle,
             false}),
    [](const auto& info) { return std::string(info.param.name); });

// Dictations one after another, each key press coming as soon as the text
// before it has arrived: every one records and types, none waits for an
// unrelated X event to be noticed.
class DictationsInARowOnX11 : public ::testing::TestWithParam<Case> {};

TEST_P(DictationsInARowOnX11, EachDictationStartsAtTheNextPressAndTypes) {
    const Case& c = GetParam();
    apptest::X11Session session(
        {.desktop = {.windowManager = c.windowManager}, .home = {.dictationKey = c.key, .mode = c.mode}});
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.start());
    apptest::RunningApplication& app = session.app();
    apptest::TargetWindow field(session.desktop());
    ASSERT_TRUE(field.waitUntilFocused());

    std::string expected;
    for (const char* part : {"Hello", "World", c.text}) {
        ASSERT_TRUE(app.dictate(c.key, c.mode, part)) << "after \"" << expected << "\"";
        expected += part;
        ASSERT_TRUE(field.waitForText(expected));
    }
    EXPECT_EQ(app.logCount("; typed into the focused window"), 3) << app.log();
}

INSTANTIATE_TEST_SUITE_P(
    UsersKeys, DictationsInARowOnX11,
    ::testing::Values(Case{"RightCtrlHeldUnderOpenbox", "!", UserKey::rightCtrl(), DictationMode::hold, true},
                      Case{"RightCtrlTappedOnABareServer", "ß", UserKey::rightCtrl(), DictationMode::toggle, false},
                      Case{"CtrlAltKHeldOnABareServer", "@1", UserKey::ctrlAlt('k'), DictationMode::hold, false},
                      Case{"CtrlShiftDTappedUnderOpenbox", "ü?", UserKey::ctrlShift('d'), DictationMode::toggle,
                           true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

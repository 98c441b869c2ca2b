// The whole application on KDE's Wayland desktop (KWin headless with the
// portal and KDE's backend), as a user meets it: a user who finished the
// guide, with the speech model installed, holds the key the desktop bound for
// dictation on the compositor's keyboard, speaks and lets go.
#include "Microphone.h"
#include "RunningApplication.h"
#include "TargetWindow.h"
#include "UserHome.h"
#include "WaylandDesktop.h"

#include <gtest/gtest.h>

namespace {

TEST(DictationOnKWin, AHeldKeyRecordsAndTranscribesAndTheTextArrivesInTheOtherWindow) {
    apptest::WaylandDesktop desktop;
    ASSERT_TRUE(desktop.ready()) << desktop.problem();
    apptest::Microphone microphone;
    ASSERT_TRUE(microphone.ready());
    // The user allowed typing in an earlier run ("Enable Access").
    const apptest::UserHome home(
        {.dictationKey = std::nullopt, .mode = apptest::DictationMode::hold, .typingAllowed = true});
    apptest::RunningApplication app(desktop, home, microphone);
    // Right Ctrl alone cannot be a global shortcut here: dictation asks for Alt+Space, which KDE binds.
    ASSERT_TRUE(app.waitUntilReady());
    ASSERT_TRUE(app.waitForLog("Alt+Space"));
    ASSERT_TRUE(app.waitForLog("desktop portal: typing session started"));
    apptest::TargetWindow field(desktop);
    ASSERT_TRUE(field.waitUntilFocused());

    ASSERT_TRUE(app.dictate(apptest::UserKey::altSpace(), apptest::DictationMode::hold, "Hello World"));
    ASSERT_EQ(app.logCount("dictation: transcribed "), 1);
    EXPECT_EQ(app.logCount("; typed into the focused window"), 1) << app.lastLogLine("dictation: transcribed ");
    EXPECT_TRUE(field.waitForText("Hello World"));
}

}  // namespace

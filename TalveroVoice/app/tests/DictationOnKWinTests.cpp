// The whole application on KDE's Wayland desktop (KWin headless with the
// portal and KDE's backend), as a user meets it: a user who finished the
// guide, with the speech model installed, holds the key the desktop bound for
// dictation on the compositor's keyboard, speaks and lets go. The text is
// typed and said to be, or, where a key took so long that the window may
// have repeated it, copied whole and said to be, a start of it typed at most.
#include "Microphone.h"
#include "RunningApplication.h"
#include "TargetWindow.h"
#include "TypedOrCopied.h"
#include "UserHome.h"
#include "Waiting.h"
#include "WaylandDesktop.h"

#include "talvero/desktop/WaylandSeat.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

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
    // Typed; or, on a loaded machine where a key took so long that the
    // field may have repeated it, copied whole, saying why.
    talvero::desktop::WaylandSeat clipboard(desktop.session().waylandSocketPath().toStdString());
    ASSERT_TRUE(clipboard.hasClipboard());
    bool copied = false;
    ASSERT_TRUE(
        apptest::typedOrCopiedForARepeat(app.lastLogLine("dictation: transcribed "), "Hello World", clipboard, copied));
    if (!copied) {
        EXPECT_TRUE(field.waitForText("Hello World"));
        return;
    }
    // What arrived of it is told apart from keys still on their way by the user's next key.
    desktop.key(KEY_MINUS, true);
    desktop.key(KEY_MINUS, false);
    EXPECT_TRUE(apptest::waitUntil([&] { return apptest::holdsAStartOfIt(field.text(), "", "Hello World", "-"); },
                                   apptest::kStepDeadline, "a start of the copied text, then the user's \"-\"",
                                   [&] { return field.text(); }));
}

}  // namespace

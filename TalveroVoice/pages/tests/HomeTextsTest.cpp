/*
 * Pins the wording and small decisions of the home page by calling its text functions directly,
 * with no window, microphone or model. Most tests are tables: each row holds the inputs and the
 * exact text expected, and a loop feeds the row to the functions under test. The hero's label and
 * hint are checked in three steps, by recording state alone, then with the model's readiness, then
 * with the microphone's state too, so the later tables show which reason is told first. The texts
 * are compared letter by letter, so a change of wording has to be made here as well. The last test
 * alone needs an order of calls, since it follows one observable state through several dismissals.
 */
#include "talvero/ModelDescriptor.h"
#include "talvero/pages/HomeTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace pages = talvero::pages;
using talvero::KeyCombo;
using talvero::RecordingState;

TEST(HomeTextsTest, EffectiveShortcutFallsBackWhereKeysAreNotWatched) {
    // The two combos that get replaced, this one and modifierOnly below, have their last flag
    // true, while the one with a letter has it false and is kept.
    const KeyCombo fn{63, talvero::kCarbonFunctionFlag, "Fn", true, true};
    const KeyCombo optionShiftC{8, talvero::kCarbonOption | talvero::kCarbonShift, "⌥ ⇧ C", false, false};
    // The replacement's text, key code and modifiers are checked one by one, so the shortcut shown
    // to the user can't drift from the one that is registered.
    EXPECT_EQ(pages::effectiveDictationShortcut(fn, false).display, "Alt+Space");
    EXPECT_EQ(pages::effectiveDictationShortcut(fn, false).keyCode, 49u);
    EXPECT_EQ(pages::effectiveDictationShortcut(fn, false).carbonModifiers, 2048u);
    // With the second argument true the same combo comes back whole, so the fallback depends on
    // where the program runs and not on the combo alone.
    EXPECT_EQ(pages::effectiveDictationShortcut(fn, true), fn);
    EXPECT_EQ(pages::effectiveDictationShortcut(optionShiftC, false), optionShiftC);
    // A lone Option key has neither the function flag nor the fourth field set, yet it falls back
    // too: the rule is wider than the Fn key.
    const KeyCombo modifierOnly{58, talvero::kCarbonOption, "⌥", false, true};
    EXPECT_EQ(pages::effectiveDictationShortcut(modifierOnly, false).display, "Alt+Space");
}

TEST(HomeTextsTest, KeyCapsDropEmptyPieces) {
    // The text is split at spaces, and runs of them must not give blank caps: "  ⌘  K " has spaces
    // before, between and after, and still gives two caps. Empty and blank texts give an empty
    // list, not a list with one empty name.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"⌥ ⇧ Space", {"⌥", "⇧", "Space"}},
        {"Fn", {"Fn"}},
        {"  ⌘  K ", {"⌘", "K"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& [display, keys] : cases) EXPECT_EQ(pages::keyCapNames(display), keys) << display;
}

TEST(HomeTextsTest, ClockTexts) {
    // Seconds are cut, not rounded, so 59.9 stays "0:59". Minutes run on past the hour: 3725 is 62
    // * 60 + 5, hence "62:05". Negative and non-finite values must be caught before any conversion
    // to a whole number, which C++ leaves undefined for NaN and the infinities.
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0:00"}, {59.9, "0:59"}, {75, "1:15"}, {3725, "62:05"},
        {-3, "0:00"}, {NAN, "0:00"}, {INFINITY, "0:00"}, {-INFINITY, "0:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(pages::heroClockText(seconds), text) << seconds;
}

TEST(HomeTextsTest, SilhouettesAreFixedShapes) {
    // No argument goes in, so the shape can be compared with fixed numbers; anything random or
    // taken from the clock would fail here.
    const auto idle = pages::heroIdleLevels();
    ASSERT_EQ(idle.size(), 36u);
    EXPECT_NEAR(idle[0], 0.12, 1e-6);
    EXPECT_NEAR(idle[35], 0.12, 1e-6);
    // The shape is not a mirror image: the second bar is 0.276 and the second from the end 0.231,
    // though both ends rest at 0.12. These figures are given to three decimals, hence the wider
    // tolerance.
    EXPECT_NEAR(idle[1], 0.276, 1e-3);
    EXPECT_NEAR(idle[34], 0.231, 1e-3);
    EXPECT_NEAR(idle[18], 0.912, 1e-3);
    const auto paused = pages::livePausedLevels();
    ASSERT_EQ(paused.size(), 36u);
    EXPECT_NEAR(paused[0], 0.12, 1e-6);
    // The paused shape has the same number of bars and the same first level as the idle one, so
    // only this line tells the two apart.
    EXPECT_NE(paused, idle);
}

TEST(HomeTextsTest, HeroByState) {
    // The cancel text is empty in the idle and failed rows, the same rows whose button action is
    // start.
    struct Row {
        RecordingState state;
        bool pushToTalk;
        std::string label, hint, cancel, accessibleName;
        pages::RecordButtonAction action;
    };
    // Recording is listed twice, differing in pushToTalk alone: the hint turns from pressing the
    // keys again to releasing them, and every other text stays. A failure shares the idle row's
    // hint, names and action, so a new recording can start straight from it.
    const std::vector<Row> rows{
        {RecordingState::idle(), false, "Ready", "Press Alt+Space anywhere", "", "Start recording",
         pages::RecordButtonAction::start},
        {RecordingState::requestingPermission(), false, "Waiting for microphone access",
         "Asking the sound server for the microphone", "Cancel", "Cancel start",
         pages::RecordButtonAction::cancel},
        {RecordingState::recording(), false, "Listening", "Press Alt+Space to finish", "Cancel", "Stop recording",
         pages::RecordButtonAction::stop},
        {RecordingState::recording(), true, "Listening", "Release to finish", "Cancel", "Stop recording",
         pages::RecordButtonAction::stop},
        {RecordingState::transcribing(), false, "Transcribing on device", "Transcribing on this computer…",
         "Cancel transcription", "Cancel transcription", pages::RecordButtonAction::cancel},
        {RecordingState::failed("Mic gone."), false, "Something needs attention", "Press Alt+Space anywhere", "",
         "Start recording", pages::RecordButtonAction::start},
    };
    for (const auto& row : rows) {
        const bool recording = row.state.kind == RecordingState::Kind::recording;
        EXPECT_EQ(pages::heroStateLabel(row.state), row.label);
        // The trigger holds the key names apart, and the hint joins them with a plus sign: "Alt"
        // and "Space" become "Alt+Space".
        EXPECT_EQ(pages::heroHint(row.state, {{"Alt", "Space"}, ""}, row.pushToTalk), row.hint);
        EXPECT_EQ(pages::heroCancelLabel(row.state), row.cancel);
        // This function takes flags, not the state, so they are derived here from the row's state.
        // The third one tells "Cancel start" from "Cancel transcription".
        EXPECT_EQ(pages::recordButtonAccessibleName(recording, pages::isBusy(row.state),
                                                    row.state.kind == RecordingState::Kind::requestingPermission),
                  row.accessibleName);
        EXPECT_EQ(pages::recordButtonAction(row.state), row.action);
    }
    // Recording outweighs busy when both are set, and the third flag may be left out.
    EXPECT_EQ(pages::recordButtonAccessibleName(true, true), "Stop recording");

    // No key starts dictation on this desktop: the hint says why.
    const pages::DictationTrigger none{{}, "No key starts dictation yet: assign one in the settings."};
    EXPECT_EQ(pages::heroHint(RecordingState::idle(), none, false), none.missing);
    EXPECT_EQ(pages::heroHint(RecordingState::failed("x"), none, false), none.missing);
    // Push to talk is on, but with no key there is nothing to release, so the hint points to the
    // button instead of "Release to finish".
    EXPECT_EQ(pages::heroHint(RecordingState::recording(), none, true), "Click the record button to finish");
}

// While the model is not installed an idle hero never says "Ready", nor one
// after a failure "Press ... anywhere": it says a model is needed, and its
// hint what to do. Other states keep theirs.
TEST(HomeTextsTest, TheHeroSaysAModelIsNeededUntilOneIsInstalled) {
    // The result of find is dereferenced at once, so the id must be one the catalogue knows. The
    // hints below show the name "Parakeet TDT v3", not this id.
    const talvero::ModelDescriptor& v3 = *talvero::ModelDescriptor::find("parakeet-v3");
    const pages::DictationTrigger keys{{"Alt", "Space"}, ""};
    const auto notInstalled = pages::modelReadiness(v3, talvero::ModelInstallState::notInstalled());
    // The reason given here ends up at the end of the hint, after the pointer to Retry.
    const auto failed = pages::modelReadiness(v3, talvero::ModelInstallState::failed("The network failed."));
    const auto installed = pages::modelReadiness(v3, talvero::ModelInstallState::installed());
    // The failed rows use one message with and without the model. A missing model replaces the
    // general "Something needs attention", while transcribing keeps its own texts even with the
    // model absent.
    const struct {
        RecordingState state;
        pages::ModelReadiness model;
        std::string label, hint;
    } rows[] = {
        {RecordingState::idle(), notInstalled, "Model needed",
         "Dictation needs a speech model: install Parakeet TDT v3 on the Models page."},
        {RecordingState::idle(), failed, "Model needed",
         "Parakeet TDT v3 did not install; Retry is on the Models page. The network failed."},
        {RecordingState::idle(), installed, "Ready", "Press Alt+Space anywhere"},
        {RecordingState::failed("No speech detected."), notInstalled, "Model needed",
         "Dictation needs a speech model: install Parakeet TDT v3 on the Models page."},
        {RecordingState::failed("No speech detected."), installed, "Something needs attention",
         "Press Alt+Space anywhere"},
        {RecordingState::transcribing(), notInstalled, "Transcribing on device", "Transcribing on this computer…"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pages::heroStateLabel(row.state, row.model), row.label);
        EXPECT_EQ(pages::heroHint(row.state, keys, false, row.model), row.hint);
    }
}

// Without a sound server, with the connection refused or with no microphone,
// an idle hero with its model, or one after a failure, says what is missing
// and the way out instead of "Ready"; a missing model is said first, and other
// states keep their texts.
TEST(HomeTextsTest, TheHeroSaysWhatIsMissingWithoutASoundServer) {
    using Mic = talvero::PermissionsCenter::MicrophoneState;
    const talvero::ModelDescriptor& v3 = *talvero::ModelDescriptor::find("parakeet-v3");
    const pages::DictationTrigger keys{{"Alt", "Space"}, ""};
    const auto notInstalled = pages::modelReadiness(v3, talvero::ModelInstallState::notInstalled());
    const auto installed = pages::modelReadiness(v3, talvero::ModelInstallState::installed());
    // Shared by the rows with Mic::notDetermined, which is the value that stands for an absent
    // sound server here.
    const std::string startServer =
        "Start PipeWire or PulseAudio (for example \u201Csystemctl --user start pipewire-pulse\u201D), then press "
        "record.";
    // The rows fix an order of reasons for an idle or failed hero: the model first, then the
    // microphone, then the ordinary texts. For example, idle with notInstalled and notDetermined
    // reads "Model needed", and the sound server is not mentioned. Waiting for permission keeps
    // its texts even with noInput.
    const struct {
        RecordingState state;
        pages::ModelReadiness model;
        Mic microphone;
        std::string label, hint;
        // The default lets most rows leave this out. It changes the hint for noInput, while the
        // sound server row with false keeps startServer.
        bool soundSettings = true;  // a sound settings program is installed
    } rows[] = {
        {RecordingState::idle(), installed, Mic::notDetermined, "No sound server", startServer},
        {RecordingState::idle(), installed, Mic::denied, "Sound server refused",
         "Run Talvero Vurer as the user logged in to the desktop, whose sound server it is, then press record."},
        {RecordingState::idle(), installed, Mic::noInput, "No microphone",
         "Plug in a microphone, or turn one on in the sound settings, then press record."},
        {RecordingState::idle(), installed, Mic::granted, "Ready", "Press Alt+Space anywhere"},
        {RecordingState::idle(), notInstalled, Mic::notDetermined, "Model needed",
         "Dictation needs a speech model: install Parakeet TDT v3 on the Models page."},
        {RecordingState::failed("The microphone went away."), installed, Mic::notDetermined, "No sound server",
         startServer},
        {RecordingState::failed("The microphone went away."), installed, Mic::noInput, "No microphone",
         "Plug in a microphone, or turn one on in the sound settings, then press record."},
        {RecordingState::failed("No microphone is connected."), notInstalled, Mic::noInput, "Model needed",
         "Dictation needs a speech model: install Parakeet TDT v3 on the Models page."},
        {RecordingState::failed("The network failed."), installed, Mic::granted, "Something needs attention",
         "Press Alt+Space anywhere"},
        {RecordingState::requestingPermission(), installed, Mic::noInput, "Waiting for microphone access",
         "Asking the sound server for the microphone"},
        {RecordingState::recording(), installed, Mic::granted, "Listening", "Press Alt+Space to finish"},
        // Without a settings program the way out is the server's commands.
        {RecordingState::idle(), installed, Mic::noInput, "No microphone",
         "Plug in a microphone, or turn one on with \u201Cwpctl\u201D or \u201Cpactl\u201D, then press record.", false},
        {RecordingState::failed("The microphone went away."), installed, Mic::notDetermined, "No sound server",
         startServer, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(pages::heroStateLabel(row.state, row.model, row.microphone), row.label);
        EXPECT_EQ(pages::heroHint(row.state, keys, false, row.model, row.microphone, row.soundSettings), row.hint);
    }
}

TEST(HomeTextsTest, LiveCardTexts) {
    // Once the second flag is set the first no longer matters, so both calls must give the same
    // text.
    EXPECT_EQ(pages::liveDescription(false, true), pages::liveDescription(true, true));
    EXPECT_EQ(pages::liveDescription(true, false),
              "Listening in the background. Speak normally; each sentence is inserted at the cursor.");
    EXPECT_EQ(pages::liveDescription(false, false),
              "Hands-free dictation without a shortcut. Runs entirely on this computer.");
    // Being paused wins over text already heard: "hello" is not shown.
    EXPECT_EQ(pages::liveStatusText(true, "hello"), "Paused while audio plays");
    EXPECT_EQ(pages::liveStatusText(false, ""), "Waiting for speech…");
    // Heard text comes back as it is, with markup neither escaped nor stripped.
    EXPECT_EQ(pages::liveStatusText(false, "<b>hi</b>"), "<b>hi</b>");
}

TEST(HomeTextsTest, AKeptRecordingIsOfferedUntilActedOnAndADamagedModelIsReinstalled) {
    using pages::DictationBanner;
    // Used by several rows, so the differences between their banners come from the other inputs
    // alone.
    const RecordingState failed = RecordingState::failed("It failed.");
    // The banner's four flags follow a pattern in these rows. The first is set when something is
    // kept and the model is sound, the second when something is kept and the model is damaged, so
    // they are never both true. The third is set whenever something is kept, and the last when
    // there is a failure or an interruption to tell.
    const struct {
        const char* name;
        RecordingState state;
        std::size_t kept;
        bool damaged;
        // No value means no banner at all. That holds while recording or transcribing even with 2
        // kept, so the offer waits until the work is over.
        std::optional<DictationBanner> banner;
        // Counts how many of the kept recordings are notes. The text says "note" only when all of
        // them are: 2 of 2 gives "2 notes", but 1 of 3 gives "3 recordings".
        std::size_t notes = 0;
        // When idle, the reason is shown whole. When a failure follows, the sentence promising
        // that the earlier speech is transcribed is left out, as it would contradict the failure's
        // own text, which is put last.
        std::string interruption = {};
    } cases[]{
        {"idle, nothing kept", RecordingState::idle(), 0, false, std::nullopt},
        {"a failure with its recording kept", failed, 1, false, DictationBanner{"It failed.", true, false, true, true}},
        {"a failure that kept nothing", failed, 0, false, DictationBanner{"It failed.", false, false, false, true}},
        {"a failure on a damaged model", failed, 1, true, DictationBanner{"It failed.", false, true, true, true}},
        {"closed, or found at start: still offered", RecordingState::idle(), 1, false,
         DictationBanner{"A recording is waiting to be transcribed.", true, false, true, false}},
        {"several kept", RecordingState::idle(), 3, false,
         DictationBanner{"3 recordings are waiting to be transcribed.", true, false, true, false}},
        {"kept, the model damaged", RecordingState::idle(), 1, true,
         DictationBanner{"A recording is waiting to be transcribed.", false, true, true, false}},
        {"a note kept", RecordingState::idle(), 1, false,
         DictationBanner{"A note is waiting to be transcribed.", true, false, true, false}, 1},
        {"notes kept", RecordingState::idle(), 2, false,
         DictationBanner{"2 notes are waiting to be transcribed.", true, false, true, false}, 2},
        {"a note among dictations", RecordingState::idle(), 3, false,
         DictationBanner{"3 recordings are waiting to be transcribed.", true, false, true, false}, 1},
        {"recording", RecordingState::recording(), 2, false, std::nullopt},
        {"transcribing", RecordingState::transcribing(), 2, false, std::nullopt},
        {"cut short, then failed: why it stopped and the failure", failed, 1, false,
         DictationBanner{"The recording stopped: the sound server stopped. Start it again. It failed.", true, false, true,
                         true},
         0,
         "The recording stopped: the sound server stopped. What was said before it is transcribed. Start it again."},
        {"cut short and idle: the whole reason", RecordingState::idle(), 0, false,
         DictationBanner{"Stopped: the microphone was removed. Plug it in.", false, false, false, true}, 0,
         "Stopped: the microphone was removed. Plug it in."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pages::dictationBanner(c.state, c.kept, c.damaged, c.notes, c.interruption), c.banner);
    }
}

TEST(HomeTextsTest, DismissSetsIdleOnlyFromFailed) {
    platform::Observable<RecordingState> state{RecordingState::failed("Oops.")};
    // Declared before the subscription, so it outlives the callback that captures it by reference.
    int announced = 0;
    auto subscription = state.observe([&](const RecordingState&) { ++announced; });
    pages::dismissFailure(state);
    EXPECT_EQ(state.get(), RecordingState::idle());
    // One call is the change to idle; a further call on subscribing would make it 2.
    EXPECT_EQ(announced, 1);
    // Dismissing twice is harmless: the state is already idle, so observers hear nothing new.
    pages::dismissFailure(state);
    EXPECT_EQ(announced, 1);
    state.set(RecordingState::recording());
    // A dismissal that arrives after a new recording began must not reset it to idle.
    pages::dismissFailure(state);
    EXPECT_EQ(state.get(), RecordingState::recording());
}

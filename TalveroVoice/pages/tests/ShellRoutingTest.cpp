/*
 * Checks how start arguments, menu items and posted notifications steer the shell. Free functions
 * turn arguments into a section and menu clicks into operations, while the root model takes the
 * same arguments and reacts to notifications, to the end of a sample run and to activation. The
 * fixtures share a call log, and a test replaces one of its operations where it must look inside a
 * call or hold a callback back. A root has to go through startUp before the guide or the sample
 * run can appear.
 */
#include "talvero/pages/LaunchArguments.h"
#include "talvero/pages/MenuModel.h"
#include "talvero/pages/RootModel.h"

#include "ShellFixture.h"

#include <algorithm>
#include <optional>

namespace shell_routing_tests {

using talvero::AppSection;
using talvero::RecordingState;
namespace pages = talvero::pages;

// The rows fix the parsing rules: section names and the flag itself are case-sensitive, the first
// "--section" decides, and the word after it is taken as its value even if that word is another
// "--section". What is not recognised falls back to home, so home alone does not tell whether the
// flag was there.
TEST(LaunchArgumentsTest, SectionTable) {
    const struct {
        std::vector<std::string> arguments;
        AppSection expected;
    } rows[] = {
        {{"talvero-voice"}, AppSection::home},
        {{"talvero-voice", "--section", "models"}, AppSection::models},
        {{"talvero-voice", "--section", "noteTaker"}, AppSection::noteTaker},
        {{"talvero-voice", "--section", "Models"}, AppSection::home},  // wrong case
        {{"talvero-voice", "--section", "downloads"}, AppSection::home},
        {{"talvero-voice", "--section"}, AppSection::home},  // last argument
        {{"talvero-voice", "--section", "about", "--section", "models"}, AppSection::about},
        {{"talvero-voice", "--Section", "models"}, AppSection::home},
        {{"talvero-voice", "--section", "--section", "models"}, AppSection::home},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pages::initialSection(row.arguments), row.expected) << row.arguments.back();
        // A start that hands over asks for the same, as long as it names "--section" at all.
        const bool named = std::find(row.arguments.begin(), row.arguments.end(), "--section") != row.arguments.end();
        // An unknown name still counts as asking: "--section downloads" gives an optional holding
        // home, while "--Section models" gives nullopt because the flag itself was not recognised.
        EXPECT_EQ(pages::askedSection(row.arguments), named ? std::optional(row.expected) : std::nullopt)
            << row.arguments.back();
        // A section asked for and not shown is told, naming what was asked.
        const auto unknown = pages::unknownSection(row.arguments);
        // Home is the result for a missing flag and for an unknown name alike, so the flag's
        // presence is needed to tell them apart. With "--section Models" all three conditions hold
        // and a name is reported.
        EXPECT_EQ(unknown.has_value(), named && row.expected == AppSection::home && row.arguments.back() != "home")
            << row.arguments.back();
        // For an empty name the search below would look for two bare quotes, which says nothing
        // about what was asked.
        if (unknown && !unknown->empty()) {
            const std::string message = pages::unknownSectionMessage(*unknown);
            EXPECT_NE(message.find("\"" + *unknown + "\""), std::string::npos) << message;
            EXPECT_NE(message.find("noteTaker"), std::string::npos) << message;
        }
    }
    EXPECT_TRUE(pages::asksForSampleRun({"talvero-voice", "--run-sample"}));
    // One extra letter is enough to refuse: the flag is compared whole, not as a prefix.
    EXPECT_FALSE(pages::asksForSampleRun({"talvero-voice", "--run-samples"}));
}

// Label and action have to agree in each state. Failed behaves as idle, and waiting for permission
// as transcribing; recording is the one state where the two menus word the same action
// differently.
TEST(MenuModelTest, FiveStatesInBothMenus) {
    using Kind = RecordingState::Kind;
    const struct {
        Kind state;
        const char* command;
        const char* tray;
        bool cancelEnabled;
        const char* call;
    } rows[] = {
        {Kind::idle, "Start Dictation", "Start Dictation", false, "toggleDictation"},
        {Kind::failed, "Start Dictation", "Start Dictation", false, "toggleDictation"},
        {Kind::requestingPermission, "Cancel Transcription", "Cancel Transcription", true, "cancelDictation"},
        {Kind::recording, "Stop and Transcribe", "Stop Dictation", true, "stopRecording"},
        {Kind::transcribing, "Cancel Transcription", "Cancel Transcription", true, "cancelDictation"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pages::dictationItemLabel(row.state, pages::MenuKind::commands), row.command);
        EXPECT_EQ(pages::dictationItemLabel(row.state, pages::MenuKind::tray), row.tray);
        EXPECT_EQ(pages::cancelRecordingEnabled(row.state), row.cancelEnabled);
        // A new log for each row keeps earlier clicks out, so the comparison below also proves
        // that a click makes exactly one logged call.
        shelltest::CallLog log;
        pages::performDictationItem(row.state, log.operations());
        EXPECT_EQ(log.calls, std::vector<std::string>{row.call}) << row.command;
    }
}

class LiveItemTest : public shelltest::ShellTest {};

// The setting is written before the start because the start may switch it off again when it cannot
// run. Written afterwards, it would overwrite that answer and leave live mode stored as on with
// nothing listening.
TEST_F(LiveItemTest, StartStoresLiveModeOnBeforeStartingAndStopPersists) {
    bool storedWhenStarted = false;
    auto ops = log_.operations();
    // Replacing this operation lets the test read the setting in the middle of the click. The
    // replacement writes nothing to the log, which is why the log later holds the stop alone.
    ops.startLiveListening = [&](bool interactive) {
        EXPECT_TRUE(interactive);
        storedWhenStarted = settings_.liveModeEnabled.get();
        settings_.liveModeEnabled.set(false);  // the start found no model
    };
    pages::performLiveItem(false, settings_, ops);
    EXPECT_TRUE(storedWhenStarted);
    EXPECT_FALSE(settings_.liveModeEnabled.get());
    EXPECT_EQ(pages::liveItemLabel(false), "Start Live Listening");

    pages::performLiveItem(true, settings_, log_.operations());
    EXPECT_EQ(log_.calls, std::vector<std::string>{"stopLiveListening(persist,feedback)"});
    EXPECT_EQ(pages::liveItemLabel(true), "Stop Live Listening");
}

class RootModelTest : public shelltest::ShellTest {
protected:
    // Returned by pointer so that a test can destroy the root early, as when the window closes,
    // while the fixture's notifications and settings live on. The default is a start with the
    // program name alone, which asks for no section and no sample run.
    std::unique_ptr<pages::RootModel> makeRoot(std::vector<std::string> arguments = {"talvero-voice"}) {
        return std::make_unique<pages::RootModel>(arguments, notifications_, settings_, &permissions_,
                                                  log_.operations());
    }
};

TEST_F(RootModelTest, EachNotificationSelectsItsPageAlsoUnderTheGuide) {
    auto root = makeRoot();
    root->startUp();
    // The guide must be up first, or the checks in the loop would not show that choosing a page
    // leaves it open.
    ASSERT_TRUE(root->showOnboarding());
    const std::pair<std::string_view, AppSection> rows[] = {
        {talvero::notification::openModels, AppSection::models},
        {talvero::notification::openNoteTaker, AppSection::noteTaker},
        {talvero::notification::openVocabulary, AppSection::vocabulary},
        {talvero::notification::openSettings, AppSection::settings},
    };
    for (const auto& [name, section] : rows) {
        notifications_.post(name);
        EXPECT_EQ(root->selection(), section) << name;
        EXPECT_TRUE(root->showOnboarding());
    }
    // The window is gone: nobody listens any more.
    root.reset();
    // The root's destructor has to give up its registration, or a later post would reach a
    // destroyed object.
    EXPECT_EQ(notifications_.observerCount(talvero::notification::openModels), 0u);
}

TEST_F(RootModelTest, OnboardingOpensAtStartUpOnlyWhenIncompleteAndOnRequest) {
    settings_.hasCompletedOnboarding.set(true);
    auto root = makeRoot();
    int shown = 0;
    // Connected before startUp so that an opening there would be counted too. The flag adds 1 for
    // true and 0 for false, so closing the guide does not change the count.
    QObject::connect(root.get(), &pages::RootModel::showOnboardingChanged, [&](bool on) { shown += on; });
    root->startUp();
    EXPECT_FALSE(root->showOnboarding());
    EXPECT_EQ(log_.calls, std::vector<std::string>{"bootstrap"});
    notifications_.post(talvero::notification::openOnboarding);
    notifications_.post(talvero::notification::openOnboarding);  // already shown: nothing
    EXPECT_TRUE(root->showOnboarding());
    EXPECT_EQ(shown, 1);
    root->finishOnboarding();
    EXPECT_FALSE(root->showOnboarding());
}

TEST_F(RootModelTest, SampleRunComesBeforeTheGuide) {
    std::function<void()> finishTranscription;
    std::vector<std::filesystem::path> transcribed;
    auto ops = log_.operations();
    ops.sampleRecordingURL = [] { return std::optional<std::filesystem::path>("/res/model-test.wav"); };
    // The end callback is kept instead of called, which holds the run midway: the guide must stay
    // closed until the test lets the transcription finish.
    ops.transcribeFile = [&](const std::filesystem::path& url, std::function<void()> done) {
        transcribed.push_back(url);
        finishTranscription = std::move(done);
    };
    pages::RootModel root({"talvero-voice", "--run-sample"}, notifications_, settings_, &permissions_, ops);
    root.startUp();
    EXPECT_EQ(transcribed, std::vector<std::filesystem::path>{"/res/model-test.wav"});
    EXPECT_FALSE(root.showOnboarding());
    finishTranscription();
    EXPECT_TRUE(root.showOnboarding());
}

// Without a sample no end callback will come, so startUp has to go on to the guide check by
// itself.
TEST_F(RootModelTest, SampleRunWithoutSampleStillChecksOnboarding) {
    auto ops = log_.operations();
    int transcriptions = 0;
    ops.sampleRecordingURL = [] { return std::optional<std::filesystem::path>(); };
    ops.transcribeFile = [&](const std::filesystem::path&, std::function<void()>) { ++transcriptions; };
    pages::RootModel root({"talvero-voice", "--run-sample"}, notifications_, settings_, &permissions_, ops);
    root.startUp();
    EXPECT_EQ(transcriptions, 0);
    EXPECT_TRUE(root.showOnboarding());
}

TEST_F(RootModelTest, TranscriptionEndingAfterTheWindowClosedTouchesNothing) {
    std::function<void()> finishTranscription;
    auto ops = log_.operations();
    ops.sampleRecordingURL = [] { return std::optional<std::filesystem::path>("/res/model-test.wav"); };
    ops.transcribeFile = [&](const std::filesystem::path&, std::function<void()> done) {
        finishTranscription = std::move(done);
    };
    auto root = std::make_unique<pages::RootModel>(std::vector<std::string>{"x", "--run-sample"}, notifications_,
                                                   settings_, &permissions_, ops);
    root->startUp();
    root.reset();
    // An empty std::function would throw here, so this call also confirms that the run had started
    // before the root was destroyed.
    finishTranscription();  // no crash, no window
    SUCCEED();
}

TEST_F(RootModelTest, BecomingActiveReRegistersOnlyForFnOrModifierOnlyShortcuts) {
    auto root = makeRoot();
    // Changed after the root was made, so the denied state seen below comes from the refresh on
    // activation.
    access_ = platform::audio::CaptureAccess::denied;
    root->applicationDidBecomeActive();  // built-in Fn
    EXPECT_EQ(permissions_.microphone.get(), talvero::PermissionsCenter::MicrophoneState::denied);
    EXPECT_EQ(log_.calls, std::vector<std::string>{"registerHotkeys"});

    talvero::KeyCombo ordinary{49, talvero::kCarbonOption, "\u2325 Space", false, false};
    settings_.setShortcuts({{"dictation", ordinary}});
    // The first activation logged a registration; it has to go so that the empty log below speaks
    // for the second activation alone.
    log_.calls.clear();
    root->applicationDidBecomeActive();
    EXPECT_TRUE(log_.calls.empty());
}

}  // namespace shell_routing_tests

// What a dictation leaves in the log, as a user who started the program from
// a terminal reads it: each step and its outcome, never the text.
#include "DictationFixture.h"

#include "TerminalCapture.h"

#include "platform/log/SystemLog.h"

#include <sstream>

namespace dictation_log_tests {

using namespace dictationtest;
using talvero::InsertionOutcome;

// Each test reads the log from a terminal of its own. The constructor body runs after terminal_
// and onTerminal_ are set up, and makes the log forget earlier records so that the exact line
// counts below hold whatever ran before.
class DictationLogTest : public DictationTest {
protected:
    // Other tests of this process said the same words: a flood to the log.
    DictationLogTest() { platform::log::forgetRepeatedRecords(); }

    // The lines the application itself wrote, in order.
    std::vector<std::string> dictationLines() {
        // Draining hands over what has arrived since the last drain, so a second call returns the
        // next dictation's lines alone. The loop below counts on that when it expects three lines
        // per pass.
        std::vector<std::string> lines;
        std::istringstream shown(terminal_.drain());
        for (std::string line; std::getline(shown, line);) {
            if (line.rfind("dictation: ", 0) == 0 || line.rfind("models: ", 0) == 0) lines.push_back(line);
        }
        return lines;
    }

    // Must stay above onTerminal_, whose initializer calls terminal_.terminal(). Members are
    // destroyed in reverse order, so the redirection ends while the capture still exists.
    tvtest::TerminalCapture terminal_;
    const tvtest::StandardErrorOn onTerminal_{terminal_.terminal()};
};

TEST_F(DictationLogTest, EachDictationLogsItsStepsLengthAndDeliveryButNeverItsText) {
    // In each row, delivery is the expected end of the third line. A reason given as the result's
    // third field follows after a colon; the user's message in the second field is not what the
    // log shows.
    const struct {
        const char* name;
        talvero::InsertionResult result;
        const char* delivery;
    } cases[]{{"typed", {InsertionOutcome::inserted, {}, {}}, "typed into the focused window"},
              {"copied", {InsertionOutcome::copied, {}, {}}, "copied to the clipboard"},
              {"copied as a key was held", {InsertionOutcome::copied, talvero::kKeyHeldMessage, "a key was held"},
               "copied to the clipboard: a key was held"},
              {"stopped part-way", {InsertionOutcome::copiedAfterFailure, {}, {}},
               "typing stopped part-way; copied to the clipboard"},
              {"stopped part-way as the focus moved",
               {InsertionOutcome::copiedAfterFailure, talvero::kFocusChangedMessage, "the window lost the keyboard"},
               "typing stopped part-way; copied to the clipboard: the window lost the keyboard"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        insertionResult_ = [&] { return c.result; };
        speak(kHelloWorld);
        startByShortcut();
        finish(recordAndStop(1.25));
        ASSERT_EQ(env_->lastCleaned.get(), "hello world.");
        const auto lines = dictationLines();
        ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
        EXPECT_EQ(lines[0], "dictation: recording started by the shortcut");
        EXPECT_EQ(lines[1], "dictation: recording stopped after 1.25 s (16384 samples)");
        // The time taken differs from run to run, so this line is checked by its start here and by
        // its end below.
        EXPECT_EQ(lines[2].rfind("dictation: transcribed 1.25 s of audio with parakeet-v3 in ", 0), 0u) << lines[2];
        EXPECT_EQ(lines[2].substr(lines[2].size() - std::string(c.delivery).size()), c.delivery) << lines[2];
    }
    const std::string rest = terminal_.drain();
    EXPECT_EQ(rest.find("hello"), std::string::npos) << rest;
}

TEST_F(DictationLogTest, FailuresSayWhyAndNeverTheText) {
    settings_->defaultModelID.set("parakeet-v2");  // not installed
    speak(kHelloWorld);
    startByShortcut();
    finish(recordAndStop(1.0));
    speak(kHelloWorld);
    startByShortcut();
    source_->feedAll();
    env_->cancelDictation();
    gate_.deny();
    env_->handleShortcutPress(talvero::ShortcutAction::dictation);
    // The refusal reaches the state through posted work, so the event loop has to run before the
    // log is read.
    ASSERT_TRUE(coretest::pumpUntil([&] { return kind() == talvero::RecordingState::Kind::failed; }));

    const auto lines = dictationLines();
    // Three dictations make six lines: the failed one logs start, stop and failure (0 to 2), the
    // cancelled one start and cancel (3 and 4), the denied one a single line (5).
    ASSERT_EQ(lines.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[2], "dictation: transcription failed, the recording kept for a retry: Parakeet TDT v2 is not "
                        "installed yet. Open Models to install it first.");
    EXPECT_EQ(lines[3], "dictation: recording started by the shortcut");
    EXPECT_EQ(lines[4], "dictation: recording cancelled");
    EXPECT_EQ(lines[5], "dictation: could not start: " + env_->state.get().message);
}

}  // namespace dictation_log_tests

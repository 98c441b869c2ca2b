#pragma once
// The application as a user runs it, for whole-application tests: the test
// build (talvero-voice-fixture: the release program's start-up with the
// dictation exports pinned to the committed fixture sets) started on a
// desktop, in a user's home, with the microphone's sound server, its
// standard error on a terminal so that it mirrors its log there. It is
// stopped (SIGTERM, then SIGKILL) when the object goes, whatever the test did.
//
//   apptest::X11Desktop desktop;
//   apptest::Microphone microphone;
//   apptest::UserHome home;                      // guide done, Right Ctrl held, model installed
//   apptest::RunningApplication app(desktop, home, microphone);
//   ASSERT_TRUE(app.waitUntilReady());
//   apptest::TargetWindow field(desktop);
//   ASSERT_TRUE(field.waitUntilFocused());
//   ASSERT_TRUE(app.dictate(apptest::UserKey::rightCtrl(), apptest::DictationMode::hold, "Hello World"));
//   ASSERT_TRUE(field.waitForText("Hello World"));
//
// Main thread only (a reader thread keeps the log).
#include "ChildProcess.h"
#include "UserKey.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

class Desktop;
class Microphone;
class UserHome;

struct LaunchOptions {
    std::vector<std::string> arguments;  // "--section", "models", ...
    Environment environment;             // added last (REGISTRY_URL for a local hub, ...)
    ChildProcess::Limits limits = {};    // a file-size limit standing in for a full disk, ...
};

class RunningApplication {
public:
    RunningApplication(Desktop& desktop, const UserHome& home, Microphone& microphone, LaunchOptions options = {});
    ~RunningApplication();
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;

    pid_t pid() const { return process_->pid(); }

    // --- Waiting for its states
    // Its window is shown and it reads the user's keys (the desktop says how to tell).
    ::testing::AssertionResult waitUntilReady(std::chrono::milliseconds deadline = std::chrono::minutes(3));
    // Its log holds `text` at least `occurrences` times.
    ::testing::AssertionResult waitForLog(const std::string& text, int occurrences = 1,
                                          std::chrono::milliseconds deadline = std::chrono::seconds(90));
    // It has ended; status() then says how.
    ::testing::AssertionResult waitForExit(std::chrono::milliseconds deadline = std::chrono::seconds(60));

    // --- What it said and how it ended
    // Everything it wrote to its terminal so far: its log records and whatever else went to standard error.
    std::string log() const;
    // How many records of the log hold `text`, counting those the log held
    // back from a flood of one record (and summed up in a later line).
    int logCount(const std::string& text) const;
    // How many recordings it has started: the recording files it made in the
    // private temporary folder, told apart by name (the log's own line for
    // it is held back where six come within ten seconds).
    int recordingsStarted() const;
    // Waits until it has started `count` recordings.
    ::testing::AssertionResult waitForRecording(int count, std::chrono::milliseconds deadline = std::chrono::seconds(90));
    // Takes in everything it has written to its terminal by now, so that the
    // log holds each line written before a moment the test knows of.
    void catchUpWithTheLog();
    // When the `occurrence`-th line holding `text` reached the log (as read,
    // within a few milliseconds of its writing); none before it has.
    std::optional<std::chrono::steady_clock::time_point> whenLogged(const std::string& text, int occurrence) const;
    // The last line of the log that holds `text` (empty when none does).
    std::string lastLogLine(const std::string& text) const;
    // Dictations that have ended so far, whatever became of them (a
    // transcription, a failure, no text, or a start that could not happen).
    int finishedDictations() const;
    // Its exit code, or minus the signal that ended it; none while it runs.
    std::optional<int> status();
    std::string statusText();

    // --- Ending it
    // Sends a signal (SIGTERM, SIGINT, SIGHUP, SIGKILL...).
    void signal(int number);

    // --- The user's hands (on the desktop's keyboard)
    void press(const UserKey& key);
    void release(const UserKey& key);
    void tap(const UserKey& key);

    // --- Speaking
    // A recording may begin from now (a click on a record button); a key press marks it on its own.
    void recordingMayStartNow();
    // Plays `text` into the microphone (tests/support/SpokenText.h says
    // what it can say) and returns once a recording of the application
    // holds all of it (its recording file has grown past it); fails after
    // the deadline, saying how far it got. A recording must be under way
    // or starting (a key press marks where it may begin).
    ::testing::AssertionResult speak(const std::string& text, std::chrono::milliseconds deadline = std::chrono::seconds(90));

    // One dictation as a user makes it: in hold mode the key is pressed and
    // held, the text said, and the key let go; in toggle mode the key is
    // tapped, the text said, and the key tapped again. Returns once the
    // application has logged the finished dictation (a transcription, a
    // failure or no text). What arrived where is for the test to check.
    ::testing::AssertionResult dictate(const UserKey& key, DictationMode mode, const std::string& text);

private:
    void readLog(const std::stop_token& stop);
    // Appends what the terminal holds now; false once no writer is left (caller holds mutex_).
    bool readTerminal();
    // Notes the recording files there now (caller holds mutex_).
    void noteRecordings() const;
    // Samples (at 16 kHz) the newest recording file holds.
    std::uint64_t recordedSamples() const;
    std::string describe();

    Desktop& desktop_;
    const UserHome& home_;
    Microphone& microphone_;
    int terminal_ = -1;  // the far end the log is read from
    int terminalSide_ = -1;
    mutable std::mutex mutex_;
    std::string log_;
    // Where each read of the terminal began in log_, and when it was read.
    std::vector<std::pair<std::size_t, std::chrono::steady_clock::time_point>> reads_;
    mutable std::set<std::string> recordings_;  // recording file names seen
    std::uint64_t pressedAt_ = 0;  // microphone position at the last key press
    int dictations_ = 0;
    std::unique_ptr<ChildProcess> process_;
    std::jthread reader_;
};

}  // namespace apptest

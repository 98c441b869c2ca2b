/*
 * Runs the application under test, collects its log from a pseudo-terminal and drives it by keys
 * and played speech. A reader thread appends to log_, notes when each piece arrived and watches
 * the runtime folder for recordings; the main thread's waits poll that state. mutex_ guards the
 * log, its read times and the recordings' names. dictate() joins the parts: press, wait for a
 * recording, speak, end it with the key, and wait for a closing line in the log.
 */
#include "RunningApplication.h"

#include "talvero/RecordingFiles.h"

#include "Desktop.h"
#include "Microphone.h"
#include "SpokenText.h"
#include "UserHome.h"
#include "Waiting.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace apptest {
namespace {

namespace fs = std::filesystem;

// The lines that end a dictation, whatever became of it.
constexpr const char* kFinishedLines[] = {"dictation: transcribed ", "dictation: transcription failed",
                                          "dictation: transcription took too long", "too short to transcribe",
                                          "dictation: could not start"};

// Leaves room for the WAV header and what the writer has not flushed.
constexpr std::uintmax_t kRecordingSlackBytes = 4096 + 64;

// How many records hold `needle`: its lines, and those the log held back
// from a flood of it, which a line "<record> (repeated N more times)" counts.
int countOf(const std::string& haystack, const std::string& needle) {
    // A line "X (repeated 3 more times)" counts 4 for the needle "X": 1 for the match and 3 from
    // the tail. The suffix has to end the line, so the phrase elsewhere in a message adds nothing.
    int count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) {
        ++count;
        const auto end = haystack.find('\n', at);
        const std::string line = haystack.substr(at, end == std::string::npos ? std::string::npos : end - at);
        static constexpr std::string_view repeated = " (repeated ";
        if (const auto tail = line.rfind(repeated); tail != std::string::npos && line.ends_with(" more times)")) {
            count += std::atoi(line.c_str() + tail + repeated.size());
        }
    }
    return count;
}

}  // namespace

RunningApplication::RunningApplication(Desktop& desktop, const UserHome& home, Microphone& microphone,
                                       LaunchOptions options)
    : desktop_(desktop), home_(home), microphone_(microphone) {
    // Standard error on a terminal: the application mirrors its log there, as for a user who started it from a shell.
    if (::openpty(&terminal_, &terminalSide_, nullptr, nullptr, nullptr) == 0) {
        // In raw mode the terminal passes bytes on unchanged; otherwise it could turn "\n" into
        // "\r\n" and upset searches for text at a line's end.
        termios mode{};
        ::tcgetattr(terminalSide_, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(terminalSide_, TCSANOW, &mode);
        ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
        ::fcntl(terminalSide_, F_SETFD, FD_CLOEXEC);
    }
    desktop.shareApplications(home.dataFolder() / "applications");
    // Later layers win over earlier ones: home, desktop, the microphone's server, and last the
    // test's own options, which can thus override any of them.
    Environment environment = neutralEnvironment();
    for (const auto& [key, value] : home.environment()) environment[key] = value;
    for (const auto& [key, value] : desktop.environment()) environment[key] = value;
    environment["PULSE_SERVER"] = microphone.serverAddress();
    for (const auto& [key, value] : options.environment) environment[key] = value;
    // Named as the release program names itself (window class, log identity).
    process_ = std::make_unique<ChildProcess>(TV_APPLICATION_FIXTURE, "talvero-voice", options.arguments, environment,
                                              ChildProcess::Streams{terminalSide_, terminalSide_}, options.limits);
    // Started last, since readLog() uses the terminal set up above.
    reader_ = std::jthread([this](std::stop_token stop) { readLog(stop); });
}

RunningApplication::~RunningApplication() {
    // The process stops first, then the reader is told to stop and joined, and only then are the
    // descriptors closed, so the thread never polls a number that has been closed or given to
    // another file.
    process_->stop();
    reader_ = {};
    if (terminalSide_ >= 0) ::close(terminalSide_);
    if (terminal_ >= 0) ::close(terminal_);
    // Printed after the join, when the log no longer changes, and only if the current test has
    // failed.
    if (::testing::Test::HasFailure()) {
        std::printf("--- the application's log (%s) ---\n%s\n--- end of the log ---\n", process_->statusText().c_str(),
                    log().c_str());
    }
}

// Looks for recordings in every round, at most some tens of milliseconds apart while the log is
// quiet, so that a short-lived file is likely to be noted before it is removed. The waiting poll
// is done without the mutex, so callers of log() are not held up by it.
void RunningApplication::readLog(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
        {
            std::lock_guard lock(mutex_);
            noteRecordings();
        }
        pollfd ready{terminal_, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        bool open = false;
        {
            std::lock_guard lock(mutex_);
            open = readTerminal();
        }
        // No writer left on the terminal (EIO): wait for the stop.
        if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The caller holds mutex_. Takes what is there without blocking: the zero timeout ends the loop
// with true when nothing is left to read, and false means that the read itself failed or met the
// end.
bool RunningApplication::readTerminal() {
    char buffer[4096];
    for (;;) {
        pollfd ready{terminal_, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return true;
        const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
        if (n <= 0) return false;
        // Stores the offset of the piece's first byte, so it has to come before the append.
        // Offsets therefore only grow, which the binary search in whenLogged() depends on.
        reads_.emplace_back(log_.size(), std::chrono::steady_clock::now());
        log_.append(buffer, static_cast<std::size_t>(n));
    }
}

void RunningApplication::catchUpWithTheLog() {
    // The caller's thread and the reader share the terminal under this lock; whichever comes first
    // takes the waiting bytes, and the other finds none and returns.
    std::lock_guard lock(mutex_);
    (void)readTerminal();
}

// The caller holds mutex_. Names are only ever added, so a recording deleted since still counts,
// and one seen many times counts once. If the folder cannot be listed, nothing is added.
void RunningApplication::noteRecordings() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home_.runtimeFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("talvero-voice-") && name.ends_with(".wav")) recordings_.insert(name);
    }
}

int RunningApplication::recordingsStarted() const {
    std::lock_guard lock(mutex_);
    // A look of its own, so the count does not wait for the reader thread's next round.
    noteRecordings();
    return static_cast<int>(recordings_.size());
}

::testing::AssertionResult RunningApplication::waitForRecording(int count, std::chrono::milliseconds deadline) {
    // The count is the total since the application started, not the number of new recordings;
    // dictate() therefore asks for one more than it found before.
    return waitUntil([&] { return recordingsStarted() >= count; }, deadline,
                     std::to_string(count) + " recording(s) to have started", [this] { return describe(); });
}

std::string RunningApplication::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

// Works on a copy of the log, so the search does not hold the mutex.
int RunningApplication::logCount(const std::string& text) const { return countOf(log(), text); }

std::optional<std::chrono::steady_clock::time_point> RunningApplication::whenLogged(const std::string& text,
                                                                                   int occurrence) const {
    // Occurrences are numbered from 1 and are matches in the text itself; unlike logCount(), this
    // does not add the "repeated" numbers, as those records have no place of their own in the log.
    std::lock_guard lock(mutex_);
    std::size_t at = std::string::npos;
    for (int seen = 0; seen < occurrence; ++seen) {
        at = log_.find(text, at == std::string::npos ? 0 : at + text.size());
        if (at == std::string::npos) return std::nullopt;
    }
    // The read that brought the line's end in.
    const std::size_t end = at + text.size() - 1;
    // Finds the first read that begins after the text's last character; the one before it brought
    // that character in. With reads at offsets 0, 100 and 250 and the last character at 180, this
    // lands on 250 and the answer is the time of the read at 100.
    const auto read = std::upper_bound(reads_.begin(), reads_.end(), end,
                                       [](std::size_t offset, const auto& entry) { return offset < entry.first; });
    if (read == reads_.begin()) return std::nullopt;
    return std::prev(read)->second;
}

std::string RunningApplication::lastLogLine(const std::string& text) const {
    const std::string all = log();
    const auto at = all.rfind(text);
    if (at == std::string::npos) return {};
    // Widens the match to its whole line. Without a newline before it the line starts at 0, and
    // one still being written runs to the end of the log.
    const auto start = all.rfind('\n', at);
    const auto end = all.find('\n', at);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return all.substr(from, (end == std::string::npos ? all.size() : end) - from);
}

// Failures count as well as transcriptions: a rise in this number says that a dictation ended, not
// that it gave any text.
int RunningApplication::finishedDictations() const {
    int count = 0;
    for (const char* line : kFinishedLines) count += logCount(line);
    return count;
}

std::optional<int> RunningApplication::status() {
    process_->exited();
    return process_->status();
}

std::string RunningApplication::statusText() {
    process_->exited();
    return process_->statusText();
}

std::string RunningApplication::describe() {
    std::string text = log();
    // Keeps the end of a long log, where the latest events are.
    if (text.size() > 4000) text = "..." + text.substr(text.size() - 4000);
    return "the application is " + statusText() + "; its log:\n" + text;
}

::testing::AssertionResult RunningApplication::waitUntilReady(std::chrono::milliseconds deadline) {
    // An exit ends the wait too, so a crash at startup is reported at once and not after the whole
    // deadline; the check below then makes it a failure.
    auto shown = waitUntil([&] { return process_->exited() || desktop_.applicationReady(pid(), log()); }, deadline,
                           "the application to show its window on " + desktop_.name(), [this] { return describe(); });
    if (shown && process_->exited()) return ::testing::AssertionFailure() << "it ended before it was ready: " << describe();
    return shown;
}

::testing::AssertionResult RunningApplication::waitForLog(const std::string& text, int occurrences,
                                                          std::chrono::milliseconds deadline) {
    // Occurrences are counted from the start of the log, so waiting for a second one means asking
    // for 2.
    return waitUntil([&] { return logCount(text) >= occurrences; }, deadline,
                     "\"" + text + "\" " + std::to_string(occurrences) + " time(s) in the log",
                     [this] { return describe(); });
}

::testing::AssertionResult RunningApplication::waitForExit(std::chrono::milliseconds deadline) {
    return waitUntil([&] { return process_->exited(); }, deadline, "the application to end",
                     [this] { return describe(); });
}

void RunningApplication::signal(int number) { process_->signal(number); }

// Marks the microphone's position from which speak() reckons the length of the recording. press()
// does this itself; when something else starts the recording, call this just before, or speak()
// reckons from an older mark.
void RunningApplication::recordingMayStartNow() { pressedAt_ = microphone_.position(); }

void RunningApplication::press(const UserKey& key) {
    // Comes before the keys go down, so the mark cannot be later than the start of the recording
    // they cause.
    recordingMayStartNow();
    for (const int k : key.keys) desktop_.key(k, true);
}

void RunningApplication::release(const UserKey& key) {
    // Let go in reverse order, as fingers leave a chord: keys pressed as A, B are released as B,
    // A.
    for (auto it = key.keys.rbegin(); it != key.keys.rend(); ++it) desktop_.key(*it, false);
}

void RunningApplication::tap(const UserKey& key) {
    press(key);
    release(key);
}

// Estimates from the size of the newest recording in progress, on the low side because the slack
// is taken off first. A file of 68160 bytes less 4160 leaves 64000, which at 4 bytes a sample is
// 16000 samples, one second at 16 kHz. A file no larger than the slack gives 0, as the unsigned
// subtraction would otherwise wrap.
std::uint64_t RunningApplication::recordedSamples() const {
    std::uintmax_t newest = 0;
    fs::file_time_type newestTime{};
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home_.runtimeFolder(), error)) {
        if (!talvero::isRecordingInProgress(entry.path())) continue;
        const auto time = entry.last_write_time(error);
        const auto size = entry.file_size(error);
        if (error) continue;
        // The first file is taken whatever its time; after that only a later one replaces it.
        if (newest == 0 || time > newestTime) {
            newest = size;
            newestTime = time;
        }
    }
    return newest > kRecordingSlackBytes ? (newest - kRecordingSlackBytes) / sizeof(float) : 0;
}

::testing::AssertionResult RunningApplication::speak(const std::string& text, std::chrono::milliseconds deadline) {
    // Made on the first call and shared by later ones.
    static const tvtest::SpokenText spoken;
    if (!spoken.canSay(text)) return ::testing::AssertionFailure() << "the fixture cannot say \"" << text << "\"";
    microphone_.play(spoken.say(text, Microphone::rate));
    auto played = waitUntil([&] { return microphone_.idle(); }, deadline, "the microphone to play \"" + text + "\"");
    if (!played) return played;
    // The recording began no earlier than the key press (less the few
    // milliseconds the microphone holds back): once it holds everything
    // played since then, it holds the whole text.
    constexpr std::uint64_t heldBack = Microphone::rate / 10;
    // Converts microphone samples to the recording's 16 kHz. At a rate of 48000, a mark at 96000
    // and an end at 192000 give (96000 + 4800) * 16000 / 48000 = 33600 samples, or 2.1 s. The
    // min() keeps the unsigned difference at 0 when the mark lies past the end of what was played,
    // and multiplying before dividing keeps the precision.
    const std::uint64_t needed = (microphone_.playedEnd() - std::min(pressedAt_, microphone_.playedEnd()) + heldBack) *
                                 16000 / Microphone::rate;
    // An exit ends the wait as well, since the recording would not grow any further.
    return waitUntil([&] { return recordedSamples() >= needed || process_->exited(); }, deadline,
                     "a recording of " + std::to_string(needed) + " samples (16 kHz) holding \"" + text + "\"",
                     [this] { return std::to_string(recordedSamples()) + " samples recorded; " + describe(); });
}

::testing::AssertionResult RunningApplication::dictate(const UserKey& key, DictationMode mode, const std::string& text) {
    // Both counts are taken before the key goes down, so even a dictation that starts or ends very
    // quickly shows as a rise over them.
    const int finishedBefore = finishedDictations();
    const int startedBefore = recordingsStarted();
    press(key);
    // In toggle mode one tap starts and a second one ends the recording; in hold mode the key
    // stays down until the speech is over.
    if (mode == DictationMode::toggle) release(key);
    if (auto started = waitForRecording(startedBefore + 1); !started) {
        // The key must come up before returning, or it would stay held on the desktop for whatever
        // the test does next.
        if (mode == DictationMode::hold) release(key);
        return started;
    }
    // The result is looked at only after the key has ended the recording, so a failure to speak
    // leaves neither a held key nor a toggled recording running.
    auto spoken = speak(text);
    if (mode == DictationMode::hold) {
        release(key);
    } else {
        tap(key);
    }
    if (!spoken) return spoken;
    return waitUntil([&] { return finishedDictations() > finishedBefore; }, kStepDeadline, "the dictation to finish",
                     [this] { return describe(); });
}

}  // namespace apptest

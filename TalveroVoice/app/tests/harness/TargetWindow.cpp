/*
 * Keeps what a separate window program prints about its text field. The reader thread hands each
 * line to `take`, which stores focus, text and history under the mutex; the test's thread reads
 * them under the same mutex, either directly or by polling through waitUntil.
 */
#include "TargetWindow.h"

#include "Desktop.h"
#include "Waiting.h"

namespace apptest {

// The starting text is set here, not waited for, so `text()` is right before the first report
// while `history()` is still empty.
TargetWindow::TargetWindow(Desktop& desktop, bool initialText)
    : text_(initialText ? "some words here" : ""),
      window_(TV_FOCUSED_FIELD_WINDOW, "talvero_focused_field_window",
              initialText ? std::vector<std::string>{} : std::vector<std::string>{"empty"},
              desktop, [this](const std::string& line) { take(line); }) {}

void TargetWindow::take(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (line == "ready") focused_ = true;
    if (line.starts_with("text: ")) {
        // The prefix is six characters long: "text: Hello" stores "Hello", and "text: " alone
        // stores an empty field.
        text_ = line.substr(6);
        history_.push_back(text_);
    }
}

::testing::AssertionResult TargetWindow::waitUntilFocused() {
    return waitUntil(
        [this] {
            std::lock_guard lock(mutex_);
            return focused_;
        },
        kStartDeadline, "the target window to have the focus",
        [this] {
            ChildProcess* process = window_.process();
            return process ? "the window is " + std::string(process->exited() ? process->statusText() : "running")
                           : "no window";
        });
}

std::string TargetWindow::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

std::vector<std::string> TargetWindow::history() const {
    std::lock_guard lock(mutex_);
    return history_;
}

::testing::AssertionResult TargetWindow::waitForText(const std::string& expected, std::chrono::milliseconds deadline) {
    // `text()` and `history()` lock the mutex themselves, so these lambdas must not hold it: a
    // std::mutex cannot be locked twice by one thread.
    return waitUntil([&] { return text() == expected; }, deadline, "the field to hold \"" + expected + "\"",
                     [this] {
                         std::string seen = "\"" + text() + "\" after";
                         for (const auto& t : history()) seen += " \"" + t + "\"";
                         return seen;
                     });
}

}  // namespace apptest

#pragma once
// Another application's text field, the target of dictation: a Qt window
// (TalveroVoice/desktop/testhelper/FocusedFieldWindow.cpp) started on the
// desktop in a client of its own, empty, that takes the focus and reports
// every change of its text, which a reader thread keeps. Stopped with the
// object. Thread-safe.
#include "OutputLines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace apptest {

class Desktop;

class TargetWindow {
public:
    // `initialText`: false starts the field empty; true with "some words here", "words" selected.
    explicit TargetWindow(Desktop& desktop, bool initialText = false);
    TargetWindow(const TargetWindow&) = delete;
    TargetWindow& operator=(const TargetWindow&) = delete;

    // The field has the keyboard focus in the active window (it said so once).
    ::testing::AssertionResult waitUntilFocused();
    // The field's text now.
    std::string text() const;
    // Every text it has held, in order (the first change first).
    std::vector<std::string> history() const;
    // Waits until the field holds exactly `expected`.
    ::testing::AssertionResult waitForText(const std::string& expected,
                                           std::chrono::milliseconds deadline = std::chrono::seconds(90));

private:
    void take(const std::string& line);

    mutable std::mutex mutex_;
    bool focused_ = false;
    std::string text_;
    std::vector<std::string> history_;
    OutputLines window_;  // last: its reader stops before the text goes
};

}  // namespace apptest

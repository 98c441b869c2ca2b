#pragma once
// Another application's text field, the target of dictation: a Qt window
// (TalveroVoice/desktop/testhelper/FocusedFieldWindow.cpp) started on the
// desktop in a client of its own, empty, that takes the focus and reports
// every change of its text, which a reader thread keeps. Stopped with the
// object. Thread-safe.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

class Desktop;

class TargetWindow {
public:
    // `initialText`: false starts the field empty; true with "some words here", "words" selected.
    explicit TargetWindow(Desktop& desktop, bool initialText = false);
    ~TargetWindow();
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
    void read(const std::stop_token& stop);

    mutable std::mutex mutex_;
    bool focused_ = false;
    std::string text_;
    std::vector<std::string> history_;
    int output_ = -1;
    std::unique_ptr<ChildProcess> process_;
    std::jthread reader_;
};

}  // namespace apptest

#pragma once
// What the application shows, as assistive technologies see it, and a
// screen reader user's way to press its buttons: the desktop's accessibility
// bus (AT-SPI: at-spi-bus-launcher on the desktop's session bus, as a
// desktop session starts it), which the application's widgets are published
// on, read over D-Bus. Give the application environment(), then ask for the
// texts and buttons on screen (labels, buttons, titles: what is showing
// now) and press a button by its text, which clicks it as a pointer would.
//
//   apptest::AccessibleView view(desktop);
//   apptest::RunningApplication app(desktop, home, microphone, {.environment = view.environment()});
//   ASSERT_TRUE(view.waitForText(app.pid(), "Install"));
//   ASSERT_TRUE(view.press(app.pid(), "Install"));
//
// Main thread only.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace apptest {

// One showing element: its role as AT-SPI names it ("label", "push button",
// "dialog", ...) and its name (a label's or a button's text).
struct ShownItem {
    std::string role;
    std::string name;
    bool operator==(const ShownItem&) const = default;
};

// Where an element is on the screen, in pixels.
struct ShownBox {
    int x = 0, y = 0, width = 0, height = 0;
};

class Desktop;

class AccessibleView {
public:
    explicit AccessibleView(Desktop& desktop);
    ~AccessibleView();
    AccessibleView(const AccessibleView&) = delete;
    AccessibleView& operator=(const AccessibleView&) = delete;

    // The bus is up; problem() says what is not.
    bool ready() const;
    std::string problem() const { return problem_; }
    // The variables that make the application publish its widgets.
    Environment environment() const;

    // Everything of process `pid` that is showing, in the order of its widget tree.
    std::vector<ShownItem> shown(pid_t pid);
    // Whether a showing element of `pid` has exactly `name` (any role).
    bool shows(pid_t pid, const std::string& name);
    ::testing::AssertionResult waitForText(pid_t pid, const std::string& name,
                                           std::chrono::milliseconds deadline = std::chrono::seconds(90));
    // The first showing text of `pid` that starts with `prefix`; empty when none does.
    std::string textStartingWith(pid_t pid, const std::string& prefix);
    ::testing::AssertionResult waitForTextStartingWith(pid_t pid, const std::string& prefix,
                                                       std::chrono::milliseconds deadline = std::chrono::seconds(90));
    // Where the first showing element named `name` (any role) is; nothing when none shows.
    std::optional<ShownBox> box(pid_t pid, const std::string& name);
    // Every showing element of `pid` with where it is (elements that say no
    // place are left out); in its top-level window named `window` only, when given.
    std::vector<std::pair<ShownItem, ShownBox>> shownBoxes(pid_t pid, const std::optional<std::string>& window = {});
    // Replaces the text of the first showing editable text field named `name`
    // (its label's text, as a screen reader says it), as typing it would.
    ::testing::AssertionResult setText(pid_t pid, const std::string& name, const std::string& text);
    // Presses the first showing button whose text is `name` (its "Press" action).
    ::testing::AssertionResult press(pid_t pid, const std::string& name);
    // Tells the application that a screen reader listens to its changes
    // (objects, windows, focus), as one does once it runs: from then on the
    // application sends every change over the bus as it happens.
    ::testing::AssertionResult listenToEvents();
    // Reads what a screen reader reads of each showing element of `pid`,
    // depth first: role, name, description, states, place, parent, index in
    // the parent, relations, attributes, interfaces and a text's content;
    // `limit` elements at most. How many it read.
    int readAsScreenReader(pid_t pid, int limit = 100000);
    // The showing texts, one per line, for failure messages.
    std::string describe(pid_t pid);

private:
    struct Connection;
    std::unique_ptr<ChildProcess> launcher_;
    std::unique_ptr<Connection> connection_;
    std::string problem_;
};

}  // namespace apptest

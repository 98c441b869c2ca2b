#pragma once
// A panel's StatusNotifierItem host on the desktop's session bus, in a
// process of its own (TalveroVoice/app/tests/trayhost): it owns the watcher,
// and reads each registered item's tooltip and menu at once and at every
// change the item signals; a reader thread keeps its latest readings. A hung
// one answers one call and then never again. Stopped with the object.
// Thread-safe.
#include "OutputLines.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

class Desktop;

class TrayHost {
public:
    enum class Kind { answering, hung };
    struct MenuItem {
        std::string label;
        bool enabled = true;
    };
    struct ToolTip {
        std::string title;
        std::string text;
    };

    explicit TrayHost(Desktop& desktop, Kind kind = Kind::answering);
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // It owns the watcher on the bus.
    ::testing::AssertionResult waitUntilReady();
    // The latest readings of the item's tooltip and menu (none before the first).
    std::optional<ToolTip> toolTip() const;
    std::optional<std::vector<MenuItem>> menu() const;
    // The calls a hung host has left without an answer, by member ("Introspect", "Get", ...).
    std::vector<std::string> unanswered() const;
    // Its readings so far, for a failure's message.
    std::string describe() const;

private:
    void take(const std::string& line);

    mutable std::mutex mutex_;
    bool ready_ = false;
    std::optional<ToolTip> toolTip_;
    std::optional<std::vector<MenuItem>> menu_;
    std::vector<std::string> unanswered_;
    std::vector<std::string> lines_;
    OutputLines host_;  // last: its reader stops before the readings go
};

}  // namespace apptest

/*
 * Turns the tab-separated lines a tray host program prints into its latest tooltip, menu and
 * unanswered calls. The reader thread passes each line to `take`, which splits it before locking
 * and then updates the readings; the getters return copies made under the same mutex. Each line is
 * also kept as it came, for `describe`.
 */
#include "TrayHost.h"

#include "Desktop.h"
#include "Waiting.h"

#include <sstream>

namespace apptest {

namespace {

// std::getline yields no field after a final tab, so one is added: "tooltip\tTitle\t" gives three
// fields, the last empty. Without it a tooltip with an empty text would fail the size check in
// `take` and be dropped.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

}  // namespace

TrayHost::TrayHost(Desktop& desktop, Kind kind)
    : host_(TV_TRAY_HOST, "talvero_tray_host",
            kind == Kind::hung ? std::vector<std::string>{"hang"} : std::vector<std::string>{},
            desktop, [this](const std::string& line) { take(line); }) {}

void TrayHost::take(const std::string& line) {
    const auto fields = fieldsOf(line);
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    // An empty line splits into no fields, so `fields[0]` must not be read.
    if (fields.empty()) return;
    if (fields[0] == "ready") ready_ = true;
    if (fields[0] == "unanswered" && fields.size() > 1) unanswered_.push_back(fields[1]);
    if (fields[0] == "tooltip" && fields.size() > 2) toolTip_ = ToolTip{fields[1], fields[2]};
    if (fields[0] == "menu") {
        std::vector<MenuItem> items;
        // Label and flag alternate after the first field: "menu\tOpen\t1\tQuit\t0" gives Open
        // enabled and Quit disabled. A last label without its flag is left out.
        for (std::size_t i = 1; i + 1 < fields.size(); i += 2) items.push_back({fields[i], fields[i + 1] == "1"});
        menu_ = std::move(items);
    }
}

::testing::AssertionResult TrayHost::waitUntilReady() {
    return waitUntil(
        [this] {
            std::lock_guard lock(mutex_);
            return ready_;
        },
        kStartDeadline, "the tray host to own the watcher");
}

std::optional<TrayHost::ToolTip> TrayHost::toolTip() const {
    std::lock_guard lock(mutex_);
    return toolTip_;
}

std::optional<std::vector<TrayHost::MenuItem>> TrayHost::menu() const {
    std::lock_guard lock(mutex_);
    return menu_;
}

std::vector<std::string> TrayHost::unanswered() const {
    std::lock_guard lock(mutex_);
    return unanswered_;
}

std::string TrayHost::describe() const {
    std::lock_guard lock(mutex_);
    std::string out = "the tray host read:";
    // The last few readings say what it saw last.
    const std::size_t from = lines_.size() > 6 ? lines_.size() - 6 : 0;
    // With nine lines kept, `from` is 3 and the last six are shown.
    for (std::size_t i = from; i < lines_.size(); ++i) out += "\n  " + lines_[i];
    return out;
}

}  // namespace apptest

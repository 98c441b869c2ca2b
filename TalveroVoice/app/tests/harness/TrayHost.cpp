#include "TrayHost.h"

#include "Desktop.h"
#include "Waiting.h"

#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace apptest {

namespace {

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

}  // namespace

TrayHost::TrayHost(Desktop& desktop, Kind kind) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    output_ = fds[0];
    Environment environment = neutralEnvironment();
    for (const auto& [key, value] : desktop.environment()) environment[key] = value;
    process_ = std::make_unique<ChildProcess>(
        TV_TRAY_HOST, "talvero_tray_host",
        kind == Kind::hung ? std::vector<std::string>{"hang"} : std::vector<std::string>{}, environment,
        ChildProcess::Streams{fds[1], -1});
    ::close(fds[1]);
    reader_ = std::jthread([this](std::stop_token stop) { read(stop); });
}

TrayHost::~TrayHost() {
    process_.reset();  // stops it, which ends its output
    reader_ = {};
    if (output_ >= 0) ::close(output_);
}

void TrayHost::read(const std::stop_token& stop) {
    std::string pending;
    char buffer[4096];
    while (!stop.stop_requested()) {
        pollfd ready{output_, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            const auto fields = fieldsOf(line);
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
            if (fields.empty()) continue;
            if (fields[0] == "ready") ready_ = true;
            if (fields[0] == "unanswered" && fields.size() > 1) unanswered_.push_back(fields[1]);
            if (fields[0] == "tooltip" && fields.size() > 2) toolTip_ = ToolTip{fields[1], fields[2]};
            if (fields[0] == "menu") {
                std::vector<MenuItem> items;
                for (std::size_t i = 1; i + 1 < fields.size(); i += 2) items.push_back({fields[i], fields[i + 1] == "1"});
                menu_ = std::move(items);
            }
        }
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
    for (std::size_t i = from; i < lines_.size(); ++i) out += "\n  " + lines_[i];
    return out;
}

}  // namespace apptest

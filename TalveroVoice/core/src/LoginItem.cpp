/*
 * Turns starting at login on and off by writing or removing one desktop entry in the autostart
 * folder. The file itself is the only state: whether the item is enabled is read and parsed from
 * disk on each question, so changes made by other programs are seen. Switching compares the wish
 * with the file, writes or removes it only if they differ, and then reads it again for the answer.
 * Problems with the path, the folder or the file are raised as LoginItemError.
 */
#include "talvero/LoginItem.h"

#include "ombrisonic/download/StreamingDownload.h"
#include "ombrisonic/foundation/Folders.h"
#include "talvero/ApplicationIdentity.h"

#include "UnicodeText.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace talvero {
namespace {

// On Linux this link names the running binary. If it cannot be read the path is empty, which only
// registerItem refuses; checking and removing the entry still work.
std::filesystem::path runningExecutable() {
    std::error_code ec;
    auto path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : path;
}

// Newlines are not in the set because getline has already taken them; \r is, so files with CRLF
// line ends parse too.
std::string trimmedAscii(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Whether the text is a desktop entry that starts the application: its first
// group is [Desktop Entry], every other line is a comment, a group or key=value,
// and Hidden is not true.
bool isLiveDesktopEntry(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    bool inEntryGroup = false;
    bool sawEntryGroup = false;
    bool hidden = false;
    while (std::getline(lines, line)) {
        const std::string trimmed = trimmedAscii(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        if (trimmed.front() == '[') {
            if (trimmed.back() != ']') return false;
            if (!sawEntryGroup && trimmed != "[Desktop Entry]") return false;
            // Worked out again at each header, so a Hidden key in a later group, such as an
            // action's, is ignored.
            inEntryGroup = trimmed == "[Desktop Entry]";
            sawEntryGroup = true;
            continue;
        }
        const auto equals = trimmed.find('=');
        // One bad line rejects the whole entry: a key before the first group, a line without "=",
        // or "=x" with no key. "Name=" with an empty value passes.
        if (!sawEntryGroup || equals == std::string::npos || equals == 0) return false;
        if (inEntryGroup && trimmedAscii(trimmed.substr(0, equals)) == "Hidden") {
            // The last Hidden in the group wins, and only the exact lower-case "true" hides the
            // entry.
            hidden = trimmedAscii(trimmed.substr(equals + 1)) == "true";
        }
    }
    // An empty file, or one with nothing but comments, has no group and so does not count as
    // enabled.
    return sawEntryGroup && !hidden;
}

fs::path applicationAutostartFile() {
    // Turns a failure to find the folder into the error type that the rest of the class throws.
    try {
        return autostartDirectory() / (std::string(kApplicationID) + ".desktop");
    } catch (const std::runtime_error& error) {
        throw LoginItemError(std::string("Cannot find the autostart folder: ") + error.what());
    }
}

}  // namespace

fs::path autostartDirectory() { return ombrisonic::configDirectory() / "autostart"; }

AutostartEntry::AutostartEntry() : AutostartEntry(applicationAutostartFile(), runningExecutable()) {}

AutostartEntry::AutostartEntry(fs::path file, fs::path executable)
    : file_(std::move(file)), executable_(std::move(executable)) {}

bool AutostartEntry::isEnabled() const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    return isLiveDesktopEntry(text.str());
}

// The text is built before the disk is touched, so a path that is refused leaves an existing entry
// as it was.
void AutostartEntry::registerItem() {
    if (executable_.empty()) throw LoginItemError("Cannot register the login item: the program's own path is unknown");
    const std::string text = entryText(executable_);
    try {
        fs::create_directories(file_.parent_path());
        ombrisonic::DownloadUtils::writeFileAtomically(file_, text);
    } catch (const fs::filesystem_error& error) {
        throw LoginItemError("Cannot write the autostart entry " + file_.string() + ": " + error.code().message());
    }
}

void AutostartEntry::unregisterItem() {
    std::error_code ec;
    // A file that is already gone is not an error for fs::remove, so unregistering twice is
    // harmless.
    fs::remove(file_, ec);
    if (ec) throw LoginItemError("Cannot remove the autostart entry " + file_.string() + ": " + ec.message());
}

// Example: /opt/a$b becomes "/opt/a\\$b". A reader undoes the value escaping first, giving \$, and
// then the quoting, giving $. By the same two steps one backslash becomes four.
std::string AutostartEntry::quotedExecArgument(std::string_view argument) {
    // Inside double quotes, ", `, $ and \ take a backslash; then the value's own
    // escaping doubles every backslash. % starts a field code, so it is doubled.
    std::string quoted = "\"";
    for (const char c : argument) {
        switch (c) {
            case '"':
            case '`':
            case '$':
                quoted += "\\\\";
                quoted += c;
                break;
            case '\\': quoted += "\\\\\\\\"; break;
            case '%': quoted += "%%"; break;
            default: quoted += c;
        }
    }
    return quoted + "\"";
}

std::string AutostartEntry::entryText(const fs::path& executable) {
    const std::string path = executable.string();
    // A line break would end the Exec line and let the rest of the path be read as another line.
    // The round trip through Unicode refuses a path whose bytes do not come back unchanged.
    if (path.find_first_of("\n\r") != std::string::npos || detail::toUtf8(detail::toUnicode(path)) != path) {
        throw LoginItemError("Cannot register the login item: the program's path " + path +
                             " cannot stand in a desktop entry");
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           std::string(kApplicationName) +
           "\n"
           "Exec=" +
           quotedExecArgument(path) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Returns what the service reports afterwards, not what was asked for. An entry that is already
// enabled is not rewritten.
bool setLoginItemEnabled(bool enabled, LoginItemService& service) {
    const bool isEnabled = service.isEnabled();
    if (enabled && !isEnabled) service.registerItem();
    if (!enabled && isEnabled) service.unregisterItem();
    return service.isEnabled();
}

bool setLoginItemEnabled(bool enabled) {
    AutostartEntry entry;
    return setLoginItemEnabled(enabled, entry);
}

}  // namespace talvero

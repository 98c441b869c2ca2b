/*
 * Gathers facts about the host and formats them as one line for people to read. readHostFacts
 * parses small text files under a root folder and asks sysconf for the core counts; a fact that
 * cannot be read stays empty instead of raising an error. hostSummary then fills the gaps with
 * placeholder words and uses memoryCountText for the memory size.
 */
#include "HostFacts.h"

#include "ombrisonic/foundation/SystemInfo.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <fstream>
#include <map>

#include <unistd.h>

namespace fs = std::filesystem;

namespace ombrisonic::detail {
namespace {

std::string trimmedLine(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::string> firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    line = trimmedLine(line);
    if (line.empty()) return std::nullopt;
    return line;
}

// os-release values may be quoted and backslash-escaped like shell words.
std::string unquoted(std::string value) {
    // The outer quotes must match and are removed before escapes are resolved, so "a\"b" in double
    // quotes becomes a"b. A lone quote character is left as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    std::string plain;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Skips the backslash and keeps the character after it; a backslash at the very end has
        // nothing to escape and is kept.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        plain += value[i];
    }
    return plain;
}

std::map<std::string, std::string> osRelease(const fs::path& root) {
    std::map<std::string, std::string> fields;
    // The first file that opens is used alone; the two are not merged. If a key repeats within it,
    // the later line wins.
    for (const char* candidate : {"etc/os-release", "usr/lib/os-release"}) {
        std::ifstream in(root / candidate);
        if (!in) continue;
        std::string line;
        while (std::getline(in, line)) {
            const auto equals = line.find('=');
            if (line.empty() || line.front() == '#' || equals == std::string::npos) continue;
            fields[line.substr(0, equals)] = unquoted(trimmedLine(line.substr(equals + 1)));
        }
        break;
    }
    return fields;
}

std::string operatingSystem(const fs::path& root) {
    auto fields = osRelease(root);
    // operator[] adds an empty string for a missing key, so absent and empty fields take the same
    // fallback. NAME=Debian with VERSION_ID=12 and no PRETTY_NAME gives "Debian 12".
    if (!fields["PRETTY_NAME"].empty()) return fields["PRETTY_NAME"];
    std::string name = fields["NAME"].empty() ? "Linux" : fields["NAME"];
    if (!fields["VERSION_ID"].empty()) name += " " + fields["VERSION_ID"];
    return name;
}

std::optional<std::string> cpuModel(const fs::path& root) {
    std::ifstream in(root / "proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        // The key is trimmed because /proc/cpuinfo pads it with tabs before the colon. The first
        // non-empty model is returned, so later processors are not looked at.
        if (colon == std::string::npos || trimmedLine(line.substr(0, colon)) != "model name") continue;
        std::string model = trimmedLine(line.substr(colon + 1));
        if (!model.empty()) return model;
    }
    return std::nullopt;
}

}  // namespace

HostFacts readHostFacts(const fs::path& root) {
    HostFacts facts;
    facts.operatingSystem = operatingSystem(root);
    // The paths joined to root must stay relative: with a leading slash, operator/ would discard
    // root and read the real system file.
    facts.kernel = firstLine(root / "proc/sys/kernel/osrelease");
    facts.chip = cpuModel(root);
    if (!facts.chip) facts.chip = firstLine(root / "sys/devices/virtual/dmi/id/product_name");
    facts.activeCores = ::sysconf(_SC_NPROCESSORS_ONLN);
    facts.totalCores = ::sysconf(_SC_NPROCESSORS_CONF);
    facts.memoryBytes = kibibyteField(root / "proc/meminfo", "MemTotal");
    return facts;
}

std::string hostSummary(const HostFacts& facts) {
    std::string line = facts.operatingSystem;
    if (facts.kernel) line += " (Linux " + *facts.kernel + ")";
    line += fmt::format(", arch={}, chip={}, cores={}/{}, mem={}, translation=native", SystemInfo::architecture,
                        facts.chip.value_or("UnknownChip"), facts.activeCores, facts.totalCores,
                        facts.memoryBytes ? memoryCountText(*facts.memoryBytes) : "unknown");
    return line;
}

std::string memoryCountText(std::uint64_t bytes) {
    if (bytes < 1024) return fmt::format("{} bytes", bytes);
    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr std::array<Unit, 5> kUnits{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}}};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Stops at the last unit, so larger sizes keep counting in PB instead of running past the
    // table.
    while (value >= 1024.0 && unit + 1 < kUnits.size()) {
        value /= 1024.0;
        ++unit;
    }
    std::string number = fmt::format("{:.{}f}", value, kUnits[unit].decimals);
    // Without this check, stripping zeros would turn "10" KB into "1". With decimals, 16642998272
    // bytes give "15.50", then "15.5", while "16.00" becomes "16." and loses its point on the next
    // line.
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.') number.pop_back();
    }
    return number + " " + kUnits[unit].name;
}

std::optional<std::uint64_t> kibibyteField(const fs::path& file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Including the colon keeps a longer field name that starts with the same letters from
        // matching.
        if (!line.starts_with(name + ":")) continue;
        const std::string value = trimmedLine(line.substr(name.size() + 1));
        std::uint64_t kibibytes = 0;
        // from_chars stops at the first non-digit, so "16384 kB" parses as 16384 and returns
        // 16777216 bytes. A matching line without a number, or with one too large for 64 bits,
        // gives nullopt.
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), kibibytes);
        if (error != std::errc() || end == value.data()) return std::nullopt;
        return kibibytes * 1024;
    }
    return std::nullopt;
}

}  // namespace ombrisonic::detail

#pragma once
// Reading the host's facts from the files Linux publishes them in, under a
// root folder so tests can supply their own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ombrisonic::detail {

struct HostFacts {
    std::string operatingSystem;        // "Debian GNU/Linux 12 (bookworm)"; "Linux" when unknown
    std::optional<std::string> kernel;  // "6.1.0-18-amd64"
    std::optional<std::string> chip;    // CPU model name, else the machine's product name
    long activeCores = 0;
    long totalCores = 0;
    std::optional<std::uint64_t> memoryBytes;
};

// etc/os-release (or usr/lib/os-release), proc/sys/kernel/osrelease,
// proc/cpuinfo, sys/devices/virtual/dmi/id/product_name and proc/meminfo under root.
// The core counts come from the running system.
HostFacts readHostFacts(const std::filesystem::path& root);

std::string hostSummary(const HostFacts& facts);

// A memory size in binary units ("16 GB", "15.5 GB", "512 MB", "1 KB", "12 bytes"):
// no decimals below MB, one for MB, two from GB on, trailing zeros dropped.
std::string memoryCountText(std::uint64_t bytes);

// A "Name:   <number> kB" line of a /proc status-style file, in bytes.
std::optional<std::uint64_t> kibibyteField(const std::filesystem::path& file, const std::string& name);

}  // namespace ombrisonic::detail

#include "OpenFileRoom.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace sembrel {
namespace {

// Descriptors this process has open now; 0 where the system does not say.
std::size_t openDescriptors() {
    std::error_code error;
    std::filesystem::directory_iterator entry("/proc/self/fd", error);
    if (error) return 0;
    std::size_t count = 0;
    for (const std::filesystem::directory_iterator end; entry != end; entry.increment(error)) {
        if (error) return 0;
        ++count;
    }
    return count > 0 ? count - 1 : 0;  // less the one the listing itself holds
}

}  // namespace

std::size_t openFileRoom(std::size_t wanted, std::size_t forTheProgram, std::size_t inFlight) {
    constexpr std::size_t least = 8;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::min(wanted, least);
    const std::size_t held = openDescriptors();
    const rlim_t needed = static_cast<rlim_t>(wanted + forTheProgram + inFlight + held);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(limit.rlim_max, needed);
        if (raised.rlim_cur > limit.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return wanted;
    const auto cur = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t kept = std::min(forTheProgram, cur / 8) + inFlight;
    const auto room = cur > kept + held ? cur - kept - held : 0;
    return std::min(wanted, std::max(room, least));
}

std::size_t openFileRoomLeft(std::size_t forTheProgram, std::size_t inFlight) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    const std::size_t held = openDescriptors();
    if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX / 2;
    const auto cur = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t kept = std::min(forTheProgram, cur / 8) + inFlight;
    return cur > kept + held ? cur - kept - held : 0;
}

}  // namespace sembrel

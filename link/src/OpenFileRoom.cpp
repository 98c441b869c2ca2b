#include "OpenFileRoom.h"

#include <sys/resource.h>

#include <algorithm>

namespace sembrel {

std::size_t openFileRoom(std::size_t wanted, std::size_t kept) {
    constexpr std::size_t least = 8;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::min(wanted, least);
    const rlim_t needed = static_cast<rlim_t>(wanted + kept);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(limit.rlim_max, needed);
        if (raised.rlim_cur > limit.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return wanted;
    const auto room = limit.rlim_cur > kept ? static_cast<std::size_t>(limit.rlim_cur) - kept : 0;
    return std::min(wanted, std::max(room, least));
}

}  // namespace sembrel

#include "ProcessTime.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace apptest {

std::optional<double> processorSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    // The command name, in parentheses, may hold spaces: the fields count from its end.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // State is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i < 14 && fields >> field; ++i) {
    }
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system)) return std::nullopt;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

::testing::AssertionResult waitForProcessorToSettle(pid_t pid, std::chrono::milliseconds window, double most,
                                                    std::chrono::milliseconds deadline,
                                                    const std::function<std::string()>& seen) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    double last = -1;
    do {
        const auto before = processorSeconds(pid);
        if (!before) return ::testing::AssertionFailure() << "process " << pid << " has gone";
        // The window is what is measured: a read of the time over it, not a guess at an event.
        std::this_thread::sleep_for(window);
        const auto after = processorSeconds(pid);
        if (!after) return ::testing::AssertionFailure() << "process " << pid << " has gone";
        last = *after - *before;
        if (last < most) return ::testing::AssertionSuccess();
    } while (std::chrono::steady_clock::now() < end);
    return ::testing::AssertionFailure() << "process " << pid << " still used " << last << " s of processor time in "
                                         << window.count() << " ms after " << deadline.count() << " ms"
                                         << (seen ? "\n" + seen() : std::string());
}

}  // namespace apptest

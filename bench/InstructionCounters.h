#pragma once
// Instructions and cycles retired by the calling thread and every thread it
// starts after open() (perf_event_open with inherit): a started thread's
// counts are added when it ends, so read() after the threads are joined. The
// processor's counters are often missing in a virtual machine (and perf needs
// perf_event_paranoid <= 2); then available() is false and read() gives
// nothing. Not thread-safe: one thread opens and reads.

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

namespace benchsets {

class InstructionCounters {
public:
    struct Reading {
        std::uint64_t instructions = 0;
        std::uint64_t cycles = 0;
    };

    InstructionCounters() : instructions_(open(PERF_COUNT_HW_INSTRUCTIONS)), cycles_(open(PERF_COUNT_HW_CPU_CYCLES)) {}
    ~InstructionCounters() {
        if (instructions_ >= 0) ::close(instructions_);
        if (cycles_ >= 0) ::close(cycles_);
    }
    InstructionCounters(const InstructionCounters&) = delete;
    InstructionCounters& operator=(const InstructionCounters&) = delete;

    bool available() const noexcept { return instructions_ >= 0 && cycles_ >= 0; }

    // Totals since construction; take differences around the work measured.
    std::optional<Reading> read() const {
        if (!available()) return std::nullopt;
        Reading reading;
        if (::read(instructions_, &reading.instructions, sizeof reading.instructions) != sizeof reading.instructions ||
            ::read(cycles_, &reading.cycles, sizeof reading.cycles) != sizeof reading.cycles) {
            return std::nullopt;
        }
        return reading;
    }

private:
    static int open(std::uint64_t counter) {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = counter;
        attr.inherit = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        return static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    }

    int instructions_;
    int cycles_;
};

}  // namespace benchsets

#pragma once
// Keeps a flood of one record from flooding the log: within an interval the
// first `burst` records of a text are written and the rest are counted; once
// the interval is over, one line gives the count ("<text> (repeated N more
// times)"). A text that was held back stays held while it keeps coming, so a
// steady flood costs one line per interval, whatever other texts flood with
// it. A count is written with the first record of any text that arrives
// after its interval, or by flush() (at exit). Thread-safe.

#include "platform/log/SystemLog.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::log {

class RepeatedRecords {
public:
    using Clock = std::chrono::steady_clock;

    struct Record {
        Priority priority = Priority::notice;
        std::string text;          // the journal's; repeats are told apart by it
        std::string terminalLine;  // the terminal's
        int terminalFd = -1;       // -1: the journal only
        bool operator==(const Record&) const = default;
    };

    explicit RepeatedRecords(Clock::duration interval = std::chrono::seconds(10), int burst = 5,
                             std::size_t texts = 64);

    // The records to write now for `record` arriving at `now`, in order:
    // counts that have come due, then `record` unless it is held back.
    // More than `texts` different texts in one interval are written as they
    // come, unsummarised.
    std::vector<Record> admit(Record record, Clock::time_point now);

    // The counts held back so far, due or not, as their lines; a text that
    // keeps coming after this is counted from `now` on.
    std::vector<Record> flush(Clock::time_point now);

    // Forgets every text seen, counts held back included: what comes next is
    // written as if nothing came before.
    void forget();

private:
    struct Seen {
        Record first;  // priority, terminal and texts of its summary
        Clock::time_point since;
        int written = 0;
        long long held = 0;
    };

    static Record summary(const Seen& seen, long long count);

    const Clock::duration interval_;
    const int burst_;
    const std::size_t texts_;
    std::mutex mutex_;
    std::map<std::string, Seen, std::less<>> seen_;
};

}  // namespace platform::log

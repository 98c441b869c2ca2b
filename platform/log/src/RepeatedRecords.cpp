#include "platform/log/RepeatedRecords.h"

#include <utility>

namespace platform::log {

RepeatedRecords::RepeatedRecords(Clock::duration interval, int burst, std::size_t texts)
    : interval_(interval), burst_(burst), texts_(texts) {}

RepeatedRecords::Record RepeatedRecords::summary(const Seen& seen, long long count) {
    const std::string tail = " (repeated " + std::to_string(count) + " more times)";
    // The count goes on the record's own line, before any line feed it ends with.
    const auto counted = [&tail](std::string line) {
        while (!line.empty() && line.back() == '\n') line.pop_back();
        return line + tail;
    };
    Record line = seen.first;
    line.text = counted(std::move(line.text));
    line.terminalLine = counted(std::move(line.terminalLine));
    return line;
}

void RepeatedRecords::forget() {
    std::lock_guard lock(mutex_);
    seen_.clear();
}

std::vector<RepeatedRecords::Record> RepeatedRecords::flush(Clock::time_point now) {
    std::vector<Record> out;
    std::lock_guard lock(mutex_);
    for (auto& [text, seen] : seen_) {
        if (seen.held == 0) continue;
        out.push_back(summary(seen, seen.held));
        seen.held = 0;
        seen.written = burst_;
        seen.since = now;
    }
    return out;
}

std::vector<RepeatedRecords::Record> RepeatedRecords::admit(Record record, Clock::time_point now) {
    std::vector<Record> out;
    std::lock_guard lock(mutex_);
    // Other texts whose interval is over: their counts now. One still
    // flooding stays held from here on, as if it had come itself; one that
    // held nothing back is forgotten.
    for (auto it = seen_.begin(); it != seen_.end();) {
        Seen& other = it->second;
        if (now - other.since < interval_ || it->first == record.text) {
            ++it;
            continue;
        }
        if (other.held == 0) {
            it = seen_.erase(it);
            continue;
        }
        out.push_back(summary(other, other.held));
        other.held = 0;
        other.written = burst_;
        other.since = now;
        ++it;
    }
    const auto found = seen_.find(record.text);
    if (found == seen_.end()) {
        if (seen_.size() < texts_) seen_.emplace(record.text, Seen{record, now, 1, 0});
        out.push_back(std::move(record));
        return out;
    }
    Seen& seen = found->second;
    if (now - seen.since >= interval_) {
        if (seen.held > 0) {
            // Still coming: one line for the interval and this record, and the
            // next interval is counted from here without a new burst.
            out.push_back(summary(seen, seen.held + 1));
            seen.written = burst_;
        } else {
            seen.written = 1;
            out.push_back(std::move(record));
        }
        seen.since = now;
        seen.held = 0;
        return out;
    }
    if (seen.written < burst_) {
        ++seen.written;
        out.push_back(std::move(record));
    } else {
        ++seen.held;
    }
    return out;
}

}  // namespace platform::log

#pragma once
// Dates as text through ICU skeletons ("yMMMd", "EEEE", "jm"): the locale
// picks the order and punctuation. Not thread-safe; one per page.

#include "talvero/pages/DateEnvironment.h"

#include <memory>
#include <string>

namespace talvero::pages {

class DateFormatter {
public:
    // Throws std::invalid_argument for a locale, zone or skeleton ICU cannot use.
    DateFormatter(const DateEnvironment& environment, const std::string& skeleton);
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    // UTF-8 text of `time` in the environment's zone.
    std::string format(TimePoint time) const;
    // The pattern the skeleton became for the locale ("MMM d, y").
    std::string pattern() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvero::pages

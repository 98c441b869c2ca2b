/*
 * Formats times by a skeleton, which names the wanted date fields; ICU turns it into a pattern
 * with the locale's own order and punctuation. The constructor does this once and keeps the
 * resulting format for the later calls. Locale and zone are fixed at that point, so a change of
 * either needs a new formatter.
 */
#include "talvero/pages/DateFormatter.h"

#include "IcuDates.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

namespace talvero::pages {

struct DateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(const DateEnvironment& environment, const std::string& skeleton)
    : impl_(std::make_unique<Impl>()) {
    const icu::Locale locale = icudates::makeLocale(environment.locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Checked before the generator is used, since a failed creation leaves no object to call.
    icudates::checkStatus(status, "Could not make a date pattern generator");
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    icudates::checkStatus(status, "Could not make a date pattern for \"" + skeleton + "\"");
    // An empty pattern would turn each time into empty text, so it is refused here.
    if (pattern.isEmpty()) throw std::invalid_argument("Could not make a date pattern for \"" + skeleton + "\"");
    impl_->format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    icudates::checkStatus(status, "Could not make a date format for \"" + skeleton + "\"");
    // The format takes ownership of the zone. Without this call it would use the process's default
    // zone.
    impl_->format->adoptTimeZone(icudates::makeZone(environment.timeZone).release());
}

DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

std::string DateFormatter::format(TimePoint time) const {
    icu::UnicodeString text;
    impl_->format->format(icudates::toUDate(time), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string DateFormatter::pattern() const {
    icu::UnicodeString pattern;
    impl_->format->toPattern(pattern);
    std::string utf8;
    pattern.toUTF8String(utf8);
    return utf8;
}

}  // namespace talvero::pages

/*
 * One constant table ties each section to its raw value, title and symbol, and the functions here
 * answer from it through the shared row helpers, so a section's texts are changed in one place.
 */
#include "talvero/AppSection.h"

#include "RawValues.h"

namespace talvero {
namespace {

// Raw value and title may differ: noteTaker is shown as "Notes". The size is written out, so a new
// section needs a row and a higher count; a count above the rows given would leave
// value-initialized rows at the end.
constexpr std::array<detail::EnumRow<AppSection>, 11> kAppSectionRows{{
    {AppSection::home, "home", "Home", "house"},
    {AppSection::transcribe, "transcribe", "Transcribe", "waveform"},
    {AppSection::noteTaker, "noteTaker", "Notes", "note.text"},
    {AppSection::calendar, "calendar", "Calendar", "calendar"},
    {AppSection::history, "history", "History", "clock.arrow.circlepath"},
    {AppSection::insights, "insights", "Insights", "chart.bar.xaxis"},
    {AppSection::vocabulary, "vocabulary", "Vocabulary", "character.book.closed"},
    {AppSection::style, "style", "Style", "paintbrush"},
    {AppSection::models, "models", "Models", "cpu"},
    {AppSection::settings, "settings", "Settings", "gearshape"},
    {AppSection::about, "about", "About", "info.circle"},
}};

}  // namespace

// Built on the first call and kept, so the returned reference stays valid.
const std::array<AppSection, 11>& allAppSections() {
    static const auto cases = detail::casesOf(kAppSectionRows);
    return cases;
}

std::string_view rawValue(AppSection section) { return detail::rowOf(kAppSectionRows, section).raw; }

std::optional<AppSection> appSectionFromRawValue(std::string_view raw) {
    return detail::caseOfRaw(kAppSectionRows, raw);
}

std::string_view title(AppSection section) { return detail::rowOf(kAppSectionRows, section).title; }

std::string_view symbolName(AppSection section) { return detail::rowOf(kAppSectionRows, section).symbol; }

}  // namespace talvero

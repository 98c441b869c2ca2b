/*
 * Tells from a dictation's log line whether its text was typed or copied, and checks by code point
 * that a field holds no more than a start of that text plus repeats of its last character.
 */
#include "TypedOrCopied.h"

#include "Waiting.h"

#include <QString>

#include <cstdio>
#include <optional>

namespace apptest {

::testing::AssertionResult typedOrCopiedForARepeat(const std::string& delivery, const std::string& text,
                                                   talvero::desktop::WaylandSeat& clipboard, bool& copied) {
    // Set before the checks below, so it is true on the failure paths too.
    copied = delivery.find(kTypedIntoTheField) == std::string::npos;
    if (!copied) return ::testing::AssertionSuccess();
    if (delivery.find(kCopiedForARepeat) == std::string::npos) {
        return ::testing::AssertionFailure() << "neither typed nor copied for a repeat: " << delivery;
    }
    const std::size_t reason = delivery.find("; ");
    std::printf("  %s: %s\n", text.c_str(), delivery.substr(reason == std::string::npos ? 0 : reason + 2).c_str());
    return waitUntil([&] { return clipboard.readText() == std::optional<std::string>(text); }, kStepDeadline,
                     "the text on the clipboard", [&] { return clipboard.readText().value_or("(nothing)"); });
}

bool holdsAStartOfIt(const std::string& field, const std::string& before, const std::string& said,
                     const std::string& after) {
    // Prefix and suffix may overlap: with before "ab" and after "b", the field "ab" passes both
    // tests, but 2 < 3 rejects it before the subtraction below can wrap.
    if (!field.starts_with(before) || !field.ends_with(after) || field.size() < before.size() + after.size()) {
        return false;
    }
    const std::u32string between =
        QString::fromStdString(field.substr(before.size(), field.size() - before.size() - after.size()))
            .toStdU32String();
    const std::u32string text = QString::fromStdString(said).toStdU32String();
    std::size_t arrived = 0;
    while (arrived < between.size() && arrived < text.size() && between[arrived] == text[arrived]) ++arrived;
    const std::u32string repeated = between.substr(arrived);
    // For said "hello", "helll" matches 4 characters and leaves "l", equal to text[3], so it
    // passes; "helxx" fails. With nothing matched, arrived > 0 prevents indexing before the text.
    return repeated.empty() || (arrived > 0 && repeated.find_first_not_of(text[arrived - 1]) == std::u32string::npos);
}

}  // namespace apptest

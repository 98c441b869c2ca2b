/*
 * Turns digits into English words by way of the say-as interpreter, then adjusts the result:
 * hyphens become spaces and a decade's last word becomes plural. The functions that return an
 * optional give none rather than words that still hold numeric characters.
 */
#include "SpokenEnglishForms.h"

#include "FrontendText.h"
#include "ombrisonic/tts/frontend/SayAsInterpreter.h"

#include <vector>

namespace ombrisonic::detail {
namespace {

// "ninety" -> "nineties", "thousand" -> "thousands".
std::string pluralizeLastWord(const std::string& phrase) {
    auto words = spaceSeparatedWords(phrase);
    if (words.empty()) return phrase;
    auto& last = words.back();
    // Only the last word bends: "nineteen ninety" becomes "nineteen nineties".
    if (last.back() == 'y') {
        last.pop_back();
        last += "ies";
    } else {
        last += 's';
    }
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace

std::string sayAs(std::string_view text, std::string_view kind) {
    auto words = SayAsInterpreter::interpret(text, kind);
    for (auto& c : words) {
        if (c == '-') c = ' ';
    }
    return words;
}

std::optional<std::string> spokenUnlessNumeric(std::string words) {
    if (containsNumeric(words)) return std::nullopt;
    return words;
}

std::optional<std::string> decadeWords(std::string_view digits) {
    // Checked before parsing, so "1995" and an empty string leave at once.
    if (digits.empty() || digits.back() != '0') return std::nullopt;
    const auto value = parseStrictInt64(digits);
    if (!value || *value == 0) return std::nullopt;
    // Four digits are read as a year, so "1990" is "nineteen ninety"; "80" is read as a cardinal,
    // "eighty".
    const auto words = sayAs(digits, digits.size() == 4 ? "year" : "cardinal");
    if (words.empty() || containsNumeric(words)) return std::nullopt;
    return pluralizeLastWord(words);
}

std::optional<std::string> clockWords(std::string_view hoursAndMinutes) {
    return spokenUnlessNumeric(sayAs(hoursAndMinutes, "time"));
}

}  // namespace ombrisonic::detail

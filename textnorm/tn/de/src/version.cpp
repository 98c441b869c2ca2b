#include "textnorm/tn/de/version.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/integer_text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace textnorm::tn::de::version {

namespace {

constexpr std::array<std::string_view, 7> kVersionWords{
    "version", "release", "update", "build", "firmware", "patch", "versionsnummer",
};

constexpr std::string_view kPoint = "Punkt";

// Its first letter in either case.
bool is_version_word(std::string_view word) {
    if (word.empty()) return false;
    const char first = word.front() >= 'A' && word.front() <= 'Z' ? static_cast<char>(word.front() - 'A' + 'a') : word.front();
    return std::any_of(kVersionWords.begin(), kVersionWords.end(), [&](std::string_view listed) {
        return listed.size() == word.size() && listed.front() == first && listed.substr(1) == word.substr(1);
    });
}

}  // namespace

const std::span<const std::string_view> VERSION_WORDS{kVersionWords};

std::optional<std::string> read_number(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
    std::string out;
    for (const std::string_view part : parts) {
        if (part.empty() || part.size() > 4 || !all_ascii_digits(part)) return std::nullopt;
        if (!out.empty()) out += " " + std::string(kPoint) + " ";
        out += part.size() > 1 && part.front() == '0' ? spell_digits(part) : number_to_words(*parse_u32(part));
    }
    return out;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view t = text::trim(span);
    if (t.size() > 2 && (t.front() == 'v' || t.front() == 'V') && t[1] >= '0' && t[1] <= '9') {
        auto number = read_number(t.substr(1));
        if (!number) return std::nullopt;
        return "Version " + *number;
    }
    const std::size_t gap = t.find(' ');
    if (gap == std::string_view::npos || !is_version_word(t.substr(0, gap))) return std::nullopt;
    // "Version v1.2.3": the word says what the "v" would.
    std::string_view rest = text::trim(t.substr(gap + 1));
    if (rest.size() > 1 && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
    auto number = read_number(rest);
    if (!number) return std::nullopt;
    return std::string(t.substr(0, gap)) + " " + *number;
}

std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    // "v4.2.1" is one word; a version word and the number after it two.
    const std::string_view first = tokens.text(start);
    if ((first.front() == 'v' || first.front() == 'V') && first.size() > 1 && first[1] >= '0' && first[1] <= '9') {
        return one_word(tokens, start, last);
    }
    // Every version word opens with one of these letters and has 5 to 14 bytes.
    const char c = static_cast<char>(first.front() | 0x20);
    if (first.size() < 5 || first.size() > 14 || (c != 'v' && c != 'r' && c != 'u' && c != 'b' && c != 'f' && c != 'p')) {
        return start;
    }
    return is_version_word(first) ? tokens.after_words(start, 2, last) : start;
}

}  // namespace textnorm::tn::de::version

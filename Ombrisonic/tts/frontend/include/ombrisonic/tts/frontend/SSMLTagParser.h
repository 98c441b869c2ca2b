#pragma once
// Finds the three SSML elements the front end understands (phoneme, sub,
// say-as), written without nested markup. Pattern-based: everything else in
// the text is left alone. Stateless; thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ombrisonic {

struct SSMLParsedTag {
    struct Phoneme {
        std::string alphabet;  // "ipa" when absent
        std::string ph;
        std::string content;
        bool operator==(const Phoneme&) const = default;
    };
    struct Sub {
        std::string alias;
        std::string content;
        bool operator==(const Sub&) const = default;
    };
    struct SayAs {
        std::string interpretAs;
        std::optional<std::string> format;
        std::string content;
        bool operator==(const SayAs&) const = default;
    };
    using TagType = std::variant<Phoneme, Sub, SayAs>;

    TagType type;
    // The whole element, "<" to the closing ">", in characters (grapheme clusters).
    std::size_t start = 0;
    std::size_t end = 0;
    // The same range in UTF-16 code units.
    std::int32_t utf16Start = 0;
    std::int32_t utf16End = 0;
};

namespace SSMLTagParser {

// Every recognized element, the last in the text first. Attribute values and
// content are taken as written (no entity decoding, no trimming).
std::vector<SSMLParsedTag> parse(std::string_view text);

// From an element's attribute text and content; none without the required attribute.
std::optional<SSMLParsedTag::TagType> parsePhoneme(std::string_view attributes, std::string_view content);
std::optional<SSMLParsedTag::TagType> parseSub(std::string_view attributes, std::string_view content);
std::optional<SSMLParsedTag::TagType> parseSayAs(std::string_view attributes, std::string_view content);

}  // namespace SSMLTagParser
}  // namespace ombrisonic

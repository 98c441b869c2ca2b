/*
 * Turns runs of digits into words for Hindi, French and Spanish, built from pieces looked up in a
 * string table. sayDigitRun decides whether a run is one number or a list of digits, and the
 * splitter of the language breaks the value into pieces, calling itself for the multipliers of
 * large scales. Table keys are either decimal numbers such as "300" or words such as "thousand".
 * Spanish pieces then pass through spanishLenition from left to right, since each one depends on
 * the sound before it.
 */
#include "ombrisonic/g2p/StressMarks.h"
#include "ombrisonic/tts/morvane/MorvaneG2P.h"

#include "MorvaneScalars.h"

#include <array>

namespace ombrisonic {

namespace {

using Pieces = std::vector<std::string>;

// A key the table lacks gives an empty piece, not an error. The piece keeps its place in the list,
// so joinPieces still writes the spaces around it.
std::string numberPiece(const MorvaneStringTable& table, const std::string& key) {
    const auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}

std::string numberPiece(const MorvaneStringTable& table, std::uint64_t n) { return numberPiece(table, std::to_string(n)); }

void appendPieces(Pieces& to, const Pieces& from) { to.insert(to.end(), from.begin(), from.end()); }

std::string joinPieces(const Pieces& pieces) {
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) text += ' ';
        text += pieces[i];
    }
    return text;
}

// The last scalar of a piece as a string.
std::string lastScalarOf(const std::string& piece) {
    const auto scalars = morvane_detail::scalarsOf(piece);
    return scalars.empty() ? std::string() : morvane_detail::utf8Of(scalars.back());
}

Pieces numberPiecesFor(std::uint64_t n, MorvaneLanguage language, const MorvaneStringTable& table) {
    switch (language) {
        case MorvaneLanguage::hindi: return MorvaneNumberWords::hindi(n, table);
        case MorvaneLanguage::french: return MorvaneNumberWords::french(n, table, true);
        case MorvaneLanguage::spanish: return MorvaneNumberWords::spanish(n, table);
        // Without pieces for the language, sayDigitRun ends up with an empty string.
        default: return {};
    }
}

// Spanish pieces softened in order; an empty piece hands on `restart`.
void softenPieces(Pieces& pieces, const std::string& first, const std::string& restart) {
    std::string sound = first;
    for (auto& piece : pieces) {
        // The sound handed on comes from the piece after softening, so the order of the loop
        // matters.
        piece = MorvaneNumberWords::spanishLenition(piece, sound);
        sound = piece.empty() ? restart : lastScalarOf(piece);
    }
}

}  // namespace

std::string MorvaneNumberWords::sayDigitRun(std::u32string_view digits, MorvaneLanguage language,
                                            const MorvaneStringTable& table, const std::string& soundBefore,
                                            bool beforeMasculineNoun) {
    if (MorvaneLanguages::isEnglish(language)) return {};
    const bool spanishRun = language == MorvaneLanguage::spanish;
    // Up to nine digits are read as one value, at most 999,999,999, and leading zeros vanish:
    // "007" is 7. Longer runs are read digit by digit and keep their zeros.
    if (digits.size() <= 9) {
        std::uint64_t value = 0;
        for (const char32_t c : digits) value = value * 10 + static_cast<std::uint64_t>(morvane_detail::digitValue(c));
        auto pieces = spanishRun && beforeMasculineNoun ? MorvaneNumberWords::spanishMultiplier(value, table)
                                                        : numberPiecesFor(value, language, table);
        if (spanishRun) softenPieces(pieces, soundBefore, soundBefore);
        return joinPieces(pieces);
    }
    Pieces texts;
    for (const char32_t c : digits) {
        auto pieces = numberPiecesFor(static_cast<std::uint64_t>(morvane_detail::digitValue(c)), language, table);
        // Every digit starts after "#", which blocks softening, so the digits of a long run keep
        // their plain consonants.
        if (spanishRun) softenPieces(pieces, "#", "#");
        texts.push_back(joinPieces(pieces));
    }
    return joinPieces(texts);
}

// Splits by crore, lakh and thousand, then hundreds and the rest. 12,345,678 becomes 1 crore, 23
// lakh, 45 thousand, 600 and 78. Values up to 99 are single table entries, which also ends the
// recursion.
std::vector<std::string> MorvaneNumberWords::hindi(std::uint64_t n, const MorvaneStringTable& table) {
    if (n <= 99) return {numberPiece(table, n)};
    Pieces pieces;
    static constexpr std::array<std::pair<std::uint64_t, const char*>, 3> scales{
        {{10'000'000, "crore"}, {100'000, "lakh"}, {1'000, "thousand"}}};
    for (const auto& [value, word] : scales) {
        if (n >= value) {
            appendPieces(pieces, hindi(n / value, table));
            pieces.push_back(numberPiece(table, word));
            n %= value;
        }
    }
    if (n > 99) {
        pieces.push_back(numberPiece(table, n - n % 100));
        n %= 100;
    }
    if (n >= 1) pieces.push_back(numberPiece(table, n));
    return pieces;
}

// topLevel is false for multipliers, so stress is stripped once, by the outermost call, over the
// complete list.
std::vector<std::string> MorvaneNumberWords::french(std::uint64_t n, const MorvaneStringTable& table, bool topLevel) {
    Pieces pieces;
    struct Scale {
        std::uint64_t value;
        const char* singular;
        const char* plural;
    };
    static constexpr std::array<Scale, 2> scales{
        {{1'000'000'000, "milliard", "milliards"}, {1'000'000, "million", "millions"}}};
    for (const auto& scale : scales) {
        if (n >= scale.value) {
            const std::uint64_t q = n / scale.value;
            if (q == 1) {
                pieces.emplace_back("\u0153\u0303");
                pieces.push_back(numberPiece(table, scale.singular));
            } else {
                appendPieces(pieces, french(q, table, false));
                pieces.push_back(numberPiece(table, scale.plural));
            }
            n %= scale.value;
        }
    }
    if (n > 999) {
        // From 1,000 to 1,999 no multiplier is said, only the word for thousand.
        if (n >= 2000) appendPieces(pieces, french(n / 1000, table, false));
        pieces.push_back(numberPiece(table, "thousand"));
        n %= 1000;
    }
    if (n >= 100) {
        pieces.push_back(numberPiece(table, n - n % 100));
        n %= 100;
    }
    // Zero is spoken only when it is the whole number: 0 gives its own piece, while 1,000 ends
    // after "thousand".
    if (n > 0 || pieces.empty()) pieces.push_back(numberPiece(table, n));
    // Only the last piece keeps its stress. In 2,345 the pieces are 2, thousand, 300 and 45, and
    // just 45 stays stressed.
    if (topLevel && pieces.size() >= 2) {
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) pieces[i] = stripStressMarks(pieces[i]);
    }
    return pieces;
}

std::vector<std::string> MorvaneNumberWords::spanish(std::uint64_t n, const MorvaneStringTable& table) {
    Pieces pieces;
    if (n >= 1'000'000) {
        if (n >= 2'000'000) {
            appendPieces(pieces, spanish(n / 1'000'000, table));
            pieces.push_back(numberPiece(table, "millones"));
        } else {
            pieces.push_back(numberPiece(table, "mill\u00F3n"));
        }
        n %= 1'000'000;
    }
    if (n >= 1000) {
        // The multiplier form is used because the count stands before another word, where a final
        // "o" is dropped.
        if (n >= 2000) appendPieces(pieces, spanishMultiplier(n / 1000, table));
        pieces.push_back(numberPiece(table, "thousand"));
        n %= 1000;
    }
    if (n >= 100) {
        const std::uint64_t d = n % 100;
        // The hundred has two entries: 100 alone uses "100", while 150 uses "100+" followed by 50.
        // Other hundreds use their round value, so 250 gives "200" and 50.
        pieces.push_back(n / 100 == 1 && d != 0 ? numberPiece(table, "100+") : numberPiece(table, n - d));
        n = d;
    }
    if (n == 0 && !pieces.empty()) return pieces;
    pieces.push_back(numberPiece(table, n));
    return pieces;
}

// Shortens numbers ending in one, such as 1, 21 or 101 but not 11, by removing the final "o" of
// the last piece. The test for 'o' leaves a missing or differently spelled entry untouched.
std::vector<std::string> MorvaneNumberWords::spanishMultiplier(std::uint64_t n, const MorvaneStringTable& table) {
    auto pieces = spanish(n, table);
    if (n % 10 == 1 && n % 100 != 11 && !pieces.empty() && !pieces.back().empty() && pieces.back().back() == 'o') {
        pieces.back().pop_back();
    }
    return pieces;
}

bool MorvaneNumberWords::containsScalars(std::string_view text, std::string_view part) {
    // An empty part is always found, so spanishLenition treats an empty soundBefore as blocking.
    return text.find(part) != std::string_view::npos;
}

// Softens the first consonant of a piece: b to β, d to ð and ɡ to ɣ. Nothing changes after "#" or
// a nasal, and d also stays after "l". Leading stress marks are skipped but kept, so "ˈd" after
// "a" becomes "ˈð".
std::string MorvaneNumberWords::spanishLenition(const std::string& piece, const std::string& soundBefore) {
    auto scalars = morvane_detail::scalarsOf(piece);
    std::size_t i = 0;
    while (i < scalars.size() && isStressMark(scalars[i])) ++i;
    // The piece is empty or holds nothing but stress marks.
    if (i == scalars.size()) return piece;
    const bool blocked = containsScalars("#nm\u0272\u014B", soundBefore);
    char32_t replacement = 0;
    switch (scalars[i]) {
        case U'b': replacement = blocked ? 0 : U'\u03B2'; break;
        case U'd': replacement = blocked || soundBefore == "l" ? 0 : U'\u00F0'; break;
        case U'\u0261': replacement = blocked ? 0 : U'\u0263'; break;
        default: break;
    }
    if (replacement == 0) return piece;
    scalars[i] = replacement;
    return morvane_detail::utf8Of(scalars);
}

}  // namespace ombrisonic

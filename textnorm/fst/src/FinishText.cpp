// Final text: join, squeeze, post-process, and give punctuation the spacing it has in the input.

#include <algorithm>

#include "Driver.h"
#include "Engine.h"
#include "textnorm/text_util.h"

namespace textnorm::fst::driver {
namespace {

// One pass from left to right that does not rescan its own output: replacing " ." by "." in "a  ."
// leaves "a .". from must not be empty, or the scan would never advance.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

// Squeezes runs of U+0020 only; tabs and other white space stay, and a leading or trailing run
// becomes one space.
std::string collapseSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

bool isAsciiPunctuation(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Restores the spaces around each ASCII punctuation mark to their shape in the input.
std::string restorePunctuationSpacing(std::string_view text, std::string_view working) {
    const std::u32string in = text::to_utf32(working);
    const std::u32string outChars = text::to_utf32(text);
    // One cell per output character. Edits empty a cell or append a space to it but never insert
    // or erase one, so indexes stay valid while the marks are handled in turn.
    std::vector<std::u32string> cells;
    cells.reserve(outChars.size());
    for (char32_t c : outChars) cells.emplace_back(1, c);
    const std::size_t nIn = in.size(), nOut = cells.size();
    const std::u32string space = U" ";

    for (char32_t p = 0x21; p <= 0x7E; ++p) {
        if (!isAsciiPunctuation(p) || in.find(p) == std::u32string::npos) continue;
        const std::u32string single(1, p);
        const auto inCount = static_cast<std::size_t>(std::count(in.begin(), in.end(), p));
        const auto cellCount = static_cast<std::size_t>(std::count(cells.begin(), cells.end(), single));
        // With equal counts the k-th mark of the input is taken as the k-th of the output.
        // Otherwise a pair needs the same character on its left or on its right.
        const bool equal = inCount == cellCount;
        std::size_t i = 0, o = 0;
        for (;;) {
            if (in.find(p, i) == std::u32string::npos) break;
            if (o >= nOut) break;
            auto cellHit = std::find(cells.begin() + static_cast<std::ptrdiff_t>(o), cells.end(), single);
            if (cellHit == cells.end()) break;
            o = static_cast<std::size_t>(cellHit - cells.begin());
            i = in.find(p, i);
            // Input "3-4 a-b" and output "three to four a-b" have two dashes against one: the
            // first input dash shares no neighbour with the output's and is passed over, the
            // second matches on "a".
            const bool valid = equal || (o > 0 && i > 0 && cells[o - 1] == std::u32string(1, in[i - 1])) ||
                               (o + 1 < nOut && i + 1 < nIn && cells[o + 1] == std::u32string(1, in[i + 1]));
            if (!valid) {
                // Only the input moves on. An output mark that matches nothing uses up the input's
                // marks and so ends the loop for this mark.
                ++i;
                continue;
            }
            if (i > 0 && o > 0) {
                // Input "a-b" with output "a - b" empties the cells on both sides of the dash.
                // Input "a (b" with output "a(b" turns the cell "a" into "a ".
                if (cells[o - 1] == space && in[i - 1] != U' ') {
                    cells[o - 1].clear();
                } else if (cells[o - 1] != space && in[i - 1] == U' ') {
                    cells[o - 1].push_back(U' ');
                }
            }
            if (i + 1 < nIn && o + 1 < nOut) {
                if (cells[o + 1] == space && in[i + 1] != U' ') {
                    cells[o + 1].clear();
                } else if (cells[o + 1] != space && in[i + 1] == U' ') {
                    // The space goes into the mark's own cell, so the right neighbour still
                    // compares equal to its single character when its turn comes.
                    cells[o].push_back(U' ');
                }
            }
            ++o;
            ++i;
        }
    }

    std::string joined;
    joined.reserve(text.size() + 8);
    for (const auto& cell : cells) {
        for (char32_t c : cell) text::append_utf8(joined, c);
    }
    // Two adjacent marks can each add a space to the same gap: input "a! (b" with output "a!(b"
    // gives the "!" cell two spaces, one from each mark.
    return collapseSpaces(joined);
}

// Punctuation inside a class token's spoken words ("quarante-deux") is not punctuation of
// the input: while the text is tidied it is held as one of the 32 noncharacters
// U+FDD0..U+FDEF, one per ASCII mark, so the spacing step passes over it.
constexpr char32_t kHiddenBase = 0xFDD0;

// Rank of a mark among the 32, counted over the gaps between their ranges: '!' is 0, '/' is 14,
// ':' is 15, '~' is 31. c must itself be a mark.
std::size_t punctuationIndex(char c) {
    std::size_t index = 0;
    for (char32_t p = 0x21; p < static_cast<unsigned char>(c); ++p) index += isAsciiPunctuation(p) ? 1 : 0;
    return index;
}

// '-' has rank 12 and becomes U+FDDC.
std::string hiddenMark(char c) {
    std::string out;
    text::append_utf8(out, kHiddenBase + static_cast<char32_t>(punctuationIndex(c)));
    return out;
}

bool holdsHiddenMarks(std::string_view text) {
    for (std::size_t k = 0; k + 2 < text.size(); ++k) {
        const auto lead = static_cast<unsigned char>(text[k]), mid = static_cast<unsigned char>(text[k + 1]),
                   last = static_cast<unsigned char>(text[k + 2]);
        // U+FDD0 to U+FDEF are the byte sequences EF B7 90 to EF B7 AF in UTF-8.
        if (lead == 0xEF && mid == 0xB7 && last >= 0x90 && last <= 0xAF) return true;
    }
    return false;
}

// Going byte by byte cannot split a character, as every byte of a multi-byte UTF-8 sequence is
// 0x80 or above.
std::string hidePunctuation(std::string_view words) {
    std::string out;
    out.reserve(words.size());
    for (char c : words) {
        if (isAsciiPunctuation(static_cast<unsigned char>(c))) {
            out.append(hiddenMark(c));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string revealPunctuation(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text::to_utf32(text)) {
        if (c >= kHiddenBase && c < kHiddenBase + 32) {
            std::size_t index = c - kHiddenBase;
            char32_t p = 0x21;
            // Inverse of punctuationIndex: counts index down over the marks. index is below 32, so
            // the loop ends at '~' at the latest.
            for (;; ++p) {
                if (isAsciiPunctuation(p) && index-- == 0) break;
            }
            c = p;
        }
        text::append_utf8(out, c);
    }
    return out;
}

}  // namespace

std::string squeeze_spaces(std::string_view text) { return std::string(text::trim(collapseSpaces(text))); }

std::string finish_text(const std::vector<std::string>& spoken, const Grammar* post, std::string_view input,
                        std::string_view separator) {
    // With every entry plain and no class ranges, neither the words nor the input get hidden
    // marks.
    return finish_text(spoken, std::vector<bool>(spoken.size(), true), {}, post, input, separator);
}

std::string finish_text(const std::vector<std::string>& spoken, const std::vector<bool>& plain,
                        const std::vector<ByteRange>& classInput, const Grammar* post, std::string_view input,
                        std::string_view separator) {
    // Text that already holds a noncharacter of the hidden range is tidied as it stands.
    bool hide = !holdsHiddenMarks(input);
    // One such text turns hiding off for the whole call, because the reveal step would change its
    // own noncharacter into a punctuation mark.
    for (const auto& words : spoken) hide = hide && !holdsHiddenMarks(words);

    std::string joined;
    for (std::size_t k = 0; k < spoken.size(); ++k) {
        if (k > 0) joined.append(separator);
        const bool passedThrough = k < plain.size() && plain[k];
        joined.append(hide && !passedThrough ? hidePunctuation(spoken[k]) : spoken[k]);
    }
    std::string text = squeeze_spaces(joined);
    if (post) {
        // Without a result, as for a text over the engine's limit or an empty output, the text
        // stays as it was.
        if (auto processed = engine::apply(*post, text)) text = std::move(*processed);
    }
    // Hidden marks lose the space before them too. For visible marks the last step can put it back
    // where the input has one.
    for (char mark : {'.', ',', '!', '?', ';', ':'}) {
        text = replaceAll(text, std::string{' ', mark}, std::string(1, mark));
        if (hide) text = replaceAll(text, " " + hiddenMark(mark), hiddenMark(mark));
    }

    std::string working(input);
    // Marks inside class input must not pair with visible ones. In "3.14." with range 0 to 4 the
    // inner dot is hidden, which leaves one '.' to match the closing one.
    if (hide && !classInput.empty()) {
        std::string masked;
        std::size_t done = 0;
        for (auto [first, last] : classInput) {
            last = std::min(last, working.size());
            // Ranges are byte offsets into input in ascending order; one that overlaps an earlier
            // range or starts past the end is skipped.
            if (first < done || first > last) continue;
            masked.append(working, done, first - done);
            masked.append(hidePunctuation(std::string_view(working).substr(first, last - first)));
            done = last;
        }
        masked.append(working, done);
        working = std::move(masked);
    }
    // If the output has lost the input's double backticks, they are read as '"' so that a
    // quotation mark in the output finds its partner. Hidden backticks count as present, hence the
    // reveal.
    if (input.find("``") != std::string_view::npos &&
        (hide ? revealPunctuation(text) : text).find("``") == std::string::npos) {
        working = replaceAll(working, "``", "\"");
    }
    std::string finished = restorePunctuationSpacing(text, working);
    // Revealed only after the spacing step, which would otherwise treat these marks as punctuation
    // of the input.
    return hide ? revealPunctuation(finished) : finished;
}

}  // namespace textnorm::fst::driver

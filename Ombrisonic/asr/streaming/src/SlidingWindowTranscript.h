#pragma once
// How the sliding-window recognizer's confirmed and volatile texts grow
// window by window: retraction of re-decoded tokens, words cut by a window
// boundary, and replacements the previous window showed. Pure string
// functions; thread-safe. Words are separated by U+0020 only.

#include "ombrisonic/asr/RescoringResult.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic::SlidingWindowTranscript {

struct Transcripts {
    std::string confirmed;
    std::string volatileText;
    bool operator==(const Transcripts&) const = default;
};

// Leading blanks skipped; the first word; the rest after the blanks behind it.
std::pair<std::string, std::string> splitFirstWord(const std::string& text);

// The non-empty ones of the two, joined with the separator.
std::string joinNonEmpty(const std::string& first, const std::string& second, const std::string& separator);

// (new target, remaining text): glues the window's first word onto the
// target's last word when that word is still the one the tokens ended with.
std::pair<std::string, std::string> stitchWordContinuation(const std::string& target, const std::string& rendered,
                                                           const std::string& raw,
                                                           const std::string& previousLastWord);

// Stitches onto the volatile text, else the confirmed one; returns what is
// left of the window text (rendered unchanged when both are empty).
std::string joinWordContinuation(Transcripts& transcripts, const std::string& rendered, const std::string& raw,
                                 const std::string& previousLastWord);

// A confirmed window moves the volatile text into the confirmed one and
// starts a new volatile text; an unconfirmed one extends the volatile text.
void applyWindowText(Transcripts& transcripts, const std::string& windowText, bool confirmed,
                     const std::string& joiner);

// The texts whose presence at a transcript's end stands for the retracted
// tokens, in the order they are tried.
std::vector<std::string> retractionCandidates(const std::string& retractedText,
                                              const std::vector<RescoringResult>& lastReplacements,
                                              const std::optional<std::string>& lastRenderedWord,
                                              const std::string& joiner);

// Removes the first candidate found at the end of the volatile text, else of
// the confirmed text (after a blank, or directly for the empty joiner).
void retract(Transcripts& transcripts, const std::vector<std::string>& candidates, const std::string& joiner);

// The last occurrence of each applied replacement's original words becomes
// its replacement word, keeping their outer punctuation.
std::string applyWindowReplacements(const std::string& text, const std::vector<RescoringResult>& replacements);

// The last word the window showed: the replacement of its last raw word when
// one applied, else the rendered text's last word; nothing for an empty raw text.
std::optional<std::string> lastRenderedWord(const std::string& raw, const std::string& rendered,
                                            const std::vector<RescoringResult>& replacements);

// User-perceived characters.
std::size_t characterCount(const std::string& text);

}  // namespace ombrisonic::SlidingWindowTranscript

/*
 * Turns a transcript into either a voice command or finished text. The text is trimmed, a leading
 * wake phrase is taken off when commands or the wake word are in use, and what is left is compared
 * as a whole with the command phrases. Without a command, spoken punctuation words become marks
 * one rule after another, and a last pass tidies the whitespace around them. The regular
 * expressions are compiled once and shared by these steps. The two public functions catch
 * everything thrown below them and hand the input back instead.
 */
#include "talvero/TranscriptInterpretation.h"

#include "TextPatterns.h"
#include "UnicodeText.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace talvero {
namespace {

struct CommandPhrase {
    const char16_t* phrase;
    VoiceCommandAction action;
};

// Compared for equality with an utterance that commandOf has lowercased and stripped of outer
// punctuation, so an entry in capitals or ending in a mark would never match. The whole utterance
// must match, so the order of "copy" and "copy that" does not matter: "Copy that." is a command,
// "copy that file" stays dictated text.
constexpr std::array<CommandPhrase, 30> kCommandPhrases{{
    {u"press enter", VoiceCommandAction::pressReturn},
    {u"press return", VoiceCommandAction::pressReturn},
    {u"new line", VoiceCommandAction::newLine},
    {u"neue zeile", VoiceCommandAction::newLine},
    {u"new paragraph", VoiceCommandAction::newParagraph},
    {u"neuer absatz", VoiceCommandAction::newParagraph},
    {u"hit enter", VoiceCommandAction::pressReturn},
    {u"hit return", VoiceCommandAction::pressReturn},
    {u"copy that", VoiceCommandAction::copy},
    {u"copy this", VoiceCommandAction::copy},
    {u"copy", VoiceCommandAction::copy},
    {u"paste that", VoiceCommandAction::paste},
    {u"paste this", VoiceCommandAction::paste},
    {u"paste", VoiceCommandAction::paste},
    {u"undo that", VoiceCommandAction::undo},
    {u"undo", VoiceCommandAction::undo},
    {u"select all", VoiceCommandAction::selectAll},
    {u"save that", VoiceCommandAction::save},
    {u"save", VoiceCommandAction::save},
    {u"stop listening", VoiceCommandAction::stopLive},
    {u"stop live", VoiceCommandAction::stopLive},
    {u"stop dictation", VoiceCommandAction::stopLive},
    {u"eingabe", VoiceCommandAction::pressReturn},
    {u"kopieren", VoiceCommandAction::copy},
    {u"einfügen", VoiceCommandAction::paste},
    {u"rückgängig", VoiceCommandAction::undo},
    {u"alles auswählen", VoiceCommandAction::selectAll},
    {u"speichern", VoiceCommandAction::save},
    {u"stopp", VoiceCommandAction::stopLive},
    {u"aufhören", VoiceCommandAction::stopLive},
}};

// Spoken words (a pattern fragment) and the ICU replacement template, in the order they apply.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 49> kSpokenPunctuation{{
    {u"new paragraph", u"\n\n"},
    {u"neuer absatz", u"\n\n"},
    {u"new line", u"\n"},
    {u"neue zeile", u"\n"},
    {u"question mark", u"?"},
    {u"fragezeichen", u"?"},
    {u"exclamation (?:mark|point)", u"!"},
    {u"ausrufezeichen", u"!"},
    {u"full stop", u". "},
    {u"period", u". "},
    {u"punkt", u". "},
    {u"comma", u", "},
    {u"komma", u", "},
    {u"semicolon", u"; "},
    {u"semikolon", u"; "},
    {u"colon", u": "},
    {u"doppelpunkt", u": "},
    {u"ellipsis", u"… "},
    {u"gedankenstrich", u" – "},
    {u"dash", u" – "},
    {u"hyphen", u"-"},
    {u"bindestrich", u"-"},
    {u"open parenthesis", u" ("},
    {u"klammer auf", u" ("},
    {u"close parenthesis", u") "},
    {u"klammer zu", u") "},
    {u"open quote", u" „"},
    {u"close quote", u"“ "},
    {u"anführungszeichen", u" „"},
    {u"slash", u"/"},
    {u"backslash", u"\\\\"},
    {u"asterisk", u"*"},
    {u"sternchen", u"*"},
    {u"ampersand", u"&"},
    {u"und zeichen", u"&"},
    {u"plus sign", u"+"},
    {u"pluszeichen", u"+"},
    {u"equals sign", u"="},
    {u"gleichheitszeichen", u"="},
    {u"at (?:sign|the rate)", u"@"},
    {u"at zeichen", u"@"},
    {u"hashtag", u"#"},
    {u"raute", u"#"},
    {u"dollar sign", u"\\$"},
    {u"dollarzeichen", u"\\$"},
    {u"percent sign", u"%"},
    {u"prozentzeichen", u"%"},
    {u"euro sign", u"€"},
    {u"eurozeichen", u"€"},
}};

struct InterpretationPatterns {
    // Both are anchored at the start and need at least one comma or space after the name. "Hey
    // Talvero, new line" leaves "new line", while "Talvero" alone does not count as a wake phrase.
    std::array<std::unique_ptr<icu::RegexPattern>, 2> wakePhrases;
    std::vector<std::unique_ptr<icu::RegexPattern>> punctuation;  // parallel to kSpokenPunctuation
    // The folded words each rule cannot match without (up to its first group).
    std::vector<icu::UnicodeString> punctuationLiterals;
    // Applied in array order; the second of each pair is an ICU replacement template, where $1 is
    // the captured mark.
    std::array<std::pair<std::unique_ptr<icu::RegexPattern>, const char16_t*>, 5> whitespace;

    InterpretationPatterns() {
        wakePhrases = {detail::compilePattern(u"^(?:hey|okay|ok) talvero[,\\s]+", true),
                       detail::compilePattern(u"^talvero[,\\s]+", true)};
        // The spoken words go with the spaces around them, but not with line
        // breaks: those come from earlier rules ("period new paragraph").
        for (const auto& [words, replacement] : kSpokenPunctuation) {
            // Cut at the first group because the literal is searched as plain text: "exclamation
            // (?:mark|point)" becomes "exclamation ". It is only a cheap first test without word
            // boundaries, so "semicolon" also passes the one for "colon", and the \b in the
            // pattern then rejects it.
            icu::UnicodeString literal(words);
            if (const int32_t group = literal.indexOf(u'('); group >= 0) literal.truncate(group);
            punctuationLiterals.push_back(detail::folded(literal));
            // Taking in the spaces on both sides lets the replacement alone decide the spacing:
            // "hello comma world" gives "hello, world", and "plus sign" between two words joins
            // them with a bare "+".
            punctuation.push_back(detail::compilePattern(
                u"[\\t\\p{Zs}]*\\b" + icu::UnicodeString(words) + u"\\b[\\t\\p{Zs}]*", /*caseInsensitive=*/true));
        }
        // The order matters. Spaces are collapsed first, then dropped before marks and beside line
        // breaks, and only then are breaks limited to two: "a\n \n \nb" must first become
        // "a\n\n\nb" before the last rule can see three breaks in a row and leave "a\n\nb".
        whitespace = {{{detail::compilePattern(u"[\\t ]+", false), u" "},
                       {detail::compilePattern(u" +([,.;:!?…])", false), u"$1"},
                       {detail::compilePattern(u"\\n +", false), u"\n"},
                       {detail::compilePattern(u" +\\n", false), u"\n"},
                       {detail::compilePattern(u"\\n{3,}", false), u"\n\n"}}};
    }
};

const InterpretationPatterns& interpretationPatterns() {
    // Built on the first call, and C++ makes that initialization thread-safe. If compiling throws,
    // nothing is kept and the next call tries again.
    static const InterpretationPatterns patterns;
    return patterns;
}

icu::UnicodeString normalizedWhitespace(const icu::UnicodeString& text) {
    icu::UnicodeString result = text;
    for (const auto& [pattern, replacement] : interpretationPatterns().whitespace) {
        result = detail::replacedOrSame(pattern.get(), result, replacement);
    }
    return detail::trimmed(result);
}

// The text after a leading wake phrase, or nothing when there is none.
std::optional<icu::UnicodeString> withoutWakePhrase(const icu::UnicodeString& text) {
    // At most one phrase is taken off. A search that gives no result counts as no wake phrase.
    for (const auto& pattern : interpretationPatterns().wakePhrases) {
        const auto matches = detail::findAll(pattern.get(), text);
        if (matches && !matches->empty() && matches->front().start == 0) {
            return detail::substring(text, matches->front().end, text.length());
        }
    }
    return std::nullopt;
}

// Whitespace goes before punctuation, so that a closing mark followed by a space is still at the
// end when marks are trimmed.
std::optional<VoiceCommandAction> commandOf(const icu::UnicodeString& utterance) {
    const icu::UnicodeString key =
        detail::trimmedWhere(detail::trimmed(detail::lowercased(utterance)), detail::isPunctuation);
    for (const auto& [phrase, action] : kCommandPhrases) {
        if (key == icu::UnicodeString(phrase)) return action;
    }
    return std::nullopt;
}

// The order of the steps decides the meaning: with commands on, "new line" alone is the newLine
// command, but inside a sentence it reaches the punctuation rules and becomes a line break. With
// both flags off, a leading wake phrase stays in the text.
InterpretationResult interpreted(std::string_view transcript, bool commandsEnabled, bool wakeWordRequired) {
    icu::UnicodeString text = detail::trimmed(detail::toUnicode(transcript));
    if (text.isEmpty()) return {};
    if (commandsEnabled || wakeWordRequired) {
        if (auto rest = withoutWakePhrase(text)) {
            text = std::move(*rest);
        } else if (wakeWordRequired) {
            // A missing wake phrase ends the work only when it is required. The trimmed text goes
            // back with its punctuation words unreplaced, and the label tells why.
            return InterpretationResult{detail::toUtf8(text), std::nullopt, std::string(kWakeWordRequiredLabel)};
        }
    }
    if (commandsEnabled) {
        // A command carries no text, only the action and its label.
        if (auto action = commandOf(text)) return InterpretationResult{"", action, std::string(label(*action))};
    }
    const auto& patterns = interpretationPatterns();
    // Replacements insert marks and line breaks only, never letters or a lone
    // space, so no rule creates words a later rule looks for: a rule whose
    // words are not in the folded input cannot match and is skipped.
    const icu::UnicodeString foldedText = detail::folded(text);
    for (std::size_t i = 0; i < kSpokenPunctuation.size(); ++i) {
        // Index i ties the literal, the compiled pattern and the table row together, so all three
        // must keep the same order and length.
        if (foldedText.indexOf(patterns.punctuationLiterals[i]) < 0) continue;
        text = detail::replacedOrSame(patterns.punctuation[i].get(), text, kSpokenPunctuation[i].second);
    }
    return InterpretationResult{detail::toUtf8(normalizedWhitespace(text)), std::nullopt, std::nullopt};
}

}  // namespace

InterpretationResult interpretTranscript(std::string_view transcript, bool commandsEnabled, bool wakeWordRequired) {
    try {
        return interpreted(transcript, commandsEnabled, wakeWordRequired);
    } catch (...) {
        // Only memory can run out here; hand the text on untouched rather than lose it.
        return InterpretationResult{std::string(transcript), std::nullopt, std::nullopt};
    }
}

// Whitespace rules only: spoken punctuation words and commands are left as they are. "a  , b"
// becomes "a, b".
std::string normalizeWhitespace(std::string_view text) {
    try {
        return detail::toUtf8(normalizedWhitespace(detail::toUnicode(text)));
    } catch (...) {
        return std::string(text);
    }
}

}  // namespace talvero

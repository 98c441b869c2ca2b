/*
 * Turns Mandarin text into bopomofo symbols with "/" between spoken words, and notes where
 * replaced punctuation ended up. Numbers are spelled out and punctuation mapped first, then
 * SegmentBuilder cuts the characters into segments and word starts are computed from them. If a
 * g2pW model is present, it may replace the dictionary's pick for characters with several
 * readings. A last pass gathers syllables in a SyllableChunk, which is flushed at each literal or
 * punctuation mark: suffix 儿 is folded in, tone sandhi applied, and the result encoded. Segments,
 * flags and word starts share one index, so segments may be replaced but not added or removed once
 * built.
 */
#include "ombrisonic/g2p/mandarin/MandarinG2P.h"

#include "G2PText.h"
#include "MandarinText.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/mandarin/MandarinBopomofoMap.h"
#include "ombrisonic/g2p/mandarin/MandarinErhua.h"
#include "ombrisonic/g2p/mandarin/MandarinG2pwModel.h"
#include "ombrisonic/g2p/mandarin/MandarinJiebaHmm.h"
#include "ombrisonic/g2p/mandarin/MandarinNumberNormalizer.h"
#include "ombrisonic/g2p/mandarin/MandarinPinyinDict.h"
#include "ombrisonic/g2p/mandarin/MandarinToneSandhi.h"

#include <unordered_map>

namespace ombrisonic {

namespace {

using G2PSegment = MandarinG2P::Segment;
using G2PKind = MandarinG2P::Segment::Kind;
using G2PSyllable = MandarinPinyinNormalizer::Syllable;

const AppLogger& mandarinG2PLogger() {
    static const AppLogger logger("MandarinG2P");
    return logger;
}

// The blanks in the replacements are requests, not fixed output: they go through addSpace, which
// drops one that would double another or open the text.
const std::unordered_map<std::string, std::string>& mandarinPunctuationMap() {
    static const std::unordered_map<std::string, std::string> map = {
        {"，", ", "}, {"、", ", "}, {"。", ". "}, {"．", ". "}, {"！", "! "}, {"？", "? "}, {"；", "; "},
        {"：", ": "}, {"（", " ("}, {"）", ") "}, {"／", "/"},  {"«", " “"},  {"《", " “"}, {"「", " “"},
        {"『", " “"}, {"【", " “"}, {"»", "” "}, {"》", "” "}, {"」", "” "}, {"』", "” "}, {"】", "” "},
    };
    return map;
}

// The two vectors run in step. A source is set only for a mark that was replaced, and holds the
// character as it stood in the text.
struct PreparedCharacters {
    std::vector<std::string> chars;
    std::vector<std::optional<std::string>> sources;

    bool endsInBlank() const { return !chars.empty() && g2ptext::isWhitespaceCharacter(chars.back()); }
    void addSpace() {
        if (!chars.empty() && !endsInBlank()) {
            chars.emplace_back(" ");
            sources.emplace_back();
        }
    }
};

PreparedCharacters mandarinNormalizeCharacters(std::string_view text) {
    PreparedCharacters prepared;
    const auto& punctuation = mandarinPunctuationMap();
    for (const auto& character : mandarintext::characters(text)) {
        // "你好。" becomes 你, 好 and "." with 。 as its source; the blank that follows is taken off
        // again at the end. In "，「" the two marks ask for a blank each and get one between them.
        if (const auto found = punctuation.find(mandarintext::composedKey(character)); found != punctuation.end()) {
            for (const auto& replacement : mandarintext::characters(found->second)) {
                if (replacement == " ") {
                    prepared.addSpace();
                } else {
                    prepared.chars.push_back(replacement);
                    prepared.sources.emplace_back(character);
                }
            }
        } else if (g2ptext::isWhitespaceCharacter(character)) {
            prepared.addSpace();
        } else {
            prepared.chars.push_back(character);
            prepared.sources.emplace_back();
        }
    }
    while (prepared.endsInBlank()) {
        prepared.chars.pop_back();
        prepared.sources.pop_back();
    }
    return prepared;
}

// Gives 0 for an empty string. For a character of several scalars only the first one counts.
std::uint32_t mandarinFirstScalar(const std::string& character) {
    std::size_t length = 0;
    return character.empty() ? 0 : g2ptext::decodeScalarAt(character, 0, length);
}

// There is no bounds check: from + count must not exceed the size.
std::string mandarinJoin(const std::vector<std::string>& chars, std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < from + count; ++i) text += chars[i];
    return text;
}

// Walks the prepared characters once and cuts them into segments. Plain ASCII gathers in literal,
// and characters that match no lexicon word or phrase gather in run; both are written out when
// something else follows. The references have to outlive the builder, while hmm may be null. The
// struct is filled by position where it is created, so the order of the members matters.
struct SegmentBuilder {
    const MandarinPinyinDict& dict;
    const MandarinJiebaHmm* hmm;
    const MandarinCustomLexicon& lexicon;
    const PreparedCharacters& prepared;

    std::vector<G2PSegment> segments;
    std::vector<bool> segmenterFlags;
    // Characters with several readings: where their segment is, and where the character is in
    // prepared.chars.
    std::vector<MandarinG2P::PolyphoneTarget> targets;
    std::string literal;
    std::vector<std::string> run;
    std::size_t runStart = 0;

    void append(G2PSegment segment, bool flag) {
        segments.push_back(std::move(segment));
        segmenterFlags.push_back(flag);
    }

    void flushLiteral() {
        if (literal.empty()) return;
        G2PSegment segment;
        segment.kind = G2PKind::literal;
        segment.text = std::move(literal);
        literal.clear();
        append(std::move(segment), false);
    }

    void appendPinyin(std::vector<std::string> readings, std::string word, bool flag) {
        G2PSegment segment;
        segment.kind = G2PKind::pinyin;
        segment.readings = std::move(readings);
        segment.word = std::move(word);
        append(std::move(segment), flag);
    }

    void flushRun() {
        if (run.empty()) return;
        // A literal still pending here was read before the run, so it has to go out first.
        flushLiteral();
        std::vector<std::string> words;
        // Without the segmenter each character of the run counts as a word of its own.
        if (hmm) words = hmm->segment(mandarinJoin(run, 0, run.size()));
        else words = run;
        std::size_t offset = 0;
        for (const auto& word : words) {
            const auto characters = mandarintext::characters(word);
            const auto* phrase = characters.size() > 1 ? dict.phrase(word) : nullptr;
            if (phrase) {
                appendPinyin(*phrase, word, true);
            } else {
                for (std::size_t k = 0; k < characters.size(); ++k) {
                    const auto* readings = dict.single(mandarinFirstScalar(characters[k]));
                    // A character without a reading passes through unchanged as a literal, which
                    // also ends the word group it stood in.
                    if (!readings || readings->empty()) {
                        G2PSegment segment;
                        segment.kind = G2PKind::literal;
                        segment.text = characters[k];
                        append(std::move(segment), false);
                        continue;
                    }
                    if (readings->size() > 1) {
                        // Must come before appendPinyin, because segments.size() is the index the
                        // new segment is about to get. With runStart 4 and a first word of 2
                        // characters, the second character of the next word is at 4 + 2 + 1 = 7.
                        // This holds only if the segmenter's words together give back the run.
                        targets.push_back({static_cast<std::int64_t>(segments.size()),
                                           static_cast<std::int64_t>(runStart + offset + k)});
                    }
                    // The first reading is the default pick. Only the first character of a word
                    // gets the flag, so the others are counted to the same word later.
                    appendPinyin({readings->front()}, characters[k], k == 0);
                }
            }
            offset += characters.size();
        }
        run.clear();
    }

    // Neighbouring tokens of one kind share a segment: two syllables, a bopomofo token and a
    // syllable make three segments. The matched text is set at most on the first one, so its
    // characters are not counted twice.
    void appendCustom(const std::vector<MandarinCustomLexicon::Token>& tokens, const std::string& matched) {
        bool first = true;
        std::size_t i = 0;
        while (i < tokens.size()) {
            G2PSegment segment;
            if (std::holds_alternative<G2PSyllable>(tokens[i])) {
                segment.kind = G2PKind::syllables;
                while (i < tokens.size() && std::holds_alternative<G2PSyllable>(tokens[i])) {
                    segment.syllables.push_back(std::get<G2PSyllable>(tokens[i++]));
                }
                if (first) segment.word = matched;
            } else {
                segment.kind = G2PKind::literal;
                while (i < tokens.size() && std::holds_alternative<MandarinCustomLexicon::Bopomofo>(tokens[i])) {
                    segment.text += std::get<MandarinCustomLexicon::Bopomofo>(tokens[i++]).text;
                }
            }
            append(std::move(segment), first);
            first = false;
        }
    }

    void build() {
        const auto& chars = prepared.chars;
        const auto& allowed = MandarinBopomofoMap::allowedPunctuation();
        // Longest phrase length to try, and at least 2.
        const std::size_t window = dict.maxPhraseCharCount() >= 3 ? static_cast<std::size_t>(dict.maxPhraseCharCount()) : 2;
        std::size_t p = 0;
        while (p < chars.size()) {
            const auto& c = chars[p];
            const bool punctuation = allowed.contains(c);
            // Tested before the lexicon, so a custom word is looked up only at a character that is
            // neither ASCII nor allowed punctuation. flushLiteral is called as well because
            // flushRun returns early when the run is empty.
            if (punctuation || mandarinFirstScalar(c) < 128) {
                flushRun();
                if (punctuation) {
                    flushLiteral();
                    G2PSegment segment;
                    segment.kind = G2PKind::punctuation;
                    segment.text = c;
                    segment.source = prepared.sources[p];
                    append(std::move(segment), false);
                } else {
                    literal += c;
                }
                ++p;
                continue;
            }
            // Custom words come before dictionary phrases and win even over a longer phrase that
            // starts at the same place.
            if (const auto match = lexicon.longestMatch(chars, p)) {
                flushRun();
                flushLiteral();
                appendCustom(*match->tokens, mandarinJoin(chars, p, match->length));
                p += match->length;
                continue;
            }
            const std::size_t remaining = chars.size() - p;
            bool matchedPhrase = false;
            if (remaining >= 2) {
                // Longest first: with a window of 4 and 3 characters left, lengths 3 and 2 are
                // tried.
                for (std::size_t n = std::min(remaining, window); n >= 2; --n) {
                    auto text = mandarinJoin(chars, p, n);
                    if (const auto* phrase = dict.phrase(text)) {
                        flushRun();
                        flushLiteral();
                        appendPinyin(*phrase, std::move(text), true);
                        p += n;
                        matchedPhrase = true;
                        break;
                    }
                }
            }
            if (matchedPhrase) continue;
            // Set only for the first character, since the positions in flushRun count from there.
            if (run.empty()) runStart = p;
            run.push_back(c);
            ++p;
        }
        // If both are pending, flushRun writes the literal before the run; the second call covers
        // a literal with no run after it.
        flushRun();
        flushLiteral();
    }
};

// Rebuilds words from segments and lets MandarinWordBoundaries decide which ones start a spoken
// unit. Words are compared only within a group, and a literal or punctuation segment ends the
// group, just as it flushes the chunk in the last pass. words and firstSegment run in step, so a
// start found for word w is marked on the segment where w began.
std::vector<bool> mandarinWordStartFlags(const std::vector<G2PSegment>& segments, const std::vector<bool>& segmenterFlags) {
    std::vector<bool> flags(segments.size(), false);
    std::vector<MandarinWordBoundaries::Word> words;
    std::vector<std::size_t> firstSegment;
    bool open = false;
    const auto closeGroup = [&] {
        open = false;
        const auto starts = MandarinWordBoundaries::wordStarts(words);
        for (std::size_t w = 0; w < starts.size(); ++w) {
            if (starts[w]) flags[firstSegment[w]] = true;
        }
        words.clear();
        firstSegment.clear();
    };
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        if (segment.kind == G2PKind::punctuation || segment.kind == G2PKind::literal) {
            closeGroup();
            continue;
        }
        // A segment without the flag continues the word before it, unless no group is open. That
        // happens when the first character of a word had no reading and became a literal.
        if (segmenterFlags[i] || !open) {
            words.emplace_back();
            firstSegment.push_back(i);
            open = true;
        }
        auto& word = words.back();
        for (auto& character : mandarintext::characters(segment.word)) word.text.push_back(std::move(character));
        if (segment.kind == G2PKind::pinyin) {
            // These are the dictionary's tones: the model has not replaced any segment yet when
            // this runs.
            for (const auto& reading : segment.readings) word.tones.push_back(MandarinPinyinNormalizer::normalize(reading).tone);
        } else {
            for (const auto& syllable : segment.syllables) word.tones.push_back(syllable.tone);
        }
    }
    closeGroup();
    return flags;
}

// Syllables waiting to be encoded together. flags runs in step with syllables; chars need not, as
// it only serves as the left context when judging a lone 儿.
struct SyllableChunk {
    std::vector<std::string> chars;
    std::vector<G2PSyllable> syllables;
    std::vector<bool> flags;

    void flushInto(std::string& output) {
        if (!syllables.empty()) {
            for (const auto removed : MandarinErhua::mergeCollectingRemoved(syllables)) {
                // The indexes come in descending order, so each still fits while flags shrinks. A
                // start mark on the folded 儿 moves to the next syllable: flags true, true, false
                // with index 1 removed become true, true.
                if (flags[removed] && removed + 1 < flags.size()) flags[removed + 1] = true;
                flags.erase(flags.begin() + static_cast<std::ptrdiff_t>(removed));
            }
            // Sandhi runs after the folding, so a suffix 儿 no longer stands between two syllables.
            // The loop below reads flags by the same index, so the number of syllables must not
            // change here.
            MandarinToneSandhi::apply(syllables);
            bool accumulated = false;
            bool written = false;
            for (std::size_t i = 0; i < syllables.size(); ++i) {
                const auto& syllable = syllables[i];
                // A start mark is held until a syllable is really written. If the first syllable
                // of a word is dropped, the next one written still gets the "/" before it.
                accumulated = accumulated || flags[i];
                const auto symbols = MandarinBopomofoMap::encode(syllable.base, syllable.tone, syllable.erhua);
                if (!symbols) {
                    mandarinG2PLogger().warning("Mandarin G2P dropped untranslatable syllable '" + syllable.base +
                                                std::to_string(syllable.tone) + "'");
                    continue;
                }
                if (written && accumulated) output += "/";
                output += *symbols;
                written = true;
                accumulated = false;
            }
        }
        chars.clear();
        syllables.clear();
        flags.clear();
    }
};

}  // namespace

MandarinG2P::MandarinG2P(std::shared_ptr<const MandarinPinyinDict> dict, std::shared_ptr<const MandarinJiebaHmm> jiebaHmm,
                         std::shared_ptr<MandarinG2pwModel> g2pw)
    : dict_(std::move(dict)),
      jiebaHmm_(std::move(jiebaHmm)),
      g2pw_(std::move(g2pw)),
      customLexicon_(MandarinCustomLexicon::empty()) {}

// The segmenter and the model stay null here, so unmatched characters become one-character words
// and the dictionary's picks stand.
MandarinG2P::MandarinG2P(std::shared_ptr<const MandarinPinyinDict> dict, MandarinCustomLexicon customLexicon)
    : dict_(std::move(dict)), customLexicon_(std::move(customLexicon)) {}

std::string MandarinG2P::phonemize(std::string_view text) const { return phonemizeWithPunctuation(text).first; }

std::pair<std::string, MandarinG2P::PunctuationSources> MandarinG2P::phonemizeWithPunctuation(
    std::string_view text) const {
    // Numbers have to be read out first: ASCII digits left in the text would pass through as
    // literals.
    const auto numbersRead = MandarinNumberNormalizer::normalize(text);
    const auto prepared = mandarinNormalizeCharacters(numbersRead);
    if (prepared.chars.empty()) throw KokoroAneError::inputProcessingFailed("(empty input)");

    SegmentBuilder builder{*dict_, jiebaHmm_.get(), customLexicon_, prepared, {}, {}, {}, {}, {}, 0};
    builder.build();
    auto& segments = builder.segments;
    // Taken before the model step, which replaces segments in place and so leaves these indexes
    // valid.
    const auto wordStarts = mandarinWordStartFlags(segments, builder.segmenterFlags);

    if (g2pw_ && !builder.targets.empty()) {
        std::map<std::int64_t, std::vector<G2PSyllable>> dictReadings;
        std::vector<std::int64_t> positions;
        for (const auto& target : builder.targets) {
            positions.push_back(target.charPos);
            const auto& character = prepared.chars[static_cast<std::size_t>(target.charPos)];
            if (const auto* readings = dict_->single(mandarinFirstScalar(character))) {
                auto& syllables = dictReadings[target.charPos];
                for (const auto& reading : *readings) syllables.push_back(MandarinPinyinNormalizer::normalize(reading));
            }
        }
        try {
            // No segment is touched until this call returns, so if it throws, the dictionary's
            // picks are all still there. The same pick stays for a position that gets no label.
            const auto labels = g2pw_->disambiguate(prepared.chars, positions, dictReadings);
            for (const auto& target : builder.targets) {
                const auto label = labels.find(target.charPos);
                if (label == labels.end()) continue;
                const auto& character = prepared.chars[static_cast<std::size_t>(target.charPos)];
                const auto syllable = MandarinBopomofoMap::decode(label->second);
                if (!syllable) {
                    mandarinG2PLogger().warning("g2pW label '" + label->second + "' for '" + character +
                                                "' is not a known syllable — keeping dict pick");
                    continue;
                }
                G2PSegment segment;
                segment.kind = G2PKind::disambiguated;
                segment.syllables = {*syllable};
                segment.word = character;
                segments[static_cast<std::size_t>(target.segmentIdx)] = std::move(segment);
            }
        } catch (const std::exception& error) {
            mandarinG2PLogger().warning(std::string("g2pW disambiguation failed (") + error.what() +
                                        ") — falling back to dict pick");
        }
    }

    std::string output;
    PunctuationSources sources;
    SyllableChunk chunk;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& segment = segments[i];
        const bool start = wordStarts[i];
        switch (segment.kind) {
            case G2PKind::pinyin: {
                std::vector<G2PSyllable> syllables;
                for (const auto& reading : segment.readings) syllables.push_back(MandarinPinyinNormalizer::normalize(reading));
                const auto wordChars = mandarintext::characters(segment.word);
                // 儿 is judged only when the word has one syllable per character, so that the last
                // of each belong together. chunk.chars must still lack this word, since isSuffix
                // wants just the characters before it.
                if (!syllables.empty() && wordChars.size() == syllables.size() && syllables.back().base == "er" &&
                    MandarinErhua::isSuffix(wordChars, chunk.chars)) {
                    syllables.back().isErhuaSuffix = true;
                }
                for (std::size_t k = 0; k < syllables.size(); ++k) {
                    chunk.syllables.push_back(syllables[k]);
                    chunk.flags.push_back(k == 0 && start);
                }
                chunk.chars.insert(chunk.chars.end(), wordChars.begin(), wordChars.end());
                break;
            }
            case G2PKind::syllables:
                for (std::size_t k = 0; k < segment.syllables.size(); ++k) {
                    chunk.syllables.push_back(segment.syllables[k]);
                    chunk.flags.push_back(k == 0 && start);
                }
                // With the context cleared, a lone 儿 right after a custom word has nothing before
                // it and stays a syllable of its own.
                chunk.chars.clear();
                break;
            case G2PKind::disambiguated: {
                auto syllable = segment.syllables.front();
                if (syllable.base == "er") {
                    // The segment holds one character, so the verdict rests on the characters
                    // gathered before it. A mark already set by decode is kept.
                    syllable.isErhuaSuffix = syllable.isErhuaSuffix || MandarinErhua::isSuffix({segment.word}, chunk.chars);
                }
                chunk.syllables.push_back(syllable);
                chunk.flags.push_back(start);
                chunk.chars.push_back(segment.word);
                break;
            }
            case G2PKind::literal:
                // The waiting syllables come before this text, so they have to be written first.
                chunk.flushInto(output);
                output += segment.text;
                break;
            case G2PKind::punctuation: {
                chunk.flushInto(output);
                const auto characters = mandarintext::characters(segment.text);
                if (!characters.empty() && !g2ptext::isWhitespaceCharacter(characters.front())) {
                    // The key is the scalar offset at which the mark will stand: with 5 scalars
                    // written so far, it is 5. It is therefore taken after the flush and before
                    // the mark is added. The value is the original character, or the mark itself
                    // if nothing was replaced.
                    sources[static_cast<std::int64_t>(g2ptext::scalarCount(output))] =
                        segment.source.value_or(characters.front());
                }
                output += segment.text;
                break;
            }
        }
    }
    chunk.flushInto(output);
    // Reached, for example, when the text gave only syllables that could not be encoded.
    if (output.empty()) {
        throw KokoroAneError::inputProcessingFailed("Mandarin G2P produced no phonemes for input '" + std::string(text) + "'");
    }
    return {std::move(output), std::move(sources)};
}

// One scalar inside these inclusive ranges is enough, so "abc中" with U+4E2D gives true. Empty text
// gives false.
bool MandarinG2P::looksLikeHanzi(std::string_view text) {
    for (const auto s : g2ptext::scalars(text)) {
        if ((s >= 0x4E00 && s <= 0x9FFF) || (s >= 0x3400 && s <= 0x4DBF) || (s >= 0xF900 && s <= 0xFAFF) ||
            (s >= 0x20000 && s <= 0x2FA1F) || (s >= 0x30000 && s <= 0x3134F) || s == 0x3007) {
            return true;
        }
    }
    return false;
}

}  // namespace ombrisonic

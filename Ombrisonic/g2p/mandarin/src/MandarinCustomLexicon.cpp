/*
 * Turns lines of a word and its pronunciation tokens into a lookup table, and finds the longest
 * table word at a given place in a text. load hands the file's bytes to parse, parse splits them
 * into fields, and the constructor for token texts has parseToken check each token before it is
 * stored. Keys are kept in NFC. Lookup tries no length above maxKeyCharCount_, so
 * computeMaxKeyCharCount has to run after entries_ changes and before longestMatch is used.
 */
#include "ombrisonic/g2p/mandarin/MandarinCustomLexicon.h"

#include "G2PText.h"
#include "MandarinText.h"
#include "MandarinBopomofoSymbols.h"
#include "ombrisonic/foundation/MappedData.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/mandarin/MandarinBopomofoMap.h"

#include <algorithm>
#include <unicode/uchar.h>

namespace ombrisonic {

namespace {

[[noreturn]] void lexiconFailure(const std::string& message) {
    throw KokoroAneError::inputProcessingFailed("MandarinCustomLexicon: " + message);
}

// Space separators and tab; not line breaks.
bool isLexiconBlank(char32_t scalar) {
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

std::string_view trimLexiconLine(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t length = 0;
        if (!isLexiconBlank(g2ptext::decodeScalarAt(line, start, length))) break;
        start += length;
    }
    // end is the byte just past the last character that is not blank, so blanks inside the line
    // stay. For "  a b " start is 2 and end stops at 5, which gives "a b".
    std::size_t end = start;
    for (std::size_t at = start; at < line.size();) {
        std::size_t length = 0;
        const bool blank = isLexiconBlank(g2ptext::decodeScalarAt(line, at, length));
        at += length;
        if (!blank) end = at;
    }
    return line.substr(start, end - start);
}

// Fields split at runs of any White_Space character.
std::vector<std::string> lexiconFields(std::string_view line) {
    std::vector<std::string> fields;
    std::string current;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t length = 0;
        const auto scalar = g2ptext::decodeScalarAt(line, at, length);
        if (u_isUWhiteSpace(static_cast<UChar32>(scalar))) {
            // Only a non-empty field is stored, so a run of white space counts as one split.
            if (!current.empty()) fields.push_back(std::move(current));
            current.clear();
        } else {
            current.append(line.substr(at, length));
        }
        at += length;
    }
    if (!current.empty()) fields.push_back(std::move(current));
    return fields;
}

}  // namespace

const std::unordered_set<std::string>& MandarinCustomLexicon::vocabCharacters() {
    // Built once, on first use. The symbol characters are put in NFC, so a caller has to normalize
    // a character before looking it up.
    static const auto set = [] {
        std::unordered_set<std::string> characters;
        for (const auto symbol : MandarinBopomofoMap::encodingSymbols()) {
            for (auto& character : mandarintext::characters(symbol)) characters.insert(g2ptext::nfc(character));
        }
        for (const char* c : {"1", "2", "3", "4", "5", "R"}) characters.insert(c);
        for (const auto& p : MandarinBopomofoMap::allowedPunctuation()) characters.insert(p);
        return characters;
    }();
    return set;
}

MandarinCustomLexicon::MandarinCustomLexicon(const TokenTexts& words) {
    for (const auto& [word, tokens] : words) {
        if (word.empty()) lexiconFailure("empty word");
        if (tokens.empty()) lexiconFailure("'" + word + "' has no tokens");
        std::vector<Token> parsed;
        parsed.reserve(tokens.size());
        for (const auto& token : tokens) parsed.push_back(parseToken(token, word));
        // Words that differ only before normalization share one key here, and the later one in
        // iteration order wins. parse rules this out beforehand with its own duplicate check.
        entries_.insert_or_assign(g2ptext::nfc(word), std::move(parsed));
    }
    computeMaxKeyCharCount();
}

// The tokens come already parsed, so the checks in parseToken are not made here.
MandarinCustomLexicon::MandarinCustomLexicon(Entries entries) {
    for (auto& [word, tokens] : entries) entries_.insert_or_assign(g2ptext::nfc(word), std::move(tokens));
    computeMaxKeyCharCount();
}

const MandarinCustomLexicon& MandarinCustomLexicon::empty() {
    static const MandarinCustomLexicon lexicon;
    return lexicon;
}

MandarinCustomLexicon MandarinCustomLexicon::load(const std::filesystem::path& from) {
    const auto data = MappedData::mapFile(from);
    const auto bytes = data->bytes();
    if (!g2ptext::isValidUtf8(bytes)) lexiconFailure("file is not valid UTF-8 at " + from.string());
    // The view points into the mapping, so data has to stay alive until parse returns.
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

MandarinCustomLexicon MandarinCustomLexicon::parse(std::string_view text) {
    TokenTexts words;
    std::unordered_set<std::string> seen;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // If the text ends in a newline, start equals the size once more and the empty line found
    // there is skipped. With no newline left, end becomes the size and start one more than that,
    // which ends the loop.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        auto line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r' && end < text.size()) line.remove_suffix(1);
        ++lineNumber;
        start = end + 1;
        const auto trimmed = trimLexiconLine(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        auto fields = lexiconFields(trimmed);
        if (fields.size() < 2) {
            lexiconFailure("line " + std::to_string(lineNumber) + " has no tokens: '" + std::string(trimmed) + "'");
        }
        // Compared in NFC, the form the keys take, so a composed and a decomposed spelling of one
        // word count as duplicates.
        if (!seen.insert(g2ptext::nfc(fields.front())).second) {
            lexiconFailure("duplicate word '" + fields.front() + "' on line " + std::to_string(lineNumber));
        }
        words.emplace(fields.front(), std::vector<std::string>(fields.begin() + 1, fields.end()));
    }
    return MandarinCustomLexicon(words);
}

// A token that starts with @ is bopomofo, kept as spelled once each character is found in the
// vocabulary. Anything else has to be pinyin with a tone digit.
MandarinCustomLexicon::Token MandarinCustomLexicon::parseToken(const std::string& token, const std::string& word) {
    if (token.empty()) lexiconFailure("'" + word + "' has an empty token");
    if (token.front() == '@') {
        const auto spelling = token.substr(1);
        if (spelling.empty()) lexiconFailure("'" + word + "' has a bare '@' token");
        const auto& vocabulary = vocabCharacters();
        for (const auto& character : mandarintext::characters(spelling)) {
            if (!vocabulary.contains(g2ptext::nfc(character))) {
                lexiconFailure("'" + word + "' bopomofo token contains char '" + character +
                               "' that is not in the v1.1-zh vocab");
            }
        }
        return Bopomofo{spelling};
    }
    const auto syllable = MandarinPinyinNormalizer::parseDigitForm(token);
    if (!syllable) {
        lexiconFailure("'" + word + "' has invalid pinyin token '" + token + "' (expected base+tone-digit, e.g. 'zi4')");
    }
    // A trial encoding whose result is not kept: a syllable the map cannot encode is refused here,
    // not dropped later while text is being phonemized.
    if (!MandarinBopomofoMap::encode(syllable->base, syllable->tone, false)) {
        lexiconFailure("'" + word + "' token '" + token + "' parsed but MandarinBopomofoMap can't encode it");
    }
    return *syllable;
}

void MandarinCustomLexicon::computeMaxKeyCharCount() {
    maxKeyCharCount_ = 0;
    for (const auto& [word, tokens] : entries_) {
        // Counted in characters, not bytes, because longestMatch compares it with a number of
        // vector elements.
        maxKeyCharCount_ = std::max(maxKeyCharCount_, static_cast<std::int64_t>(mandarintext::characters(word).size()));
    }
}

MandarinCustomLexicon MandarinCustomLexicon::merged(const MandarinCustomLexicon& with) const {
    MandarinCustomLexicon result;
    result.entries_ = entries_;
    // For a word that both lexicons hold, the argument's tokens win. Its keys are already in NFC
    // and need no second pass.
    for (const auto& [word, tokens] : with.entries_) result.entries_.insert_or_assign(word, tokens);
    result.computeMaxKeyCharCount();
    return result;
}

std::optional<MandarinCustomLexicon::Match> MandarinCustomLexicon::longestMatch(
    const std::vector<std::string>& characters, std::size_t start) const {
    if (entries_.empty() || start >= characters.size()) return std::nullopt;
    // With 5 characters, start 3 and a longest key of 4 this is min(2, 4) = 2, so length 2 is
    // tried before length 1.
    const auto longest = std::min<std::size_t>(characters.size() - start, static_cast<std::size_t>(maxKeyCharCount_));
    std::string key;
    for (std::size_t length = longest; length >= 1; --length) {
        key.clear();
        for (std::size_t i = start; i < start + length; ++i) key += characters[i];
        const auto found = entries_.find(mandarintext::composedKey(key));
        // The match points into entries_, so it must not outlive this lexicon.
        if (found != entries_.end()) return Match{length, &found->second};
    }
    return std::nullopt;
}

}  // namespace ombrisonic

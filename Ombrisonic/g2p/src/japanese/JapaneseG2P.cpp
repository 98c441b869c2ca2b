/*
 * Loads the Japanese dictionary and a word list from one directory, then turns text into phonemes,
 * throwing where the result would be empty. The constructor builds the tokenizer first and then
 * fills the word set. phonemize trims its input and passes both to JapaneseCutlet, which uses the
 * set to join neighbouring tokens.
 */
#include "ombrisonic/g2p/japanese/JapaneseG2P.h"

#include "G2PText.h"
#include "ombrisonic/foundation/MappedData.h"
#include "ombrisonic/g2p/KokoroAneError.h"

#include <unicode/uchar.h>

#include <system_error>

namespace ombrisonic {

namespace {

bool isWordListLineBreak(char32_t c) {
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == U'\u0085' || c == U'\u2028' || c == U'\u2029';
}

// The space separator category includes the ideographic space U+3000 as well as the ASCII one.
// Line breaks are not blanks here, since the text is already split on them.
bool isWordListBlank(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string japaneseTrimmed(std::string_view text) {
    const std::u32string scalars = g2ptext::scalars(text);
    std::size_t first = 0;
    std::size_t last = scalars.size();
    const auto blank = [](char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0; };
    while (first < last && blank(scalars[first])) ++first;
    while (last > first && blank(scalars[last - 1])) --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i) g2ptext::appendScalar(out, scalars[i]);
    return out;
}

std::shared_ptr<const JapaneseMecabDictionary> loadJapaneseDictionary(const std::filesystem::path& directory) {
    return std::make_shared<const JapaneseMecabDictionary>(directory);
}

}  // namespace

JapaneseG2P::JapaneseG2P(const std::filesystem::path& directory) : tokenizer_(loadJapaneseDictionary(directory)) {
    const std::filesystem::path path = directory / "ja_words.txt";
    const auto data = MappedData::mapFile(path);
    // Checked before parsing, so a badly encoded list fails construction with its path in the
    // error.
    if (!g2ptext::isValidUtf8(data->bytes())) {
        throw std::filesystem::filesystem_error("ja_words.txt is not valid UTF-8", path,
                                                std::make_error_code(std::errc::illegal_byte_sequence));
    }
    // The view borrows the bytes mapped by data, which has to outlive the parse.
    dictionaryWords_ = parseWordList(
        std::string_view(reinterpret_cast<const char*>(data->bytes().data()), data->bytes().size()));
}

JapaneseCutlet::WordSet JapaneseG2P::parseWordList(std::string_view text) {
    JapaneseCutlet::WordSet words;
    const std::u32string scalars = g2ptext::scalars(text);
    std::size_t start = 0;
    const auto addLine = [&](std::size_t from, std::size_t to) {
        if (from == to) return;
        while (from < to && isWordListBlank(scalars[from])) ++from;
        while (to > from && isWordListBlank(scalars[to - 1])) --to;
        std::string line;
        for (std::size_t i = from; i < to; ++i) g2ptext::appendScalar(line, scalars[i]);
        words.insert(std::move(line));
    };
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        if (!isWordListLineBreak(scalars[i])) continue;
        addLine(start, i);
        // CR LF is one separator.
        if (scalars[i] == U'\r' && i + 1 < scalars.size() && scalars[i + 1] == U'\n') ++i;
        start = i + 1;
    }
    // Adds a last line that has no break after it. If the text ends in a break, start equals the
    // size and nothing is added.
    addLine(start, scalars.size());
    return words;
}

std::string JapaneseG2P::phonemize(std::string_view text) const {
    const std::string trimmed = japaneseTrimmed(text);
    if (trimmed.empty()) throw KokoroAneError::inputProcessingFailed("Japanese G2P received empty text.");
    std::string result = JapaneseCutlet::phonemize(trimmed, tokenizer_, dictionaryWords_);
    // Text that is not blank can still end here, for example when its words are unknown and of a
    // type that wordPhonemes leaves silent.
    if (result.empty()) {
        throw KokoroAneError::inputProcessingFailed("Japanese G2P produced no phonemes for '" + std::string(text) + "'.");
    }
    return result;
}

}  // namespace ombrisonic

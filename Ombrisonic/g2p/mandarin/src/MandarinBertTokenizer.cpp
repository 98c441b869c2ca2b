/*
 * Reads a BERT vocabulary and turns a list of characters into fixed-length model inputs. load
 * numbers the lines from 0 and hands the map to the constructor, which insists on four special
 * tokens; encode then writes [CLS], one id per non-whitespace character that fits, [SEP] and
 * padding. Vocabulary keys and looked-up characters are both composed, so equivalent spellings of
 * a character find the same id.
 */
#include "ombrisonic/g2p/mandarin/MandarinBertTokenizer.h"

#include "G2PText.h"
#include "MandarinText.h"
#include "ombrisonic/foundation/MappedData.h"

#include <string_view>

namespace ombrisonic {

MandarinBertTokenizer::LoadError MandarinBertTokenizer::LoadError::missingSpecialToken(const std::string& token) {
    return LoadError(Case::missingSpecialToken, "BERT vocab is missing required special token '" + token + "'");
}

MandarinBertTokenizer::LoadError MandarinBertTokenizer::LoadError::emptyVocab(const std::filesystem::path& url) {
    return LoadError(Case::emptyVocab, "BERT vocab at " + url.string() + " is empty");
}

// Tokens that become equal once composed share one entry, and the last one visited wins. A
// vocabulary lacking a special token throws here, so encode can use the four ids unchecked.
MandarinBertTokenizer::MandarinBertTokenizer(Vocab vocab) {
    vocab_.reserve(vocab.size());
    for (auto& [token, id] : vocab) vocab_.insert_or_assign(g2ptext::nfc(token), id);
    const auto special = [&](const char* token) {
        const auto found = vocab_.find(token);
        if (found == vocab_.end()) throw LoadError::missingSpecialToken(token);
        return found->second;
    };
    clsId_ = special("[CLS]");
    sepId_ = special("[SEP]");
    padId_ = special("[PAD]");
    unkId_ = special("[UNK]");
}

MandarinBertTokenizer MandarinBertTokenizer::load(const std::filesystem::path& vocabURL) {
    const auto data = MappedData::mapFile(vocabURL);
    const auto bytes = data->bytes();
    if (!g2ptext::isValidUtf8(bytes)) throw std::runtime_error(vocabURL.string() + " is not valid UTF-8");
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.empty()) throw LoadError::emptyVocab(vocabURL);
    // Kept in file order so that a later duplicate line wins.
    Vocab vocab;
    std::int32_t id = 0;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        const bool last = end == std::string_view::npos;
        // The empty piece after a final newline adds no entry, but a blank line inside the file
        // keeps its id: "a\n\nb\n" gives a 0, the empty token 1 and b 2.
        if (!(last && piece.empty())) vocab.insert_or_assign(g2ptext::nfc(piece), id);
        if (last) break;
        ++id;
        start = end + 1;
    }
    return MandarinBertTokenizer(std::move(vocab));
}

MandarinBertTokenizer::Encoded MandarinBertTokenizer::encode(const std::vector<std::string>& chars,
                                                             std::int64_t maxLength) const {
    if (maxLength < 2) throw std::invalid_argument("BERT sequence length must be at least 2");
    const auto length = static_cast<std::size_t>(maxLength);
    Encoded encoded;
    encoded.inputIds.reserve(length);
    encoded.inputIds.push_back(clsId_);
    encoded.tokenPositionForChar.reserve(chars.size());
    for (const auto& character : chars) {
        // Whitespace produces no token but still records a position, that of the next token, to
        // stay aligned with chars: 你, space, 好 gives 1, 2, 2.
        if (g2ptext::isWhitespaceCharacter(character)) {
            encoded.tokenPositionForChar.push_back(static_cast<std::int64_t>(encoded.inputIds.size()));
            continue;
        }
        // Keeps one slot for [SEP]: with length 5 the loop stops after [CLS] and three characters.
        // Characters from there on get no position, so tokenPositionForChar may be shorter than
        // chars.
        if (encoded.inputIds.size() > length - 2) break;
        encoded.tokenPositionForChar.push_back(static_cast<std::int64_t>(encoded.inputIds.size()));
        const auto found = vocab_.find(mandarintext::composedKey(character));
        encoded.inputIds.push_back(found == vocab_.end() ? unkId_ : found->second);
    }
    encoded.inputIds.push_back(sepId_);
    // Sized before the padding goes in, so the ones cover just [CLS], the characters and [SEP].
    encoded.attentionMask.assign(encoded.inputIds.size(), 1);
    encoded.inputIds.resize(length, padId_);
    encoded.attentionMask.resize(length, 0);
    encoded.tokenTypeIds.assign(length, 0);
    return encoded;
}

}  // namespace ombrisonic

/*
 * Turns one word of a given language into phoneme characters with an encoder and decoder pair that
 * works on bytes. The language goes in as a text prefix, the bytes of prefix and word become token
 * ids, the encoder runs once, and the decoder then generates ids that are turned back into UTF-8
 * and split into characters. The models are loaded on first use, and one mutex guards them and
 * every prediction. Instances can be shared per models folder through a registry that holds them
 * weakly.
 */
#include "ombrisonic/g2p/MultilingualG2PModel.h"

#include "G2PText.h"
#include "GreedyDecoding.h"
#include "ModelsRoot.h"
#include "WeakModelRegistry.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "ombrisonic/g2p/G2PModel.h"
#include "platform/ml/ML.h"

#include <unicode/uchar.h>

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

struct MultilingualLanguageRow {
    MultilingualG2PLanguage language;
    std::string_view code;
    char voiceLetter;
};

// rawValue uses the enumerator's value as an index, so each row must stand at the position of its
// enumerator. allCases takes its order from here too.
constexpr std::array<MultilingualLanguageRow, 9> multilingualLanguageRows{{
    {MultilingualG2PLanguage::americanEnglish, "eng-us", 'a'},
    {MultilingualG2PLanguage::britishEnglish, "eng-uk", 'b'},
    {MultilingualG2PLanguage::spanish, "spa", 'e'},
    {MultilingualG2PLanguage::french, "fra", 'f'},
    {MultilingualG2PLanguage::hindi, "hin", 'h'},
    {MultilingualG2PLanguage::italian, "ita", 'i'},
    {MultilingualG2PLanguage::japanese, "jpn", 'j'},
    {MultilingualG2PLanguage::brazilianPortuguese, "por-bz", 'p'},
    {MultilingualG2PLanguage::mandarinChinese, "cmn", 'z'},
}};

// A character dropped from the output: only space separators (Zs) and tabs.
bool isBlankPhonemeCharacter(std::string_view character) {
    // One scalar that is not blank keeps the whole character, so a space carrying a combining mark
    // stays, and so does a newline.
    for (const char32_t scalar : g2ptext::scalars(character)) {
        if (scalar != U'\t' && u_charType(static_cast<UChar32>(scalar)) != U_SPACE_SEPARATOR) return false;
    }
    return true;
}

}  // namespace

namespace MultilingualG2PLanguages {

const std::array<MultilingualG2PLanguage, 9>& allCases() {
    static const std::array<MultilingualG2PLanguage, 9> cases = [] {
        std::array<MultilingualG2PLanguage, 9> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = multilingualLanguageRows[i].language;
        return out;
    }();
    return cases;
}

std::string_view rawValue(MultilingualG2PLanguage language) {
    return multilingualLanguageRows[static_cast<std::size_t>(language)].code;
}

std::string_view charsiuCode(MultilingualG2PLanguage language) { return rawValue(language); }

// Spanish gives "<spa>: ", and the word follows directly after the space.
std::string prefix(MultilingualG2PLanguage language) { return "<" + std::string(rawValue(language)) + ">: "; }

std::optional<MultilingualG2PLanguage> fromRawValue(std::string_view raw) {
    for (const auto& row : multilingualLanguageRows) {
        if (row.code == raw) return row.language;
    }
    return std::nullopt;
}

// Reads the first two characters of a voice name: a language letter, then "f" or "m". "af" at the
// start gives American English, while "ax", "Af" or a single character gives nothing.
std::optional<MultilingualG2PLanguage> fromKokoroVoice(std::string_view voice) {
    const auto characters = g2ptext::graphemes(voice);
    if (characters.size() < 2) return std::nullopt;
    if (characters[1] != "f" && characters[1] != "m") return std::nullopt;
    for (const auto& row : multilingualLanguageRows) {
        if (characters[0] == std::string(1, row.voiceLetter)) return row.language;
    }
    return std::nullopt;
}

}  // namespace MultilingualG2PLanguages

MultilingualG2PError MultilingualG2PError::modelLoadFailed(const std::string& detail) {
    return {Code::modelLoadFailed, "Failed to load multilingual G2P CoreML model: " + detail};
}

MultilingualG2PError MultilingualG2PError::encoderPredictionFailed() {
    return {Code::encoderPredictionFailed, "Multilingual G2P encoder prediction failed."};
}

MultilingualG2PError MultilingualG2PError::decoderPredictionFailed() {
    return {Code::decoderPredictionFailed, "Multilingual G2P decoder prediction failed."};
}

std::shared_ptr<MultilingualG2PModel> MultilingualG2PModel::shared() { return shared(std::nullopt); }

std::shared_ptr<MultilingualG2PModel> MultilingualG2PModel::shared(
    const std::optional<std::filesystem::path>& directory) {
    const std::string key = G2PModel::canonicalModelsDirectoryKey(directory);
    // The factory runs inside this call, under the registry's lock, so capturing the directory by
    // reference is enough. Construction loads no models, which keeps the time under that lock
    // short.
    return g2pdetail::WeakModelRegistry<MultilingualG2PModel>::instance().lookupOrCreate(
        key, [&directory] { return std::make_shared<MultilingualG2PModel>(directory); });
}

MultilingualG2PModel::MultilingualG2PModel(std::optional<std::filesystem::path> modelsDirectory)
    : modelsDirectory_(std::move(modelsDirectory)), logger_("com.ombrisonic.tts", "MultilingualG2PModel") {}

MultilingualG2PModel::~MultilingualG2PModel() = default;

bool MultilingualG2PModel::isLoaded() const {
    std::lock_guard lock(mutex_);
    return encoder_ && decoder_;
}

ml::ModelRunStatistics MultilingualG2PModel::runStatistics() const {
    std::lock_guard lock(mutex_);
    return g2pdetail::combinedRunStatistics({encoder_, decoder_});
}

void MultilingualG2PModel::loadModels() {
    std::lock_guard lock(mutex_);
    loadModelsLocked();
}

// The caller must hold mutex_. Both members are set only after the pair has loaded, so a load that
// throws leaves them unset and the next call tries again.
void MultilingualG2PModel::loadModelsLocked() {
    if (encoder_ && decoder_) return;
    const std::filesystem::path folder = g2pdetail::resolvedModelsRoot(modelsDirectory_) / "kokoro";
    auto models = g2pdetail::loadEncoderDecoder(folder, ModelNames::MultilingualG2P::encoderFile,
                                                ModelNames::MultilingualG2P::decoderFile,
                                                MultilingualG2PError::modelLoadFailed);
    encoder_ = std::move(models.encoder);
    decoder_ = std::move(models.decoder);
    logger_.info("Loaded multilingual G2P CoreML models from " + folder.string());
}

std::optional<std::vector<std::string>> MultilingualG2PModel::phonemize(const std::string& word,
                                                                         MultilingualG2PLanguage language) {
    // Held through loading, encoding and decoding, so calls on one instance run one after another.
    std::lock_guard lock(mutex_);
    try {
        loadModelsLocked();
    } catch (...) {
        // Outside CI a load failure reaches the caller. Under CI it becomes a missing result, so
        // callers there must cope with no phonemes.
        if (!g2pdetail::runningUnderCi()) throw;
        logger_.warning("Multilingual G2P unavailable in CI, returning nil for word: " + word);
        return std::nullopt;
    }
    if (!encoder_ || !decoder_) return std::nullopt;

    const std::string text = MultilingualG2PLanguages::prefix(language) + word;
    std::vector<std::int32_t> ids;
    ids.reserve(text.size());
    // The cast to unsigned char matters where char is signed: byte 0xC3 must count as 195, not
    // -61. The offset added here is taken off again when the output is read.
    for (const char byte : text) ids.push_back(static_cast<std::int32_t>(static_cast<unsigned char>(byte)) + byteOffset);
    // There is no padding, so every position is attended to. The encoder and each decoder run use
    // the same mask.
    std::vector<std::int32_t> ones(ids.size(), 1);
    const auto count = static_cast<std::int64_t>(ids.size());
    const auto attentionMask = g2pdetail::int32PrefixView(ones, count);
    const ml::DictionaryFeatureProvider encoderInput(
        {{"input_ids", g2pdetail::int32PrefixView(ids, count)}, {"attention_mask", attentionMask}});
    // Computed once per word and handed to each decoder run.
    const auto hidden = g2pdetail::predictOutput(*encoder_, encoderInput, "last_hidden_state",
                                                 MultilingualG2PError::encoderPredictionFailed);

    // Each run takes the pad id [0] + everything generated so far.
    std::vector<std::int32_t> tokens(maxDecodeSteps + 1, padTokenId);
    const auto inputFor = [&](std::int64_t rows) {
        return ml::DictionaryFeatureProvider({{"decoder_input_ids", g2pdetail::int32PrefixView(tokens, rows)},
                                              {"encoder_hidden_states", hidden},
                                              {"encoder_attention_mask", attentionMask}});
    };
    const std::int64_t rows = g2pdetail::greedyDecode(*decoder_, tokens, maxDecodeSteps, eosTokenId, inputFor,
                                                      MultilingualG2PError::decoderPredictionFailed);

    std::vector<unsigned char> bytes;
    // Starts at 1 to leave out the start token.
    for (std::int64_t i = 1; i < rows; ++i) {
        const std::int32_t byte = tokens[static_cast<std::size_t>(i)] - byteOffset;
        // Ids that stand for no byte are dropped: one below byteOffset turns negative here, and
        // one past the byte range exceeds 255.
        if (byte >= 0 && byte <= 255) bytes.push_back(static_cast<unsigned char>(byte));
    }
    // Bytes that stop inside a multi-byte character, or are otherwise malformed, give no result
    // rather than a broken string.
    if (bytes.empty() || !g2ptext::isValidUtf8(bytes)) return std::nullopt;
    std::vector<std::string> characters;
    for (auto& character : g2ptext::graphemes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        if (!isBlankPhonemeCharacter(character)) characters.push_back(std::move(character));
    }
    // Output made only of blanks gives an empty list, which is not the same as the missing result
    // above.
    return characters;
}

}  // namespace ombrisonic

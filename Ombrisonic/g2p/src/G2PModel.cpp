/*
 * Turns one word into phoneme symbols by encoding its characters and then decoding greedily with a
 * second model. phonemize is the main path: it loads the vocabulary and both models on first use,
 * maps the word to ids, runs the two models and maps the resulting ids back to symbols. shared
 * obtains instances from a registry under a key made from the models directory. One mutex guards
 * the loaded state and is held through the whole of a phonemize call; loadModelsLocked and
 * inputIds rely on their caller holding it.
 */
#include "ombrisonic/g2p/G2PModel.h"

#include "G2PText.h"
#include "GreedyDecoding.h"
#include "JsonFile.h"
#include "ModelsRoot.h"
#include "WeakModelRegistry.h"
#include "ombrisonic/foundation/ModelNamesSynthesis.h"
#include "platform/ml/ML.h"

#include <charconv>
#include <fmt/format.h>

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

// "+12", "-3" and "7" parse; anything else (blanks, trailing text, overflow) does not.
std::optional<std::int64_t> parseG2PIdKey(const std::string& text) {
    // The sign is taken off by hand because from_chars accepts no plus sign, and no minus sign for
    // an unsigned target. A second sign, as in +-5, therefore fails to parse.
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // from_chars stops at the first character that is not a digit and still reports success, so
    // comparing the end is what rejects 12x. Overflow arrives as an error code.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // Checking the magnitude before the cast keeps both the value and its negation in range. The
    // lowest 64-bit integer is refused as well, since its magnitude is one above the maximum.
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

}  // namespace

G2PModelError G2PModelError::vocabLoadFailed(const std::string& detail) {
    return {Code::vocabLoadFailed, std::string("Failed to load G2P ") + ModelNames::G2P::vocabularyFile + ": " + detail};
}

G2PModelError G2PModelError::modelLoadFailed(const std::string& detail) {
    return {Code::modelLoadFailed, "Failed to load G2P CoreML model: " + detail};
}

G2PModelError G2PModelError::encoderPredictionFailed() {
    return {Code::encoderPredictionFailed, "G2P encoder prediction failed."};
}

G2PModelError G2PModelError::decoderPredictionFailed() {
    return {Code::decoderPredictionFailed, "G2P decoder prediction failed."};
}

std::shared_ptr<G2PModel> G2PModel::shared() { return shared(std::nullopt); }

std::shared_ptr<G2PModel> G2PModel::shared(const std::optional<std::filesystem::path>& directory) {
    // The factory captures directory by reference, so it has to run before this call returns.
    const std::string key = canonicalModelsDirectoryKey(directory);
    return g2pdetail::WeakModelRegistry<G2PModel>::instance().lookupOrCreate(
        key, [&directory] { return std::make_shared<G2PModel>(directory); });
}

std::string G2PModel::canonicalModelsDirectoryKey(const std::optional<std::filesystem::path>& directory) {
    return g2pdetail::modelsDirectoryKey(directory);
}

// Construction reads no files. A wrong directory shows up at the first loadModels or phonemize.
G2PModel::G2PModel(std::optional<std::filesystem::path> modelsDirectory)
    : logger_("com.ombrisonic.tts", "G2PModel"), modelsDirectory_(std::move(modelsDirectory)) {}

G2PModel::~G2PModel() = default;

bool G2PModel::isLoaded() const {
    std::lock_guard lock(mutex_);
    return graphemeToId_ && encoder_ && decoder_;
}

ml::ModelRunStatistics G2PModel::runStatistics() const {
    std::lock_guard lock(mutex_);
    return g2pdetail::combinedRunStatistics({encoder_, decoder_});
}

void G2PModel::loadModels() {
    std::lock_guard lock(mutex_);
    loadModelsLocked();
}

void G2PModel::loadModelsLocked() {
    // The models are stored last, so a load that fails after the vocabulary leaves this test false
    // and the next call starts again from the vocabulary file.
    if (graphemeToId_ && encoder_ && decoder_) return;
    const std::filesystem::path folder = g2pdetail::resolvedModelsRoot(modelsDirectory_) / "kokoro";

    const std::filesystem::path vocabularyPath = folder / ModelNames::G2P::vocabularyFile;
    if (!std::filesystem::exists(vocabularyPath)) {
        throw G2PModelError::vocabLoadFailed(std::string(ModelNames::G2P::vocabularyFile) + " not found at " +
                                             vocabularyPath.string());
    }
    const nlohmann::json document = g2pjson::readJsonFile(vocabularyPath);
    const auto invalid = [] { return G2PModelError::vocabLoadFailed("invalid JSON structure"); };
    if (!document.is_object()) throw invalid();
    const auto graphemes = document.find("grapheme_to_id");
    const auto phonemes = document.find("id_to_phoneme");
    if (graphemes == document.end() || !graphemes->is_object()) throw invalid();
    if (phonemes == document.end() || !phonemes->is_object()) throw invalid();

    // Both maps are filled as locals and moved into the members after all entries have passed, so
    // an invalid file leaves the members as they were.
    std::unordered_map<std::string, std::int32_t> graphemeToId;
    for (const auto& [key, value] : graphemes->items()) {
        // Ids go into 32-bit inputs: one that does not fit rejects the file like a non-integer.
        const auto id = g2pjson::int32Value(value);
        if (!id) throw invalid();
        // Longer keys are skipped because inputIds looks up one grapheme at a time. Both sides use
        // NFC, so e with a combining accent finds the entry for é.
        if (g2ptext::graphemes(key).size() == 1) graphemeToId[g2ptext::nfc(key)] = *id;
    }
    std::unordered_map<std::int64_t, std::string> idToPhoneme;
    for (const auto& [key, value] : phonemes->items()) {
        if (!value.is_string()) throw invalid();
        // A key that is not an integer is skipped, whereas a phoneme that is not a string rejects
        // the whole file.
        if (const auto id = parseG2PIdKey(key)) idToPhoneme[*id] = value.get<std::string>();
    }
    // The sizes are taken before the moves, after which the local maps have no dependable content.
    const std::size_t graphemeCount = graphemeToId.size();
    const std::size_t phonemeCount = idToPhoneme.size();
    graphemeToId_ = std::move(graphemeToId);
    idToPhoneme_ = std::move(idToPhoneme);
    // These ids are optional: if one is absent or does not convert to 32 bits, the member keeps
    // the value it had.
    for (const auto& [name, target] : {std::pair{"bos_token_id", &bosTokenId_}, std::pair{"eos_token_id", &eosTokenId_},
                                       std::pair{"unk_token_id", &unkTokenId_}}) {
        if (const auto found = document.find(name); found != document.end()) {
            if (const auto id = g2pjson::int32Value(*found)) *target = *id;
        }
    }
    logger_.info(fmt::format("Loaded G2P vocab ({} graphemes, {} phonemes)", graphemeCount, phonemeCount));

    auto models = g2pdetail::loadEncoderDecoder(folder, ModelNames::G2P::encoderFile, ModelNames::G2P::decoderFile,
                                                G2PModelError::modelLoadFailed);
    encoder_ = std::move(models.encoder);
    decoder_ = std::move(models.decoder);
    logger_.info("Loaded G2P CoreML models");
}

// The vocabulary must be loaded, since the map is dereferenced unchecked. The result has two ids
// more than the word has graphemes: cat gives five, and an empty word gives just the start and end
// ids. Unknown characters become the unknown id, so positions stay aligned with the word.
std::vector<std::int32_t> G2PModel::inputIds(const std::string& word) const {
    std::vector<std::int32_t> ids;
    ids.push_back(bosTokenId_);
    for (const auto& character : g2ptext::graphemes(word)) {
        const auto found = graphemeToId_->find(g2ptext::nfc(character));
        ids.push_back(found == graphemeToId_->end() ? unkTokenId_ : found->second);
    }
    ids.push_back(eosTokenId_);
    return ids;
}

std::optional<std::vector<std::string>> G2PModel::phonemize(const std::string& word) {
    std::lock_guard lock(mutex_);
    try {
        loadModelsLocked();
    } catch (...) {
        // Under CI a failed load becomes a warning and an empty result; elsewhere the original
        // exception goes on to the caller. This covers loading alone, so prediction errors further
        // down are thrown in both settings.
        if (!g2pdetail::runningUnderCi()) throw;
        logger_.warning("G2P unavailable in CI, returning nil for word: " + word);
        return std::nullopt;
    }
    if (!graphemeToId_ || !idToPhoneme_ || !encoder_ || !decoder_) return std::nullopt;

    std::vector<std::int32_t> ids = inputIds(word);
    // The array is a view of ids, so that vector must neither be resized nor go away while the
    // encoder input is in use.
    const auto inputArray = g2pdetail::int32PrefixView(ids, static_cast<std::int64_t>(ids.size()));
    const ml::DictionaryFeatureProvider encoderInput({{"input_ids", inputArray}});
    const auto hidden = g2pdetail::predictOutput(*encoder_, encoderInput, "encoder_hidden_states",
                                                 G2PModelError::encoderPredictionFailed);

    // Ids and positions are views of these buffers, the mask is refilled in place.
    std::vector<std::int32_t> tokens(maxDecodeSteps + 1, 0);
    std::vector<std::int32_t> positions(maxDecodeSteps + 1, 0);
    // Sized for the largest step. Smaller steps use the front of the buffer, so inputFor must not
    // be called with more than maxDecodeSteps rows.
    std::vector<float> mask(static_cast<std::size_t>(maxDecodeSteps * maxDecodeSteps), 0.0F);
    // Positions are fixed in advance and start at 2: slot 0 holds 2, slot 1 holds 3. A step then
    // needs just a longer prefix.
    for (int i = 0; i <= maxDecodeSteps; ++i) positions[static_cast<std::size_t>(i)] = i + 2;
    tokens[0] = bosTokenId_;
    // Builds the decoder input for the first rows tokens. The mask is written anew on each call
    // because its row length is rows itself: with 3 rows, row 1 lies at offsets 3 to 5 and holds
    // 0, 0, -10000. A token can thus attend to itself and earlier ones, while later ones are
    // pushed down.
    const auto inputFor = [&](std::int64_t rows) {
        for (std::int64_t i = 0; i < rows; ++i) {
            for (std::int64_t j = 0; j < rows; ++j) mask[static_cast<std::size_t>(i * rows + j)] = j <= i ? 0.0F : -10000.0F;
        }
        // The array refers to the shared mask buffer, so the next inputFor call changes what an
        // earlier provider shows; each provider must be used before the next is made. Strides
        // count elements, not bytes.
        const auto maskArray = std::make_shared<ml::MultiArray>(mask.data(), std::vector<std::int64_t>{1, rows, rows},
                                                                ml::DataType::float32,
                                                                std::vector<std::int64_t>{rows * rows, rows, 1});
        return ml::DictionaryFeatureProvider({{"decoder_input_ids", g2pdetail::int32PrefixView(tokens, rows)},
                                              {"position_ids", g2pdetail::int32PrefixView(positions, rows)},
                                              {"causal_mask", maskArray},
                                              {"encoder_hidden_states", hidden}});
    };
    // tokens goes in directly and is also what inputFor's views show, so an id written there is
    // part of the next step's input without copying.
    const std::int64_t count = g2pdetail::greedyDecode(*decoder_, tokens, maxDecodeSteps, eosTokenId_, inputFor,
                                                       G2PModelError::decoderPredictionFailed);

    std::vector<std::string> symbols;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t id = tokens[static_cast<std::size_t>(i)];
        // The range read here begins at slot 0, which was set to the start id, so control ids have
        // to be dropped before the lookup. Id 0 is dropped even if the vocabulary has a phoneme
        // for it.
        if (id == 0 || id == bosTokenId_ || id == eosTokenId_ || id == unkTokenId_) continue;
        // An id without a phoneme is left out silently, so the result can be shorter than the
        // decoded sequence.
        if (const auto found = idToPhoneme_->find(id); found != idToPhoneme_->end()) symbols.push_back(found->second);
    }
    // A decode that yields no symbols is reported as no value, so a returned list is never empty.
    if (symbols.empty()) return std::nullopt;
    return symbols;
}

}  // namespace ombrisonic

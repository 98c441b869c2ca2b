/*
 * Runs text to speech from end to end: it loads the models and the character table once, then
 * turns text into one sample buffer. initialize() builds a model store and a synthesizer and
 * publishes both together under the mutex; a set synthesizer is what marks the manager as ready.
 * synthesize() copies those pointers, splits the text into chunks, runs them in order and joins
 * the audio with silence between them. cleanup() drops both, after which initialize() must run
 * again before synthesize().
 */
#include "ombrisonic/tts/supertonic3/Supertonic3Manager.h"

#include "ombrisonic/tts/frontend/ComputeUnitsName.h"
#include "ombrisonic/tts/supertonic3/Supertonic3ModelStore.h"
#include "ombrisonic/tts/supertonic3/Supertonic3Synthesizer.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>

namespace ombrisonic {
namespace fs = std::filesystem;

namespace {

// Reads the whole file and accepts only a JSON array of integers. Open, parse and type failures
// inside the try block all leave as unicodeIndexerLoadFailed, so callers handle one error case.
std::vector<std::int64_t> supertonic3ReadIndexer(const fs::path& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + path.string());
        std::ostringstream buffer;
        buffer << in.rdbuf();
        const auto json = nlohmann::json::parse(std::move(buffer).str());
        if (!json.is_array()) throw std::runtime_error("not a JSON array");
        std::vector<std::int64_t> indexer;
        indexer.reserve(json.size());
        for (const auto& value : json) {
            // This must come before the conversion below: the JSON library keeps non-negative
            // integers as unsigned 64-bit, and get<std::int64_t>() would turn 9223372036854775808
            // into a negative number without an error.
            if (value.is_number_unsigned() &&
                value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                throw std::runtime_error("value out of the signed 64-bit range");
            }
            if (!value.is_number_integer()) throw std::runtime_error("not an array of integers");
            indexer.push_back(value.get<std::int64_t>());
        }
        return indexer;
    } catch (const std::exception& e) {
        throw Supertonic3Error::unicodeIndexerLoadFailed(e.what());
    }
}

}  // namespace

Supertonic3Manager::Supertonic3Manager(std::optional<fs::path> directory, platform::ml::ComputeUnits computeUnits,
                                       Supertonic3VectorEstimator vectorEstimator)
    : directory_(std::move(directory)), computeUnits_(computeUnits), vectorEstimatorOption_(vectorEstimator) {}

Supertonic3Manager::~Supertonic3Manager() = default;

std::unique_ptr<Supertonic3Manager> Supertonic3Manager::downloadAndCreate(std::optional<fs::path> cacheDirectory,
                                                                          platform::ml::ComputeUnits computeUnits,
                                                                          Supertonic3VectorEstimator vectorEstimator) {
    auto manager = std::make_unique<Supertonic3Manager>(std::move(cacheDirectory), computeUnits, vectorEstimator);
    manager->initialize();
    return manager;
}

bool Supertonic3Manager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(synthesizer_);
}

// Loading runs outside the lock, so isAvailable() and synthesize() can answer during a long
// download instead of blocking. The members are set only after every step has succeeded; an
// exception leaves the manager as it was, and the call can be repeated.
void Supertonic3Manager::initialize() {
    {
        std::lock_guard lock(mutex_);
        if (synthesizer_) return;
    }
    auto store = std::make_shared<Supertonic3ModelStore>(directory_, computeUnits_, vectorEstimatorOption_);
    store->loadIfNeeded();
    auto indexer = supertonic3ReadIndexer(store->repoDir() / "unicode_indexer.json");
    auto synthesizer =
        std::make_shared<const Supertonic3Synthesizer>(store, Supertonic3UnicodeProcessor(std::move(indexer)));
    {
        std::lock_guard lock(mutex_);
        store_ = std::move(store);
        synthesizer_ = std::move(synthesizer);
    }
    logger_.info("Supertonic-3 ready (compute units: " + computeUnitsName(static_cast<std::int64_t>(computeUnits_)) +
                 ")");
}

Supertonic3Manager::Result Supertonic3Manager::synthesize(std::string_view text, std::string_view language,
                                                          const Supertonic3VoiceStyle& style, std::int64_t totalSteps,
                                                          float speed, float silenceDuration,
                                                          std::optional<std::int64_t> maxChunkLength) {
    std::shared_ptr<const Supertonic3Synthesizer> synthesizer;
    std::shared_ptr<Supertonic3ModelStore> store;
    {
        // Taking copies under the lock keeps both objects alive for the whole call, even if
        // cleanup() runs meanwhile. The lock is not held during inference.
        std::lock_guard lock(mutex_);
        if (!synthesizer_) throw Supertonic3Error::notInitialized();
        synthesizer = synthesizer_;
        store = store_;
    }
    // Without an explicit limit, the default depends on both the language and the vector estimator
    // variant.
    const std::int64_t limit = maxChunkLength.value_or(
        Supertonic3Constants::defaultMaxChunkLength(language, store->vectorEstimatorOption()));
    const auto chunks = synthesizer->prepareChunks(text, language, limit);
    if (chunks.empty()) throw Supertonic3Error::emptyText();

    const float silenceSamples = static_cast<float>(store->config().ae.sampleRate) * silenceDuration;
    // Checked before the cast below, since converting a float that is out of range for the integer
    // type is undefined.
    if (silenceSamples >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
        throw Supertonic3Error::inferenceFailed("silence", "silence between chunks too long to allocate");
    }
    // Silence shorter than one sample, or negative, adds no zeros. At 24000 samples per second,
    // 0.5 s gives 12000 zeros.
    const std::int64_t silenceLength = silenceSamples >= 1.0f ? static_cast<std::int64_t>(silenceSamples) : 0;

    Result result;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        auto chunk = synthesizer->synthesizeChunk(chunks[i], language, style, totalSteps, speed);
        // The first chunk's buffer is moved in and gets no silence before it, so silence appears
        // only between chunks and never at either end.
        if (i == 0) {
            result.samples = std::move(chunk.samples);
            result.duration = chunk.duration;
            continue;
        }
        result.samples.insert(result.samples.end(), static_cast<std::size_t>(silenceLength), 0.0f);
        result.samples.insert(result.samples.end(), chunk.samples.begin(), chunk.samples.end());
        // Chunks of 1.0, 2.0 and 1.5 s with 0.3 s of silence add up as 1.0, then 3.3, then 5.1 s.
        result.duration = (chunk.duration + silenceDuration) + result.duration;
    }
    return result;
}

// The store is moved out under the lock and unloaded after it is released. A synthesis still
// running keeps its objects, but its next request for the text encoder, duration predictor or
// vocoder throws notInitialized.
void Supertonic3Manager::cleanup() {
    std::shared_ptr<Supertonic3ModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
    }
    if (store) store->unload();
}

}  // namespace ombrisonic

/*
 * Keeps the installed models, the vocabulary and the tables derived from it, and guards them with
 * one mutex. The vocabulary and the token id sets are immutable objects behind shared pointers, so
 * a reader takes the pointer under the lock and works on without it while loadModels installs
 * another set. Model sets and vocabularies are built before the lock is taken. Worker recognizers
 * and seam tables are made on demand and kept only if the set or vocabulary they came from is
 * still installed.
 */
#include "ombrisonic/asr/AsrManager.h"

#include "AsrManagerSnapshot.h"
#include "ChunkSeamTables.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/WordPieces.h"
#include "ombrisonic/foundation/ASRConstants.h"
#include "ombrisonic/foundation/MLArrayCache.h"

#include <map>

namespace ombrisonic {
namespace {

// Stands in until a vocabulary is known; the constructor and loadModels replace it with ids looked
// up in the model's own vocabulary.
std::set<int> initialPunctuationTokenIds() {
    const auto& ids = ASRConstants::punctuationTokens;
    return {ids.begin(), ids.end()};
}

std::set<int> sentenceEndingTokenIds(const AsrVocabulary& vocabulary) {
    return ASRConstants::punctuationTokenIds(std::map<int, std::string>(vocabulary.begin(), vocabulary.end()));
}

void prewarmArrayCache(MLArrayCache& cache) {
    using platform::ml::DataType;
    cache.prewarm({
        {{1, ASRConstants::maxModelSamples}, DataType::float32},  // one 15 s window
        {{1}, DataType::int32},                                   // a length scalar
        {{2, 1, ASRConstants::decoderHiddenSize}, DataType::float32},  // a two-layer decoder state
    });
}

}  // namespace

// The worker is first built on the full set and then has its decoder and joint swapped for copies
// with sessions of their own. Its other models remain those of the set.
std::shared_ptr<AsrManager> AsrManager::makeWorkerRecognizer(const ASRConfig& config, const AsrModels& models) {
    auto worker = std::make_shared<AsrManager>(config, models);
    // The decoder and the joint run once per frame or token; on shared sessions
    // the workers would queue on each session's allocator lock. The encoder
    // runs once per window and stays shared.
    const ModelPointer decoder = models.decoder() ? models.decoder()->withOwnSession() : nullptr;
    // When decoder and joint are one and the same model, the new session is shared too, so that
    // model is not opened twice. A missing model stays null.
    const ModelPointer joint =
        models.joint() == models.decoder() ? decoder : (models.joint() ? models.joint()->withOwnSession() : nullptr);
    worker->setDecoderModel(decoder);
    worker->setJointModel(joint);
    return worker;
}

// The converter is set up from config_, which holds the validated values rather than the argument.
// This relies on config_ being declared before audioConverter_, since members are initialized in
// declaration order.
AsrManager::AsrManager(ASRConfig config, const std::optional<AsrModels>& models)
    : config_(config.validated()),
      audioConverter_(std::nullopt, config_.resamplerQuality, false),
      arrayCache_(std::make_shared<MLArrayCache>()),
      punctuationTokenIds_(std::make_shared<const std::set<int>>(initialPunctuationTokenIds())) {
    // vocabulary_ must never be null: vocabulary(), seamTables() and others dereference it without
    // a check. Without models it is an empty map.
    vocabulary_ = std::make_shared<const AsrVocabulary>();
    if (models) {
        // No other thread can see the object yet, so no lock.
        asrModels_ = std::make_shared<const AsrModels>(*models);
        // Installed as loadModels does, without its log lines.
        const AsrModels& set = *asrModels_;
        preprocessorModel_ = set.preprocessor();
        encoderModel_ = set.encoder();
        encoderLadder_ = set.encoderLadder();
        decoderModel_ = set.decoder();
        jointModel_ = set.joint();
        vocabulary_ = std::make_shared<const AsrVocabulary>(set.vocabulary());
        punctuationTokenIds_ = std::make_shared<const std::set<int>>(sentenceEndingTokenIds(set.vocabulary()));
    }
    prewarmArrayCache(*arrayCache_);
    progressEmitter_.startStream();
}

AsrManager::~AsrManager() = default;

// The order matters, because decodeWindowWithRecoveryCapped accepts the first policy that gives a
// confident decode. Single policies come first, then the two full-length ones combined with the
// trimmed tail.
const std::array<InferenceLengthPolicy, 5>& AsrManager::emptyDecodeRetryOrder() {
    static const std::array<InferenceLengthPolicy, 5> order{
        InferenceLengthPolicy::encoderFull,
        InferenceLengthPolicy::preprocessorFull,
        InferenceLengthPolicy::trimmedTail,
        InferenceLengthPolicy{InferenceLengthPolicy::encoderFull, InferenceLengthPolicy::trimmedTail},
        InferenceLengthPolicy{InferenceLengthPolicy::preprocessorFull, InferenceLengthPolicy::trimmedTail},
    };
    return order;
}

// Everything is copied under one lock, so a decode never sees half of a loadModels. The shared
// pointers keep the old models and vocabulary alive for as long as the snapshot is in use, even
// after cleanup.
AsrManager::Snapshot AsrManager::snapshot() const {
    std::lock_guard lock(mutex_);
    Snapshot s;
    s.preprocessor = preprocessorModel_;
    s.encoder = encoderModel_;
    s.ladder = encoderLadder_;
    s.decoder = decoderModel_;
    s.joint = jointModel_;
    s.models = asrModels_;
    s.vocabulary = vocabulary_;
    s.punctuationTokenIds = punctuationTokenIds_;
    // Falls back to default options without storing them; predictionOptions() is the call that
    // stores.
    s.predictionOptions = predictionOptions_.value_or(platform::ml::PredictionOptions{});
    return s;
}

// Taken from the installed set, so models put in one by one through the setters leave the version
// unknown.
std::optional<AsrModelVersion> AsrManager::loadedVersion() const {
    std::lock_guard lock(mutex_);
    return asrModels_ ? std::optional<AsrModelVersion>(asrModels_->version()) : std::nullopt;
}

// ---- properties ---------------------------------------------------------------

int AsrManager::decoderLayerCount() const {
    std::lock_guard lock(mutex_);
    // One layer for tdtCtc110m only. With no set installed the answer is 2, which matches the
    // decoder state shape pre-warmed above.
    return asrModels_ && asrModels_->version() == AsrModelVersion::tdtCtc110m ? 1 : 2;
}

std::vector<double> AsrManager::encoderLadderSeconds() const {
    std::lock_guard lock(mutex_);
    std::vector<double> seconds;
    seconds.reserve(encoderLadder_.size());
    for (const EncoderLadderFunction& function : encoderLadder_) seconds.push_back(function.seconds);
    return seconds;
}

bool AsrManager::usesMelChunkContext() const {
    // A configured override wins over the model version and needs no lock.
    if (const auto forced = config_.melChunkContextOverride) return *forced;
    std::lock_guard lock(mutex_);
    // Without a set the answer is true, as for v2 and tdtCtc110m; the remaining versions give
    // false.
    if (!asrModels_) return true;
    const AsrModelVersion version = asrModels_->version();
    return version == AsrModelVersion::v2 || version == AsrModelVersion::tdtCtc110m;
}

platform::ml::PredictionOptions AsrManager::predictionOptions() {
    std::lock_guard lock(mutex_);
    if (!predictionOptions_) predictionOptions_ = platform::ml::PredictionOptions{};
    return *predictionOptions_;
}

AsrManager::ModelPointer AsrManager::encoderOutputModel() const {
    std::lock_guard lock(mutex_);
    // Without a separate encoder the preprocessor is the model that yields the encoder output.
    return encoderModel_ ? encoderModel_ : preprocessorModel_;
}

bool AsrManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    if (!decoderModel_ || !jointModel_) return false;
    // A separate encoder is required only when the installed version is known and is not
    // tdtCtc110m. For tdtCtc110m, or for models set one by one without a set, preprocessor,
    // decoder and joint are enough.
    if (!asrModels_ || asrModels_->version() == AsrModelVersion::tdtCtc110m) return preprocessorModel_ != nullptr;
    return preprocessorModel_ != nullptr && encoderModel_ != nullptr;
}

void AsrManager::setWindowHandler(WindowHandler handler) {
    std::lock_guard lock(mutex_);
    windowHandler_ = std::move(handler);
}

AsrManager::WindowHandler AsrManager::windowHandler() const {
    std::lock_guard lock(mutex_);
    return windowHandler_;
}

// Generates a locked getter and setter for one member. The getter returns by value, and that copy
// is made before the guard is destroyed, so the caller never holds a reference to guarded state.
#define TV_ASR_FIELD(Getter, Setter, Type, member)          \
    Type AsrManager::Getter() const {                       \
        std::lock_guard lock(mutex_);                       \
        return member;                                      \
    }                                                       \
    void AsrManager::Setter(Type value) {                   \
        std::lock_guard lock(mutex_);                       \
        member = std::move(value);                          \
    }

// These setters change the working model only. The set returned by asrModels() is untouched, and
// so is whatever is derived from it, such as loadedVersion().
TV_ASR_FIELD(preprocessorModel, setPreprocessorModel, AsrManager::ModelPointer, preprocessorModel_)
TV_ASR_FIELD(encoderModel, setEncoderModel, AsrManager::ModelPointer, encoderModel_)
TV_ASR_FIELD(encoderLadder, setEncoderLadder, std::vector<EncoderLadderFunction>, encoderLadder_)
TV_ASR_FIELD(decoderModel, setDecoderModel, AsrManager::ModelPointer, decoderModel_)
TV_ASR_FIELD(jointModel, setJointModel, AsrManager::ModelPointer, jointModel_)
#undef TV_ASR_FIELD

std::optional<AsrModels> AsrManager::asrModels() const {
    std::lock_guard lock(mutex_);
    return asrModels_ ? std::optional<AsrModels>(*asrModels_) : std::nullopt;
}

// Replaces the set alone. The working models, the vocabulary and the punctuation ids stay as they
// are; loadModels is the call that changes them together.
void AsrManager::setAsrModels(std::optional<AsrModels> models) {
    auto installed = models ? std::make_shared<const AsrModels>(std::move(*models)) : nullptr;
    std::lock_guard lock(mutex_);
    asrModels_ = std::move(installed);
}

AsrVocabulary AsrManager::vocabulary() const {
    std::lock_guard lock(mutex_);
    return *vocabulary_;
}

// Each call installs a new object, and seamTables() notices the change by comparing pointers. The
// punctuation ids are not recomputed here.
void AsrManager::setVocabulary(AsrVocabulary vocabulary) {
    auto shared = std::make_shared<const AsrVocabulary>(std::move(vocabulary));
    std::lock_guard lock(mutex_);
    vocabulary_ = std::move(shared);
}

std::set<int> AsrManager::punctuationTokenIds() const {
    std::lock_guard lock(mutex_);
    return *punctuationTokenIds_;
}

void AsrManager::setPunctuationTokenIds(std::set<int> ids) {
    auto shared = std::make_shared<const std::set<int>>(std::move(ids));
    std::lock_guard lock(mutex_);
    punctuationTokenIds_ = std::move(shared);
}

// ---- lifecycle ----------------------------------------------------------------

void AsrManager::loadModels(const AsrModels& models) {
    logger_.info("Loading AsrManager with provided models");
    // Built outside the lock: the vocabulary copies are the expensive part.
    auto set = std::make_shared<const AsrModels>(models);
    auto vocabulary = std::make_shared<const AsrVocabulary>(models.vocabulary());
    auto punctuation = std::make_shared<const std::set<int>>(sentenceEndingTokenIds(models.vocabulary()));
    std::vector<std::shared_ptr<AsrManager>> oldWorkers;  // released outside the lock
    {
        std::lock_guard lock(mutex_);
        // The kept workers were built from the former set, so they are dropped together with it.
        // Swapping them out lets their destructors run after the mutex is released.
        oldWorkers.swap(workers_);
        asrModels_ = std::move(set);
        preprocessorModel_ = models.preprocessor();
        encoderModel_ = models.encoder();
        encoderLadder_ = models.encoderLadder();
        decoderModel_ = models.decoder();
        jointModel_ = models.joint();
        vocabulary_ = std::move(vocabulary);
        punctuationTokenIds_ = std::move(punctuation);
    }
    logger_.info("AsrManager loaded successfully with provided models");
}

// Clears the cached arrays only; models, vocabulary and workers stay.
void AsrManager::reset() { arrayCache_->clear(); }

// Afterwards isAvailable() is false until models are installed again. The vocabulary and
// punctuation ids are left in place, so the code that dereferences them still works and token ids
// can still be turned into text.
void AsrManager::cleanup() {
    std::vector<std::shared_ptr<AsrManager>> oldWorkers;  // released outside the lock
    {
        std::lock_guard lock(mutex_);
        oldWorkers.swap(workers_);
        asrModels_.reset();
        preprocessorModel_.reset();
        encoderModel_.reset();
        decoderModel_.reset();
        jointModel_.reset();
        encoderLadder_.clear();
    }
    arrayCache_->clear();
    logger_.info("AsrManager resources cleaned up");
}

// Reuses the kept workers and adds the missing ones. With 2 kept and a count of 4, two are built
// and all 4 are kept; a later call for 1 returns the first and leaves the 4 in place.
std::vector<std::shared_ptr<AsrManager>> AsrManager::workerRecognizers(std::size_t count) {
    std::shared_ptr<const AsrModels> models;
    std::vector<std::shared_ptr<AsrManager>> workers;
    {
        std::lock_guard lock(mutex_);
        models = asrModels_;
        workers = workers_;
    }
    // With no set installed the result is empty rather than count entries, so a caller must check
    // the size.
    if (!models) return {};
    // Built outside the lock: each one pre-warms its array cache and opens its sessions.
    while (workers.size() < count) workers.push_back(makeWorkerRecognizer(config_, *models));
    {
        std::lock_guard lock(mutex_);
        // Kept unless the set changed meanwhile (then these serve this call only).
        if (asrModels_ == models && workers_.size() < workers.size()) workers_ = workers;
    }
    // The loop above guarantees at least count entries, so this only shortens the list and never
    // pads it with null pointers.
    workers.resize(count);
    return workers;
}

// ---- vocabulary -------------------------------------------------------------------

std::shared_ptr<const ChunkSeamTables> AsrManager::seamTables() const {
    std::shared_ptr<const AsrVocabulary> vocabulary;
    {
        std::lock_guard lock(mutex_);
        if (seamTables_ && seamTables_->vocabulary == vocabulary_) return seamTables_;
        vocabulary = vocabulary_;
    }
    // Built outside the lock; two callers racing build the same tables.
    auto tables = std::make_shared<ChunkSeamTables>();
    // The tables hold the vocabulary they were built from. That identifies them in the check above
    // and also keeps the object alive, so a new vocabulary cannot reuse its address and pass for
    // the old one.
    tables->vocabulary = vocabulary;
    tables->wordBoundaryIds = ChunkProcessor::wordBoundaryTokenIds(*vocabulary);
    tables->caseFold = ChunkProcessor::caseFoldedTokenMap(*vocabulary);
    tables->punctuationIds = ChunkProcessor::punctuationOnlyTokenIds(*vocabulary);
    std::lock_guard lock(mutex_);
    // If the vocabulary was replaced during the build, the caller still gets tables that fit the
    // one it read, but they are not kept.
    if (vocabulary_ == vocabulary) seamTables_ = tables;
    return tables;
}

// Ids missing from the vocabulary, empty pieces and the unknown token are skipped. Writing _ for
// the word marker, the pieces _he, llo and _you join to _hello_you and come out as "hello you".
std::string AsrManager::tokenIdsToText(std::span<const int> tokenIds) const {
    if (tokenIds.empty()) return {};
    const Snapshot s = snapshot();
    std::string joined;
    for (const int id : tokenIds) {
        const auto found = s.vocabulary->find(id);
        if (found == s.vocabulary->end()) continue;
        const std::string& piece = found->second;
        if (piece.empty() || piece == ASRConstants::sentencePieceUnknownToken) continue;
        joined += piece;
    }
    std::string text;
    const std::string_view marker = ASRConstants::sentencePieceWordBoundary;
    // Replacement runs on the joined bytes, not piece by piece, so a marker whose bytes are spread
    // over several pieces is still recognized.
    for (std::size_t i = 0; i < joined.size();) {
        if (joined.compare(i, marker.size(), marker) == 0) {
            text += ' ';
            i += marker.size();
        } else {
            text += joined[i++];
        }
    }
    // Only spaces and tabs at the two ends are trimmed; runs inside the text are kept. Text made
    // of nothing else becomes empty.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Gives exactly one entry per id, with an empty string for an unknown id, so that positions still
// line up with the timestamps. tokenIdsToText drops such ids instead.
std::vector<std::string> AsrManager::tokenPieces(std::span<const int> tokenIds) const {
    const Snapshot s = snapshot();
    std::vector<std::string> pieces;
    pieces.reserve(tokenIds.size());
    for (const int id : tokenIds) {
        const auto found = s.vocabulary->find(id);
        pieces.push_back(found == s.vocabulary->end() ? std::string() : found->second);
    }
    return pieces;
}

std::int64_t AsrManager::tokenCountBeforeTrailingWord(std::span<const int> tokens,
                                                      std::span<const int> timestamps) const {
    const std::vector<std::string> pieces = tokenPieces(tokens);
    const std::vector<std::int64_t> frames(timestamps.begin(), timestamps.end());
    return trailingWordStartIndex(pieces, frames, snapshot().version());
}

std::string AsrManager::trailingWordText(std::span<const int> tokens) const {
    // No timestamps are passed, so the split rests on the pieces and the model version alone.
    const std::int64_t k = tokenCountBeforeTrailingWord(tokens, {});
    // subspan past the end is undefined, so the index is capped at the token count; an index equal
    // to the count gives empty text.
    return tokenIdsToText(tokens.subspan(static_cast<std::size_t>(std::min<std::int64_t>(
        k, static_cast<std::int64_t>(tokens.size())))));
}

bool AsrManager::startsWithWordContinuation(std::span<const std::string> pieces) const {
    // The qualified name selects the free function; unqualified, the member itself would be found
    // first and hide it.
    return ombrisonic::startsWithWordContinuation(pieces, snapshot().version());
}

}  // namespace ombrisonic

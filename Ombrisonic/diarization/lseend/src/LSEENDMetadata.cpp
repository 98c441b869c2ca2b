/*
 * Reads and writes the model's size configuration as JSON and allocates the state arrays that
 * follow from it. decode accepts snake case and camel case keys, checks presence, type, range and
 * overflow, and throws initializationFailed on a bad config, so that LSEENDState can compute its
 * shapes without overflow. encode writes camel case that decode can read back. The state holds six
 * float arrays, which reset and the copy methods treat as one set.
 */
#include "ombrisonic/diarization/lseend/LSEENDMetadata.h"

#include "ombrisonic/foundation/ANEMemoryUtils.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstring>
#include <utility>

namespace ombrisonic {

namespace {
namespace ml = platform::ml;

// The order has to match values in encode, and entry 1 must stay the frame duration, the only
// field that is not an integer.
constexpr std::array<const char*, 16> kLSEENDFields{
    "chunkSize", "frameDurationSeconds", "maxSpeakers", "sampleRate", "maxNspks",  "hopLength",
    "winLength", "nMels",                "contextSize", "subsampling", "convDelay", "nUnits",
    "nHeads",    "encNLayers",           "decNLayers",  "convKernelSize"};

// chunk_size -> chunkSize; a key without an underscore stays as it is.
std::string lseendCamelCase(const std::string& key) {
    // upper outlives repeated underscores, so enc__n_layers gives encNLayers just as enc_n_layers
    // does; a trailing underscore is dropped.
    std::string out;
    bool upper = false;
    for (const char c : key) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
        upper = false;
    }
    return out;
}

// Throws when the product leaves the signed 64 bit range. decode calls it for this check alone and
// ignores the result.
std::int64_t lseendProduct(std::initializer_list<std::int64_t> factors) {
    std::int64_t product = 1;
    for (const auto f : factors) {
        if (__builtin_mul_overflow(product, f, &product)) {
            throw LSEENDError::initializationFailed("metadata sizes overflow");
        }
    }
    return product;
}

std::shared_ptr<ml::MultiArray> lseendArray(std::vector<std::int64_t> shape) {
    return std::make_shared<ml::MultiArray>(std::move(shape), ml::DataType::float32);
}

// Writes count() floats in one go, so the array must be float32 with its elements back to back.
void lseendZero(ml::MultiArray& array) {
    std::memset(array.dataPointer(), 0, static_cast<std::size_t>(array.count()) * sizeof(float));
}
}  // namespace

LSEENDMetadata LSEENDMetadata::decode(const std::string& json) {
    nlohmann::json object;
    try {
        object = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& error) {
        throw LSEENDError::initializationFailed(std::string("config is not JSON: ") + error.what());
    }
    if (!object.is_object()) throw LSEENDError::initializationFailed("config is not a JSON object");
    // The map points into object, which has to stay alive and unchanged until the last value is
    // read. If both chunkSize and chunk_size occur, the later one in iteration replaces the
    // earlier; keys are sorted, so chunk_size wins.
    std::map<std::string, const nlohmann::json*> values;
    for (const auto& [key, value] : object.items()) values[lseendCamelCase(key)] = &value;
    LSEENDMetadata m;
    // integers and integerNames are read in parallel by both loops below, so a new field needs the
    // same position in each.
    std::int64_t* integers[] = {&m.chunkSize,  &m.maxSpeakers, &m.sampleRate, &m.maxNspks,   &m.hopLength,
                                &m.winLength,  &m.nMels,       &m.contextSize, &m.subsampling, &m.convDelay,
                                &m.nUnits,     &m.nHeads,      &m.encNLayers,  &m.decNLayers,  &m.convKernelSize};
    const char* integerNames[] = {"chunkSize", "maxSpeakers", "sampleRate", "maxNspks",   "hopLength",
                                  "winLength", "nMels",       "contextSize", "subsampling", "convDelay",
                                  "nUnits",    "nHeads",      "encNLayers",  "decNLayers",  "convKernelSize"};
    for (std::size_t i = 0; i < std::size(integers); ++i) {
        const auto found = values.find(integerNames[i]);
        // The value has to be written as an integer: 8 is accepted, 8.0 and "8" are not.
        if (found == values.end() || !found->second->is_number_integer()) {
            throw LSEENDError::initializationFailed(std::string("config lacks an integer ") + integerNames[i]);
        }
        *integers[i] = found->second->get<std::int64_t>();
    }
    const auto duration = values.find("frameDurationSeconds");
    if (duration == values.end() || !duration->second->is_number()) {
        throw LSEENDError::initializationFailed("config lacks a number frameDurationSeconds");
    }
    m.frameDurationSeconds = duration->second->get<float>();
    // Sizes that would make empty or impossible tensors are refused up front.
    for (std::size_t i = 0; i < std::size(integers); ++i) {
        // A zero delay or context just means that none is used. A zero hopLength, subsampling or
        // chunkSize would end up as a divisor in the feature provider and its queues.
        const bool mayBeZero = std::strcmp(integerNames[i], "convDelay") == 0 ||
                               std::strcmp(integerNames[i], "contextSize") == 0;
        if (*integers[i] < 0 || (*integers[i] == 0 && !mayBeZero)) {
            throw LSEENDError::initializationFailed(std::string("config size ") + integerNames[i] + " is " +
                                                    std::to_string(*integers[i]));
        }
    }
    // The negated comparison refuses NaN too, along with a value too small for a float, which
    // becomes 0.
    if (!(m.frameDurationSeconds > 0.0F)) throw LSEENDError::initializationFailed("config frame duration is not positive");
    const auto head = m.headDim();
    // These products mirror the shapes in LSEENDState and the mel frames of a chunk, and are
    // tested before arrays are allocated from them. A changed shape there needs its product
    // changed here.
    lseendProduct({m.encNLayers, m.nHeads, head, head});
    lseendProduct({m.decNLayers, m.maxNspks, m.nHeads, head, head});
    lseendProduct({m.encNLayers, m.convKernelSize, m.nUnits});
    lseendProduct({m.nUnits, 2, m.convDelay});
    lseendProduct({m.chunkSize, m.subsampling});
    return m;
}

std::string LSEENDMetadata::encode() const {
    nlohmann::ordered_json out;
    // The 0 only holds the position of frameDurationSeconds, which the loop writes separately as a
    // float.
    const std::int64_t values[] = {chunkSize, 0,      maxSpeakers, sampleRate, maxNspks,   hopLength,
                                   winLength, nMels,  contextSize, subsampling, convDelay, nUnits,
                                   nHeads,    encNLayers, decNLayers, convKernelSize};
    for (std::size_t i = 0; i < kLSEENDFields.size(); ++i) {
        if (i == 1) {
            out[kLSEENDFields[i]] = frameDurationSeconds;
        } else {
            out[kLSEENDFields[i]] = values[i];
        }
    }
    return out.dump();
}

// Smallest power of two not below winLength: 200 gives 256, and 256 stays 256. A zero or negative
// length gives 0.
std::int64_t LSEENDMetadata::nFFT() const {
    if (winLength <= 0) return 0;
    std::int64_t n = 1;
    while (n < winLength) n *= 2;
    return n;
}

// The shapes have to agree with the model's state inputs and outputs, since LSEENDInput binds each
// of these arrays to both.
LSEENDState::LSEENDState(const LSEENDMetadata& m) {
    const auto head = m.headDim();
    encRetKv = lseendArray({m.encNLayers, 1, m.nHeads, head, head});
    encRetScale = lseendArray({m.encNLayers, 1});
    encConvCache = lseendArray({m.encNLayers, 1, m.convKernelSize, m.nUnits});
    cnnWindow = lseendArray({1, m.nUnits, 2 * m.convDelay});
    decRetKv = lseendArray({m.decNLayers, m.maxNspks, m.nHeads, head, head});
    decRetScale = lseendArray({m.decNLayers, 1});
}

// Zeroes the arrays in place instead of replacing them, so that the output bindings held by
// LSEENDInput keep pointing at the live state.
void LSEENDState::reset() {
    for (auto* array : {&encRetKv, &encRetScale, &encConvCache, &cnnWindow, &decRetKv, &decRetScale}) {
        lseendZero(**array);
    }
}

// Allocates new arrays and copies the values, so later predictions on one state do not touch the
// other. Copying the shared pointers alone would not give that separation.
LSEENDState LSEENDState::copy() const {
    LSEENDState out;
    std::shared_ptr<ml::MultiArray> LSEENDState::*const fields[] = {
        &LSEENDState::encRetKv, &LSEENDState::encRetScale, &LSEENDState::encConvCache,
        &LSEENDState::cnnWindow, &LSEENDState::decRetKv,   &LSEENDState::decRetScale};
    for (const auto field : fields) {
        out.*field = lseendArray((this->*field)->shape());
        ANEMemoryUtils::strideAwareCopy(*(this->*field), *(out.*field));
    }
    return out;
}

// Overwrites the target's arrays without swapping its pointers, so bindings to them still hold.
// The target can be const because only the pointers are, not the data behind them. Its arrays must
// already exist with matching shapes.
void LSEENDState::copy(const LSEENDState& target) const {
    ANEMemoryUtils::strideAwareCopy(*encRetKv, *target.encRetKv);
    ANEMemoryUtils::strideAwareCopy(*encRetScale, *target.encRetScale);
    ANEMemoryUtils::strideAwareCopy(*encConvCache, *target.encConvCache);
    ANEMemoryUtils::strideAwareCopy(*cnnWindow, *target.cnnWindow);
    ANEMemoryUtils::strideAwareCopy(*decRetKv, *target.decRetKv);
    ANEMemoryUtils::strideAwareCopy(*decRetScale, *target.decRetScale);
}

}  // namespace ombrisonic

/*
 * Finds voice files and reads them into memory in two forms: ready KV cache contents per layer, or
 * conditioning rows. The first form lies in constantsBinDirectory and the second in
 * voicesDirectory, and the name listing merges both folders. Both loaders check that the file
 * exists, read and parse all of it, compare the tensors with the arch values and then copy out the
 * floats. A mismatch is thrown as a LoadError, so no partly filled voice is returned.
 */
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallConstants.h"
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace ombrisonic {

namespace {

using PocketTtsConstantsLoader::LoadError;

constexpr std::string_view smallVoiceSuffix = ".safetensors";

// Drops each slash, so "en/alba" looks for "enalba" and not for a file in a subfolder "en".
std::string smallVoiceStem(const std::string& name) {
    std::string stem = name;
    stem.erase(std::remove(stem.begin(), stem.end(), '/'), stem.end());
    return stem;
}

std::vector<std::string> smallVoiceStems(const std::filesystem::path& folder) {
    std::vector<std::string> stems;
    std::error_code error;
    // A folder that is missing or cannot be read sets error and ends the loop, so the result is
    // empty or holds the stems found so far; the failure is not reported.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto file = it->path().filename().string();
        // Strictly greater: a file called just ".safetensors" would give an empty stem.
        if (file.size() > smallVoiceSuffix.size() &&
            file.compare(file.size() - smallVoiceSuffix.size(), smallVoiceSuffix.size(), smallVoiceSuffix) == 0) {
            stems.push_back(file.substr(0, file.size() - smallVoiceSuffix.size()));
        }
    }
    return stems;
}

std::string smallVoiceShapeText(const std::vector<std::int64_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

}  // namespace

std::vector<std::string> PocketTtsSmallConstants::voiceNames() const {
    // The set sorts the names and merges a voice that exists in both folders into one entry.
    std::set<std::string> names;
    for (auto& stem : smallVoiceStems(constantsBinDirectory)) names.insert(std::move(stem));
    for (auto& stem : smallVoiceStems(voicesDirectory)) names.insert(std::move(stem));
    return {names.begin(), names.end()};
}

bool PocketTtsSmallConstants::hasKVSnapshot(const std::string& name) const {
    std::error_code error;
    // With the error argument a failed lookup gives false; loadVoice uses the throwing form.
    return std::filesystem::exists(constantsBinDirectory / (smallVoiceStem(name) + ".safetensors"), error);
}

// Each layer's cache has shape [2,1,n,heads,width], with keys in the first half and values in the
// second. n is the prompt length; it must equal the stored offset and be the same in all layers.
PocketTtsSmallVoice PocketTtsSmallConstants::loadVoice(const std::string& name) const {
    const auto stem = smallVoiceStem(name);
    const auto file = constantsBinDirectory / (stem + ".safetensors");
    if (!std::filesystem::exists(file)) throw LoadError::fileNotFound(stem + ".safetensors");
    const auto bytes = safetensors::readWholeFile(file.string());
    const auto tensors = PocketTtsConstantsLoader::parseSafetensors(bytes, stem);
    const auto kv = arch.numKvHeads;
    const auto hd = arch.headDim;
    PocketTtsSmallVoice voice;
    voice.name = stem;
    std::int64_t promptLength = 0;
    for (std::int64_t i = 0; i < arch.numLayers; ++i) {
        const auto layer = std::to_string(i);
        const auto cache = tensors.find("transformer.layers." + layer + ".self_attn/cache");
        const auto offset = tensors.find("transformer.layers." + layer + ".self_attn/offset");
        if (cache == tensors.end() || offset == tensors.end()) {
            throw LoadError::malformed(stem + ".safetensors: missing layer " + layer);
        }
        const auto& shape = cache->second.shape;
        // The length test comes before the indexed ones, so a shorter shape is rejected without
        // reading past its end.
        if (cache->second.dtype != "F32" || shape.size() != 5 || shape[0] != 2 || shape[1] != 1 || shape[3] != kv ||
            shape[4] != hd) {
            throw LoadError::malformed(stem + ".safetensors: layer " + layer + " cache shape " +
                                       smallVoiceShapeText(shape) + " does not match [2,1,n," + std::to_string(kv) +
                                       "," + std::to_string(hd) + "] F32");
        }
        const auto n = shape[2];
        // n x heads x width x 8 bytes, checked: an absurd header must not wrap around.
        std::int64_t count = 0;
        std::int64_t expectedBytes = 0;
        // count is the number of floats in one half, and 8 is two halves of 4 bytes: n = 10, 2
        // heads and width 4 give 80 floats and 640 bytes.
        if (n < 0 || __builtin_mul_overflow(n, kv, &count) || __builtin_mul_overflow(count, hd, &count) ||
            __builtin_mul_overflow(count, std::int64_t{8}, &expectedBytes)) {
            throw LoadError::invalidSize(stem + ".safetensors layer " + layer + " cache", INT64_MAX,
                                         cache->second.byteCount);
        }
        if (cache->second.byteCount != expectedBytes) {
            throw LoadError::invalidSize(stem + ".safetensors layer " + layer + " cache", expectedBytes,
                                         cache->second.byteCount);
        }
        if (offset->second.dtype != "I64" || offset->second.byteCount < 8) {
            throw LoadError::malformed(stem + ".safetensors: layer " + layer + " offset is not an I64 scalar");
        }
        std::int64_t value = 0;
        // Copied with memcpy because the bytes need not be aligned for a 64-bit read.
        std::memcpy(&value, bytes.data() + offset->second.byteOffset, sizeof(value));
        if (value != n) {
            throw LoadError::malformed(stem + ".safetensors: layer " + layer + " offset " + std::to_string(value) +
                                       " != cache length " + std::to_string(n));
        }
        if (i > 0 && n != promptLength) throw LoadError::malformed(stem + ".safetensors: layers differ in length");
        promptLength = n;
        // One copy of both halves; the halves become the key and value lists.
        std::vector<float> both(static_cast<std::size_t>(2 * count));
        // n = 0 is accepted; the guard avoids a memcpy on the possibly null data() of an empty
        // vector.
        if (count > 0) std::memcpy(both.data(), bytes.data() + cache->second.byteOffset, both.size() * sizeof(float));
        voice.kLayers.emplace_back(both.begin(), both.begin() + count);
        // The keys were copied out above, so erasing them leaves just the values, which are then
        // moved into vLayers.
        both.erase(both.begin(), both.begin() + count);
        voice.vLayers.push_back(std::move(both));
    }
    voice.promptLength = promptLength;
    return voice;
}

PocketTtsSmallVoiceConditioning PocketTtsSmallConstants::loadVoiceConditioning(const std::string& name) const {
    const auto stem = smallVoiceStem(name);
    const auto label = "voices/" + stem + ".safetensors";
    const auto file = voicesDirectory / (stem + ".safetensors");
    if (!std::filesystem::exists(file)) throw LoadError::fileNotFound(label);
    const auto bytes = safetensors::readWholeFile(file.string());
    const auto tensors = PocketTtsConstantsLoader::parseSafetensors(bytes, stem);
    auto chosen = tensors.find("emb");
    // A file with a single tensor is accepted under whatever name it has; with several, one must
    // be called emb.
    if (chosen == tensors.end() && tensors.size() == 1) chosen = tensors.begin();
    if (chosen == tensors.end()) throw LoadError::malformed(label + ": no emb tensor");
    const auto& tensor = chosen->second;
    if (tensor.dtype != "F32" || tensor.shape.empty() || tensor.shape.back() != arch.dModel) {
        throw LoadError::malformed(label + ": emb " + smallVoiceShapeText(tensor.shape) + " " + tensor.dtype +
                                   ", expected [..., " + std::to_string(arch.dModel) + "] F32");
    }
    PocketTtsSmallVoiceConditioning result;
    result.rows.resize(static_cast<std::size_t>(tensor.byteCount / 4));
    if (!result.rows.empty()) {
        std::memcpy(result.rows.data(), bytes.data() + tensor.byteOffset, result.rows.size() * sizeof(float));
    }
    // Counts whole rows: 80 floats at dModel 16 make 5. The lower limit of 1 avoids a division by
    // zero.
    result.count = static_cast<std::int64_t>(result.rows.size()) / std::max<std::int64_t>(arch.dModel, 1);
    return result;
}

}  // namespace ombrisonic

/*
 * Loads a named voice from a model pack as a snapshot of per-layer transformer caches. loadVoice
 * reduces the name to a file stem, and loadCacheSnapshot reads that file and hands the bytes to
 * parseCacheSnapshot. The parser pairs cache and offset tensors by layer index, checks that the
 * set is complete and uniform, and then copies the data out. Validation of the indices comes
 * before the lookups by layer number, which depend on it.
 */
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/frontend/SafetensorsContainer.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cstring>
#include <set>

namespace ombrisonic::PocketTtsConstantsLoader {

namespace {

const AppLogger& pocketVoiceLogger() {
    static const AppLogger logger("PocketTtsConstantsLoader");
    return logger;
}

// Formats indices and shapes for error messages, such as "[0, 1, 2]"; an empty list gives "[]".
template <typename Numbers>
std::string pocketVoiceList(const Numbers& numbers) {
    std::string text = "[";
    bool first = true;
    for (const auto number : numbers) {
        if (!first) text += ", ";
        first = false;
        text += std::to_string(number);
    }
    return text + "]";
}

// "transformer.layers.<i>.self_attn/cache" or ".../offset"; anything else is ignored.
enum class PocketVoiceTensorKind { none, cache, offset };

// Writes the layer number to index, which is meaningful only when the result is cache or offset.
// "transformer.layers.3.self_attn/cache" gives cache with index 3. A number with trailing
// characters or one too large for 64 bits yields none, so that tensor is skipped instead of
// raising an error.
PocketVoiceTensorKind pocketVoiceTensorKind(const std::string& name, std::int64_t& index) {
    static constexpr std::string_view prefix = "transformer.layers.";
    if (name.rfind(prefix, 0) != 0) return PocketVoiceTensorKind::none;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos) return PocketVoiceTensorKind::none;
    std::string_view number = rest.substr(0, dot);
    // from_chars does not accept a leading plus sign, so it is removed first. A minus sign does
    // parse, but a negative index later fails the contiguity check.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    if (number.empty()) return PocketVoiceTensorKind::none;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
    if (error != std::errc() || end != number.data() + number.size()) return PocketVoiceTensorKind::none;
    const auto suffix = rest.substr(dot);
    if (suffix == ".self_attn/cache") return PocketVoiceTensorKind::cache;
    if (suffix == ".self_attn/offset") return PocketVoiceTensorKind::offset;
    return PocketVoiceTensorKind::none;
}

}  // namespace

// Keeps letters, number characters and underscores from any script and drops the rest, so
// "my-voice.1" becomes "myvoice1". Different names can therefore reduce to the same result.
// Combining marks are not letters: an e followed by a separate accent keeps just the e.
std::string reducedVoiceName(const std::string& name) {
    std::string reduced;
    std::int32_t position = 0;
    const auto length = static_cast<std::int32_t>(name.size());
    while (position < length) {
        const std::int32_t start = position;
        UChar32 scalar = 0;
        U8_NEXT(name.data(), position, length, scalar);
        if (scalar < 0) continue;  // invalid UTF-8 is dropped
        const auto category = u_charType(scalar);
        const bool keep = scalar == '_' || u_isalpha(scalar) || category == U_DECIMAL_DIGIT_NUMBER ||
                          category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
        // Copies the original bytes from start to position, so a multi-byte character is kept
        // whole without being encoded again.
        if (keep) reduced.append(name, static_cast<std::size_t>(start), static_cast<std::size_t>(position - start));
    }
    return reduced;
}

PocketTtsVoiceCacheSnapshot parseCacheSnapshot(std::span<const std::uint8_t> data, const std::string& label) {
    const std::string prefix = label + ".safetensors: ";
    const auto tensors = parseSafetensors(data, label);
    // Both maps point into tensors, which must stay alive and unmodified until the layers are
    // copied. Their ascending key order is what makes the index comparisons below work.
    std::map<std::int64_t, const SafetensorsTensor*> caches;
    std::map<std::int64_t, const SafetensorsTensor*> offsets;
    for (const auto& [name, tensor] : tensors) {
        std::int64_t index = 0;
        switch (pocketVoiceTensorKind(name, index)) {
            case PocketVoiceTensorKind::cache: caches[index] = &tensor; break;
            case PocketVoiceTensorKind::offset: offsets[index] = &tensor; break;
            case PocketVoiceTensorKind::none: break;
        }
    }
    if (caches.empty()) {
        throw LoadError::invalidSize(prefix + "no transformer.layers.*.self_attn/cache entries", 1, 0);
    }
    std::vector<std::int64_t> cacheIndices;
    std::vector<std::int64_t> offsetIndices;
    for (const auto& entry : caches) cacheIndices.push_back(entry.first);
    for (const auto& entry : offsets) offsetIndices.push_back(entry.first);
    if (cacheIndices != offsetIndices) {
        throw LoadError::malformed(prefix + "cache/offset layer indices differ (caches: " +
                                   pocketVoiceList(cacheIndices) + ", offsets: " + pocketVoiceList(offsetIndices) +
                                   ")");
    }
    // With indices 0, 1, 3 the loop stops at c = 2, where it finds 3. Passing means the keys are
    // exactly 0 to size - 1, so the at() lookups below cannot miss.
    for (std::size_t c = 0; c < cacheIndices.size(); ++c) {
        if (cacheIndices[c] != static_cast<std::int64_t>(c)) {
            throw LoadError::invalidSize(prefix + "layer indices not contiguous (gap at " + std::to_string(c) + ")",
                                         static_cast<std::int64_t>(c), cacheIndices[c]);
        }
    }
    // Layer 0 sets the shape that the other layers must match. Only the third axis is free: 2 x 1
    // x 100 x 16 x 64 is accepted and gives a cacheSeqLen of 100.
    const auto& reference = caches.at(0)->shape;
    if (reference.size() != 5 || reference[0] != 2 || reference[1] != 1 || reference[3] != 16 || reference[4] != 64) {
        throw LoadError::malformed(prefix + "unexpected cache shape " + pocketVoiceList(reference));
    }

    PocketTtsVoiceCacheSnapshot snapshot;
    snapshot.cacheSeqLen = reference[2];
    snapshot.layers.reserve(caches.size());
    for (std::size_t i = 0; i < caches.size(); ++i) {
        const auto layer = std::to_string(i);
        const auto& cache = *caches.at(static_cast<std::int64_t>(i));
        if (cache.shape != reference) {
            throw LoadError::malformed(prefix + "cache shape mismatch at layer " + layer + " (" +
                                       pocketVoiceList(cache.shape) + " vs " + pocketVoiceList(reference) + ")");
        }
        if (cache.dtype != "F32") {
            throw LoadError::malformed(prefix + "layer " + layer + " cache dtype " + cache.dtype + " (want F32)");
        }
        PocketTtsVoiceCacheSnapshot::LayerCache entry;
        // The floats are copied, so the snapshot does not depend on the input bytes after parsing.
        // This is also why loadCacheSnapshot can let its file buffer go on return.
        entry.cache.resize(static_cast<std::size_t>(cache.byteCount / 4));
        if (!entry.cache.empty()) {
            std::memcpy(entry.cache.data(), data.data() + cache.byteOffset, entry.cache.size() * sizeof(float));
        }
        const auto& offset = *offsets.at(static_cast<std::int64_t>(i));
        // The counter is 8 bytes; a shorter tensor cannot hold it.
        if (offset.dtype != "I64" || offset.shape != std::vector<std::int64_t>{1} || offset.byteCount < 8) {
            throw LoadError::malformed(prefix + "layer " + layer + " offset shape/dtype unexpected (" +
                                       pocketVoiceList(offset.shape) + ", " + offset.dtype + ")");
        }
        // Copied with memcpy because the tensor's position in the byte buffer need not be aligned
        // for a 64-bit read.
        std::memcpy(&entry.offset, data.data() + offset.byteOffset, sizeof(entry.offset));
        snapshot.layers.push_back(std::move(entry));
    }
    return snapshot;
}

PocketTtsVoiceCacheSnapshot loadCacheSnapshot(const std::filesystem::path& file, const std::string& label) {
    const auto bytes = safetensors::readWholeFile(file.string());
    return parseCacheSnapshot(bytes, label);
}

PocketTtsVoiceData loadVoice(const std::string& name, const std::filesystem::path& packFolder) {
    // The reduced name contains no dots or slashes, so it forms a single file name inside
    // constants_bin. A name with nothing left, such as "--", is reported as not found.
    const auto reduced = reducedVoiceName(name);
    if (reduced.empty()) throw LoadError::fileNotFound("invalid voice name: " + name);
    const auto file = packFolder / "constants_bin" / (reduced + ".safetensors");
    if (!std::filesystem::exists(file)) throw LoadError::fileNotFound(reduced + ".safetensors");
    // Fills cacheSnapshot and leaves audioPrompt alone, unlike the voice cloner's loadVoice, which
    // fills audioPrompt and promptLength.
    PocketTtsVoiceData voice;
    voice.cacheSnapshot = loadCacheSnapshot(file, reduced);
    pocketVoiceLogger().info("Loaded PocketTTS voice '" + reduced + "' from safetensors (" +
                             std::to_string(voice.cacheSnapshot->layers.size()) +
                             " layers, seq=" + std::to_string(voice.cacheSnapshot->cacheSeqLen) + ")");
    return voice;
}

}  // namespace ombrisonic::PocketTtsConstantsLoader

/*
 * Reads the two JSON descriptions at the root of a pack, arch.json for the model's sizes and
 * defaults and pocket_state.json for its cache and decoder state, and derives a few values from
 * them. Each load tests that its file exists, reads it whole and hands the text to decode, which
 * fills a plain struct and checks it before returning. The fade-in ramp, the extra frame count and
 * the decoder phase are computed on demand from those fields and change nothing. The phase rule
 * relies on a relation between phases, capacity and tokens per frame that decode enforces.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallArch.h"

#include "ombrisonic/tts/frontend/SafetensorsContainer.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"

#include "PocketTtsSmallJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

namespace ombrisonic {

namespace {

std::string smallArchReadText(const std::filesystem::path& file) {
    const auto bytes = safetensors::readWholeFile(file.string());
    return {bytes.begin(), bytes.end()};
}

// The operations divide by these or clamp into them.
void smallArchRequirePositive(std::int64_t value, const char* key, const std::string& file) {
    if (value < 1) {
        throw PocketTTSError::processingFailed(file + ": " + key + " must be at least 1, got " +
                                               std::to_string(value));
    }
}

}  // namespace

// The existence test comes first so that a missing file is reported as modelNotFound with the
// pack's folder. Only the text goes on to decode, so its own errors name the file by decode's
// default label and not by path.
PocketTtsSmallArch PocketTtsSmallArch::load(const std::filesystem::path& packFolder) {
    const auto file = packFolder / "arch.json";
    if (!std::filesystem::exists(file)) throw PocketTTSError::modelNotFound("arch.json missing in " + packFolder.string());
    return decode(smallArchReadText(file));
}

PocketTtsSmallArch PocketTtsSmallArch::decode(const std::string& json, const std::string& file) {
    const pocketsmalljson::Reader r(json, file);
    PocketTtsSmallArch a;
    a.modelId = r.string("model_id");
    a.dModel = r.integer("d_model");
    a.numLayers = r.integer("num_layers");
    a.numHeads = r.integer("num_heads");
    a.numKvHeads = r.integer("num_kv_heads");
    a.headDim = r.integer("head_dim");
    a.attnDim = r.integer("attn_dim");
    a.kvDim = r.integer("kv_dim");
    a.ffDim = r.integer("ff_dim");
    a.zDim = r.integer("z_dim");
    a.ldim = r.integer("ldim");
    a.flowType = r.string("flow_type");
    a.ropeMaxPeriod = r.number("rope_max_period");
    a.eosThreshold = static_cast<float>(r.number("eos_threshold"));
    a.temperature = static_cast<float>(r.number("temperature"));
    a.minFramesBeforeEos = r.integer("min_frames_before_eos");
    a.textVocab = r.integer("text_vocab");
    // An absent text_rank stays unset rather than becoming zero, as do the tail and fade keys
    // further down, so encode can leave the key out again.
    a.textRank = r.optionalInteger("text_rank");
    a.insertBosBeforeVoice = r.boolean("insert_bos_before_voice");
    a.sampleRate = r.integer("sample_rate");
    a.frameSize = r.integer("frame_size");
    a.upsampleStride = r.integer("upsample_stride");
    a.mimiDecoderDim = r.integer("mimi_decoder_dim");
    a.mimiDecoderLayers = r.integer("mimi_decoder_layers");
    a.mimiDecoderHeads = r.integer("mimi_decoder_heads");
    a.mimiDecoderHeadDim = r.integer("mimi_decoder_head_dim");
    a.mimiDecoderContext = r.integer("mimi_decoder_context");
    a.eosTailExtra = r.optionalInteger("eos_tail_extra");
    a.fadeIn = r.optionalBoolean("fade_in");
    a.fadeInMs = r.optionalNumber("fade_in_ms");
    a.fadeInShape = r.optionalString("fade_in_shape");
    // These two give the width and row count of the text embedding table, so a bad value is
    // refused before a table is loaded by it. The engine's constructor tests further sizes that it
    // depends on.
    smallArchRequirePositive(a.dModel, "d_model", file);
    smallArchRequirePositive(a.textVocab, "text_vocab", file);
    return a;
}

// The ordered JSON type keeps keys in the order they are assigned, so equal values give the same
// text.
std::string PocketTtsSmallArch::encode() const {
    nlohmann::ordered_json j;
    j["model_id"] = modelId;
    j["d_model"] = dModel;
    j["num_layers"] = numLayers;
    j["num_heads"] = numHeads;
    j["num_kv_heads"] = numKvHeads;
    j["head_dim"] = headDim;
    j["attn_dim"] = attnDim;
    j["kv_dim"] = kvDim;
    j["ff_dim"] = ffDim;
    j["z_dim"] = zDim;
    j["ldim"] = ldim;
    j["flow_type"] = flowType;
    j["rope_max_period"] = ropeMaxPeriod;
    // Widening float to double is exact, so decode's cast back to float gives the same value.
    j["eos_threshold"] = static_cast<double>(eosThreshold);
    j["temperature"] = static_cast<double>(temperature);
    j["min_frames_before_eos"] = minFramesBeforeEos;
    j["text_vocab"] = textVocab;
    if (textRank) j["text_rank"] = *textRank;
    j["insert_bos_before_voice"] = insertBosBeforeVoice;
    j["sample_rate"] = sampleRate;
    j["frame_size"] = frameSize;
    j["upsample_stride"] = upsampleStride;
    j["mimi_decoder_dim"] = mimiDecoderDim;
    j["mimi_decoder_layers"] = mimiDecoderLayers;
    j["mimi_decoder_heads"] = mimiDecoderHeads;
    j["mimi_decoder_head_dim"] = mimiDecoderHeadDim;
    j["mimi_decoder_context"] = mimiDecoderContext;
    if (eosTailExtra) j["eos_tail_extra"] = *eosTailExtra;
    if (fadeIn) j["fade_in"] = *fadeIn;
    if (fadeInMs) j["fade_in_ms"] = *fadeInMs;
    if (fadeInShape) j["fade_in_shape"] = *fadeInShape;
    return j.dump();
}

// Absent gives 2; a given 0 stays 0, since just an unset value takes the fallback.
std::int64_t PocketTtsSmallArch::framesAfterEosExtra() const noexcept { return eosTailExtra.value_or(2); }

// Values rising from 0 toward 1, one per sample; an empty result means no fade. With fade_in true,
// 10 ms at 24000 Hz give 10 * 24000 / 1000 = 240 samples, or frame_size samples if that is less.
std::vector<float> PocketTtsSmallArch::fadeInRamp() const {
    // The length is tested as a negated comparison so that NaN, which is not greater than 0, also
    // gives the empty ramp.
    if (!fadeIn.value_or(false) || !fadeInMs || !(*fadeInMs > 0)) return {};
    const double samples = *fadeInMs * static_cast<double>(sampleRate) / 1000.0;
    // Capped before the conversion, so an infinite or huge length is just a full frame.
    const double capped = std::min(samples, static_cast<double>(frameSize));
    if (!(capped >= 1.0)) return {};  // NaN, zero or negative
    // A fraction of a sample is dropped, so 10.5 becomes 10. The test above leaves at least 1,
    // which keeps the division by the count valid.
    const auto count = static_cast<std::int64_t>(capped);
    const bool cosine = fadeInShape && *fadeInShape == "cosine";
    const float pi = std::bit_cast<float>(0x40490FDAu);  // 3.1415925, rounded toward zero
    std::vector<float> ramp(static_cast<std::size_t>(count));
    const auto countFloat = static_cast<float>(count);
    for (std::int64_t i = 0; i < count; ++i) {
        // t runs from 0 to (count - 1) / count and never reaches 1: with 240 samples the last is
        // 239 / 240. At i = 120 both shapes give about 0.5; the cosine one is flatter at its two
        // ends. A shape other than "cosine", or none, is linear.
        const float t = static_cast<float>(i) / countFloat;
        ramp[static_cast<std::size_t>(i)] = cosine ? (1.0F - std::cos(t * pi)) * 0.5F : t;
    }
    return ramp;
}

PocketTtsSmallStateInfo PocketTtsSmallStateInfo::load(const std::filesystem::path& packFolder) {
    const auto file = packFolder / "pocket_state.json";
    if (!std::filesystem::exists(file)) {
        throw PocketTTSError::modelNotFound("pocket_state.json missing in " + packFolder.string());
    }
    return decode(smallArchReadText(file));
}

PocketTtsSmallStateInfo PocketTtsSmallStateInfo::decode(const std::string& json, const std::string& file) {
    const pocketsmalljson::Reader r(json, file);
    PocketTtsSmallStateInfo s;
    s.functions = r.strings("functions");
    s.kvCacheLen = r.integer("kv_cache_len");
    s.condPrefillTMax = r.integer("cond_prefill_t_max");
    s.mimiPhases = r.integer("mimi_phases");
    s.mimiCapacity = r.integer("mimi_capacity");
    s.mimiTokensPerFrame = r.integer("mimi_tokens_per_frame");
    s.mimiConvIO = r.shapes("mimi_conv_io");
    s.mimiState = r.shapes("mimi_state");
    // The relation is phases = 2 * capacity / tokens per frame: capacity 256 with 16 tokens per
    // frame needs exactly 32 phases. The order of the terms matters, as the positive test must
    // precede the remainder and the divisions, and the INT64_MAX / 2 bound must precede the
    // doubling, which could otherwise overflow.
    const bool consistent = s.mimiTokensPerFrame > 0 && s.mimiCapacity % s.mimiTokensPerFrame == 0 &&
                            s.mimiCapacity / s.mimiTokensPerFrame <= INT64_MAX / 2 &&
                            2 * (s.mimiCapacity / s.mimiTokensPerFrame) == s.mimiPhases && s.kvCacheLen > 0 &&
                            s.condPrefillTMax > 0;
    if (!consistent) {
        throw PocketTTSError::processingFailed(
            file + " is inconsistent: capacity " + std::to_string(s.mimiCapacity) + ", tokens/frame " +
            std::to_string(s.mimiTokensPerFrame) + ", phases " + std::to_string(s.mimiPhases) + ", L " +
            std::to_string(s.kvCacheLen));
    }
    // The phase rule takes the frame modulo capacity / tokens per frame.
    if (s.mimiCapacity / s.mimiTokensPerFrame < 1) {
        // Reached by capacity 0 with 0 phases, or by a negative pair such as capacity -16, 16
        // tokens per frame and -2 phases, both of which satisfy the relation above.
        throw PocketTTSError::processingFailed(file + ": mimi_capacity / mimi_tokens_per_frame must be at least 1, got " +
                                               std::to_string(s.mimiCapacity) + " / " +
                                               std::to_string(s.mimiTokensPerFrame));
    }
    return s;
}

// Maps a growing frame counter to one of 2c phases, where c is the number of frames that fit the
// capacity. The first c frames get phases 0 to c - 1 once, and later frames cycle through c to 2c
// - 1. With c = 16, frames 15, 16, 31, 32 and 33 give 15, 16, 31, 16 and 17.
std::int64_t PocketTtsSmallStateInfo::mimiPhase(std::int64_t frame) const noexcept {
    // The fallback to 0 serves a struct that was not filled by decode: it avoids a division by
    // zero, and the frame is then passed through unchanged.
    const auto c = mimiTokensPerFrame > 0 ? mimiCapacity / mimiTokensPerFrame : 0;
    if (c < 1 || frame < c) return frame;
    return c + frame % c;
}

bool PocketTtsSmallStateInfo::hasFusedGenerateDecode() const {
    return std::find(functions.begin(), functions.end(), "generate_decode") != functions.end();
}

}  // namespace ombrisonic

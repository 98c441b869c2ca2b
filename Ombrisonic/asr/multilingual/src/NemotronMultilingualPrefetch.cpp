/*
 * Runs mel extraction and the encoder on the next audio chunk ahead of time, and returns the
 * encoder outputs together with the caches that follow them. Nothing is kept here between calls:
 * the caches come in through the request and leave in the result. An empty result means that no
 * prefetch was made, be it through a setting, a missing input, a quiet chunk, a stop request or a
 * missing model output.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualPrefetch.h"

#include "ombrisonic/asr/multilingual/NemotronMultilingualSettings.h"
#include "ombrisonic/asr/nemotron/NemotronChunkArrays.h"
#include "ombrisonic/foundation/Environment.h"

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

std::shared_ptr<ml::MultiArray> prefetchInt32(std::int32_t value) {
    auto array = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

}  // namespace

std::optional<NemotronMultilingualPrefetched> nemotronMultilingualPrefetch(const NemotronMultilingualPrefetchRequest& request,
                                                                           std::stop_token stop) {
    if (environmentValue("OMBRISONIC_DISABLE_TRIPLE_STAGE").has_value()) return std::nullopt;
    // A stateful encoder is left out because this path carries the caches as plain arrays into and
    // out of the run.
    if (!request.nextSamples || request.statefulEncoder || !request.encoder) return std::nullopt;
    if (!request.cacheChannel || !request.cacheTime || !request.cacheLen || !request.melExtractor) return std::nullopt;
    if (request.vadRmsThreshold > 0 && NemotronEnergyGate::isQuiet(*request.nextSamples, request.vadRmsThreshold)) {
        return std::nullopt;
    }
    const auto mel = request.melExtractor->extract(*request.nextSamples);
    const ml::DictionaryFeatureProvider input(
        {{"mel", nemotronMelInputWithCache(request.melCache.get(), *mel, request.totalMelFrames, request.melFeatures,
                                           request.preEncodeCache)},
         {"mel_length", prefetchInt32(static_cast<std::int32_t>(request.totalMelFrames))},
         {"cache_channel", request.cacheChannel},
         {"cache_time", request.cacheTime},
         {"cache_len", request.cacheLen},
         {"prompt_id", prefetchInt32(request.promptId)}});
    // Last point at which a stop takes effect here; once the encoder run has begun, its result is
    // used.
    if (stop.stop_requested()) return std::nullopt;
    const ml::DictionaryFeatureProvider output = request.encoder->prediction(input);
    NemotronMultilingualPrefetched result{
        .encoded = output.multiArrayValue("encoded"),
        .encoderProj = output.multiArrayValue("encoder_proj"),
        .cacheChannel = output.multiArrayValue("cache_channel_out"),
        .cacheTime = output.multiArrayValue("cache_time_out"),
        .cacheLen = output.multiArrayValue("cache_len_out"),
        .melCache = nullptr,
    };
    // encoder_proj is not part of this check, so encoderProj may be null in a returned result.
    if (!result.encoded || !result.cacheChannel || !result.cacheTime || !result.cacheLen) return std::nullopt;
    result.melCache = nemotronMelCacheTail(*mel, request.melFeatures, request.preEncodeCache);
    return result;
}

}  // namespace ombrisonic

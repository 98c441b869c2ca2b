/*
 * Turns token ids, a voice style and a speed into the acoustic features returned as Encoded. Data
 * flows from Albert, possibly through a padded bucket model, to PostAlbert, then through
 * duration-based alignment to Prosody, each step consuming what the one before produced. encode()
 * validates and holds the stage lock, runEncodeStages() drives the sequence, and runStage()
 * performs each model call, adding its elapsed time to a milliseconds map shared by the whole run.
 * Failures leave as exceptions, so no partly filled Encoded is returned.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"
#include "ombrisonic/tts/kokoro/KokoroAneSynthesizer.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"
#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

namespace ombrisonic {
namespace {

namespace A = KokoroAneArrays;
using platform::ml::DataType;

// Applied both to a single predicted duration and to the frame total. The limit itself is allowed:
// a total of 2000 passes, 2001 throws.
constexpr std::int64_t encodeFrameCap = 2000;

std::shared_ptr<platform::ml::MultiArray> encodeOutput(const platform::ml::FeatureProvider& features,
                                                       const std::string& name) {
    // Callers dereference the result at once, so an absent output must become an exception here.
    auto array = features.multiArrayValue(name);
    if (!array) throw KokoroAneV3Error::missingOutput(name);
    return array;
}

}  // namespace

platform::ml::DictionaryFeatureProvider KokoroAneV3Pipeline::runStage(const std::string& name,
                                                                      platform::ml::FeatureDictionary inputs,
                                                                      std::shared_ptr<platform::ml::Model> model,
                                                                      Milliseconds& milliseconds,
                                                                      std::stop_token stop) {
    // A model passed in wins. Otherwise the name is the key: only the exact name "Albert" reaches
    // baseAlbert(), while bucket names ("Albert_" plus a length) are looked up in models_ like the
    // other stages.
    if (!model) {
        if (name == "Albert") {
            model = baseAlbert();
        } else if (const auto it = models_.find(name); it != models_.end()) {
            model = it->second;
        }
    }
    if (!model) throw KokoroAneV3Error::missingModel(name);
    // Started after the model lookup, so fetching the base model is not charged to the stage,
    // while input conversion is.
    const auto start = std::chrono::steady_clock::now();
    const auto& declared = model->modelDescription().inputDescriptionsByName;
    for (auto& [input, value] : inputs) {
        const auto it = declared.find(input);
        if (it == declared.end()) continue;
        const auto& array = *value.multiArrayValue();
        // Converts only when the model declares a float type that the array lacks. Integer
        // declarations are left alone, so int32 ids and masks pass through unchanged.
        if (it->second.dataType == DataType::float16 && array.dataType() != DataType::float16) {
            value = convertWithShape(array, [](const auto& s, const auto& a) { return A::float16(s, a); });
        } else if (it->second.dataType == DataType::float32 && array.dataType() != DataType::float32) {
            value = convertWithShape(array, [](const auto& s, const auto& a) { return A::float32(s, a); });
        }
    }
    // The prediction itself gets no stop token, so a request arriving after this point is noticed
    // at the next stage at the earliest.
    platform::checkCancellation(stop);
    auto out = model->prediction(platform::ml::DictionaryFeatureProvider(std::move(inputs)));
    // Adds instead of assigning, so a stage name run twice with one map reports the sum.
    milliseconds[name] +=
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                                 start)
                                .count()) /
        1e6;
    return out;
}

KokoroAneV3Pipeline::Encoded KokoroAneV3Pipeline::encode(const std::vector<std::int32_t>& inputIds,
                                                         const std::vector<float>& style,
                                                         const std::vector<KokoroAnePauses::Span>& pauses, float speed,
                                                         std::stop_token stop) {
    // Held until return, so encode() calls sharing this mutex run one after another.
    // runEncodeStages() takes no lock of its own.
    std::lock_guard stage(encodeStage_);
    // Speed is later stored as float16, so its limits are the smallest positive and largest finite
    // half-precision values; outside them it could turn into zero or infinity. NaN fails the
    // comparisons too.
    const bool valid =
        inputIds.size() >= 2 && inputIds.size() <= 512 &&
        std::all_of(inputIds.begin(), inputIds.end(), [](std::int32_t id) { return id >= 0 && id <= 177; }) &&
        style.size() == 256 && std::all_of(style.begin(), style.end(), [](float v) { return std::isfinite(v); }) &&
        speed >= 5.9604645e-8f && speed <= 65504.0f;
    if (!valid) {
        throw KokoroAneV3Error::invalidInput(
            "Expected 2...512 valid tokens, finite 256-value style and positive speed");
    }
    return runEncodeStages(inputIds, style, std::nullopt, pauses, speed, stop);
}

platform::ml::DictionaryFeatureProvider KokoroAneV3Pipeline::runAlbertAndPostAlbert(
    const std::vector<std::int32_t>& inputIds, const ArrayPtr& styleS, const ArrayPtr& speed,
    Milliseconds& milliseconds, std::stop_token stop) {
    const auto n = static_cast<std::int64_t>(inputIds.size());
    const auto ids = A::int32({1, n}, inputIds);
    const auto mask = A::int32({1, n}, std::vector<std::int32_t>(inputIds.size(), 1));
    ArrayPtr bertDur;
    // Takes the first bucket in list order that holds n tokens, which is the tightest fit only if
    // the list ascends.
    const auto bucket = std::find_if(albertBuckets_.begin(), albertBuckets_.end(), [&](auto b) { return b >= n; });
    if (bucket != albertBuckets_.end()) {
        const std::int64_t b = *bucket;
        std::vector<std::int32_t> padded(inputIds);
        padded.resize(static_cast<std::size_t>(b), 0);
        std::vector<std::int32_t> paddedMask(static_cast<std::size_t>(b), 0);
        // Ones cover the n real tokens and zeros the padding, so the mask tells the two apart.
        std::fill_n(paddedMask.begin(), n, 1);
        const auto out = runStage("Albert_" + std::to_string(b),
                                  {{"input_ids", A::int32({1, b}, padded)},
                                   {"attention_mask", A::int32({1, b}, paddedMask)}},
                                  nullptr, milliseconds, stop);
        const auto values = A::floats(*encodeOutput(out, "bert_dur"));
        // Row-major [1, b, 768]: the first n rows are the real tokens.
        const std::int64_t width = static_cast<std::int64_t>(values.size()) / b;
        // With n = 100 and b = 128, 98304 values give a width of 768, and the first 76800 are
        // kept.
        bertDur = A::float16({1, n, width}, std::span<const float>(values.data(), static_cast<std::size_t>(n * width)));
    } else {
        const auto out = runStage("Albert", {{"input_ids", ids}, {"attention_mask", mask}}, nullptr, milliseconds, stop);
        bertDur = convertWithShape(*encodeOutput(out, "bert_dur"),
                                   [](const auto& s, const auto& a) { return A::float16(s, a); });
    }
    // The ids and mask here have the unpadded length n, which is why a bucket result had to be cut
    // back to n rows first.
    return runStage("PostAlbert",
                    {{"bert_dur", bertDur}, {"input_ids", ids}, {"attention_mask", mask}, {"style_s", styleS},
                     {"speed", speed}},
                    nullptr, milliseconds, stop);
}

KokoroAneV3Pipeline::Encoded KokoroAneV3Pipeline::runEncodeStages(
    const std::vector<std::int32_t>& inputIds, const std::vector<float>& style,
    const std::optional<std::vector<std::int32_t>>& suppliedDurations,
    const std::vector<KokoroAnePauses::Span>& pauses, float speed, std::stop_token stop) {
    Milliseconds milliseconds;
    // Only values 128 to 255 of the style are used by these stages, so the vector must hold 256.
    const auto styleS = A::float16({1, 128}, std::span<const float>(style.data() + 128, 128));
    const auto speed16 = A::float16({1}, std::vector<float>{speed});
    const auto post = runAlbertAndPostAlbert(inputIds, styleS, speed16, milliseconds, stop);

    std::vector<std::int32_t> durations;
    std::vector<KokoroAnePauses::Range> silent;
    // Supplied durations are taken as they are: pauses are not consulted and silent stays empty,
    // which also skips the prosody edit below.
    if (suppliedDurations) {
        durations = *suppliedDurations;
    } else {
        for (const float v : A::floats(*encodeOutput(post, "duration"))) {
            // Must precede the cast, because converting NaN or an out-of-range float to int32 is
            // undefined.
            if (!std::isfinite(v) || v < 0.0f || v > float(encodeFrameCap)) {
                throw KokoroAneV3Error::invalidInput("Invalid predicted durations");
            }
            // Each token keeps at least one frame: 0.3 rounds to 0 and becomes 1, while 2.5 rounds
            // to 3.
            durations.push_back(std::max<std::int32_t>(1, static_cast<std::int32_t>(std::round(v))));
        }
        silent = KokoroAnePauses::applyToDurations(pauses, durations);
    }
    // Summed after the pause step so the cap sees the final durations. The 64-bit start value
    // keeps the sum from overflowing int32.
    const std::int64_t frames = std::accumulate(durations.begin(), durations.end(), std::int64_t{0});
    if (frames > encodeFrameCap) throw KokoroAneError::acousticFramesExceedCap(frames, encodeFrameCap);
    if (frames < 2) throw KokoroAneV3Error::invalidInput("Expected at least 2 acoustic frames");

    const auto alignStart = std::chrono::steady_clock::now();
    const auto d = convertWithShape(*encodeOutput(post, "d"), [](const auto& s, const auto& a) { return A::float16(s, a); });
    const auto tEn =
        convertWithShape(*encodeOutput(post, "t_en"), [](const auto& s, const auto& a) { return A::float16(s, a); });
    const auto aligned = KokoroAneSynthesizer::expandFp16ByDurations(*d, *tEn, durations);
    milliseconds["Alignment"] +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - alignStart).count();

    const auto prosody = runStage("Prosody", {{"en", aligned.en}, {"style_s", styleS}}, nullptr, milliseconds, stop);
    const auto f0Array = encodeOutput(prosody, "F0");
    const auto noiseArray = encodeOutput(prosody, "N");
    auto f0 = A::floats(*f0Array);
    auto noise = A::floats(*noiseArray);
    // Needs durations intact, so it has to run before they are moved into the result.
    if (!silent.empty()) KokoroAnePauses::applyToProsody(f0, noise, silent, durations);

    Encoded encoded;
    encoded.inputIds = inputIds;
    encoded.voice = style;
    encoded.durations = std::move(durations);
    encoded.silentFrames = std::move(silent);
    encoded.acousticFrames = frames;
    encoded.asr = A::float16Bits(*aligned.asr);
    encoded.asrChannels = aligned.asr->shape()[1];
    encoded.f0 = std::move(f0);
    // The flat f0 and noise vectors lose their dimensions, so the shapes are stored beside them.
    encoded.f0Shape = f0Array->shape();
    encoded.noise = std::move(noise);
    encoded.noiseShape = noiseArray->shape();
    encoded.stageMilliseconds = std::move(milliseconds);
    return encoded;
}

}  // namespace ombrisonic

/*
 * Loads frame buckets, picks one for a pass, and runs decode and prewarm around them.
 * acquireBucket times resolveBucket, which tries candidates until one loads through loadBucket or
 * none is left. Having no bucket is a normal result that sends decodeAudio to its base chain.
 * decode and prewarm both acquire the bucket first and take decodeStage_ afterwards.
 */
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3ModelLoader.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"
#include "platform/concurrency/CancellationError.h"

#include <chrono>
#include <cmath>

namespace ombrisonic {
namespace {

using BucketClock = std::chrono::steady_clock;

// The cast cuts the fraction off, so 12.9 ms is logged as 12.
long long bucketWholeMilliseconds(BucketClock::time_point start) {
    return static_cast<long long>(std::chrono::duration<double, std::milli>(BucketClock::now() - start).count());
}

}  // namespace

KokoroAneV3Pipeline::LoadedBucket KokoroAneV3Pipeline::loadBucket(std::int64_t frames) {
    const auto start = BucketClock::now();
    LoadedBucket bucket;
    bucket.frames = frames;
    bucket.decoder = loadOrCompileCoreMLModel(decoderDirectory_, "KokoroDecoderPre_" + std::to_string(frames),
                                              platform::ml::ComputeUnits::cpuAndNeuralEngine, false)
                         .model;
    // Without a fold directory the bucket carries the decoder alone, and decodeAudio then uses the
    // source generator in place of the folded one.
    if (foldDirectory_) {
        auto folded = std::make_shared<const KokoroAneV3FoldedGenerator>(*foldDirectory_,
                                                                        std::vector<std::int64_t>{frames});
        // Runs before the package is stored in the bucket. A refusal thrown here leaves no loaded
        // bucket, and resolveBucket handles it apart from ordinary load errors.
        KokoroAneV3FoldedGenerator::checkPlacement(folded->compiledURLs(), *foldDirectory_, planner_.get());
        bucket.folded = std::move(folded);
    }
    logger_.info("Loaded the ANE-v3 " + std::to_string(frames) + "-frame bucket (decoder" +
                 (bucket.folded ? " and fold package" : "") + ") in " +
                 std::to_string(bucketWholeMilliseconds(start)) + " ms");
    return bucket;
}

std::optional<KokoroAneV3Pipeline::LoadedBucket> KokoroAneV3Pipeline::resolveBucket(std::int64_t frames) {
    // Lives for one call, so a size that failed to load is left out for this pass but may be tried
    // again by a later one.
    std::set<std::int64_t> tried;
    while (true) {
        // Asked afresh on each round, as the available buckets may change and tried has grown by
        // the size that just failed.
        const auto candidate = nextBucket(frames, availableFoldBuckets(), tried);
        if (!candidate) return std::nullopt;
        try {
            return buckets_.value(*candidate, [this, n = *candidate] { return loadBucket(n); });
        } catch (const platform::CancellationError&) {
            // Has to stand ahead of the general handler, or a cancelled load could pass for a
            // broken bucket and start loading the next one.
            throw;
        } catch (const KokoroAneV3FoldedGenerator::PlacementRefusal& refusal) {
            // A refusal concerns the folded generator as a whole, so no larger bucket is tried and
            // this pass goes to the base chain.
            disableFoldedGenerator(refusal.what(), *candidate);
            return std::nullopt;
        } catch (const std::exception& e) {
            if (tried.insert(*candidate).second) {
                logger_.warning("ANE-v3 bucket " + std::to_string(*candidate) + " is unavailable (" + e.what() +
                                "); passes up to " + std::to_string(*candidate) +
                                " frames take the next bucket or the base chain");
            }
        }
    }
}

KokoroAneV3Pipeline::AcquiredBucket KokoroAneV3Pipeline::acquireBucket(std::int64_t frames) {
    const auto first = nextBucket(frames, availableFoldBuckets(), {});
    // Must be read before resolveBucket, which would make the bucket loaded in any case. No
    // candidate also counts as instant, so loadMilliseconds is set only when a load was due; it
    // then includes failed attempts.
    const bool instant = !first || buckets_.isLoaded(*first);
    const auto start = BucketClock::now();
    AcquiredBucket acquired;
    acquired.bucket = resolveBucket(frames);
    if (!instant) {
        acquired.loadMilliseconds =
            static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(BucketClock::now() - start).count()) /
            1e6;
    }
    return acquired;
}

KokoroAneV3Pipeline::Decoded KokoroAneV3Pipeline::decode(const Encoded& encoded, std::stop_token stop) {
    // Before the decode stage, so a long bucket load does not hold it.
    const auto acquired = acquireBucket(encoded.acousticFrames);
    // Held to the end of the function, so decodes and prewarm runs go through the models one at a
    // time.
    std::lock_guard stage(decodeStage_);
    auto milliseconds = encoded.stageMilliseconds;
    if (acquired.loadMilliseconds > 0) milliseconds["BucketLoad"] += acquired.loadMilliseconds;
    auto audio = decodeAudio(encoded, acquired.bucket, milliseconds, stop);
    // Each acoustic frame must give exactly 600 samples: 100 frames need 60,000. A wrong length or
    // a single NaN rejects the whole pass, whichever route made it.
    const bool valid = static_cast<std::int64_t>(audio.samples.size()) == 600 * encoded.acousticFrames &&
                       std::all_of(audio.samples.begin(), audio.samples.end(), [](float v) { return std::isfinite(v); });
    if (!valid) throw KokoroAneV3Error::invalidInput("Invalid audio output");
    return {std::move(audio.samples), encoded.acousticFrames, encoded.durations, std::move(milliseconds), audio.fast,
            audio.precision};
}

// Runs the encode and decode stages once for each shape in prewarmShapes and returns the time of
// every stage summed over the shapes. The style is checked once up front, as the same one serves
// all shapes.
KokoroAneV3Pipeline::Milliseconds KokoroAneV3Pipeline::prewarm(const std::vector<float>& style, std::stop_token stop) {
    if (style.size() != 256 || !std::all_of(style.begin(), style.end(), [](float v) { return std::isfinite(v); })) {
        throw KokoroAneV3Error::invalidInput("Expected a finite 256-value style");
    }
    Milliseconds totals;
    for (const auto& [tokens, frames] : prewarmShapes(albertBuckets_, availableFoldBuckets(), postAlbertUnits_)) {
        // A negative token count becomes an empty list, which the range check below turns into an
        // error instead of a huge allocation.
        const std::vector<std::int32_t> ids(static_cast<std::size_t>(std::max<std::int64_t>(tokens, 0)), 0);
        Encoded encoded;
        {
            // Ends with the inner block, so another encode can run while this shape waits for its
            // bucket.
            std::lock_guard stage(encodeStage_);
            if (ids.size() < 2 || ids.size() > 512) {
                throw KokoroAneV3Error::invalidInput(
                    "Expected 2...512 valid tokens, finite 256-value style and positive speed");
            }
            encoded = runEncodeStages(ids, style, uniformDurations(tokens, frames), {}, 1.0f, stop);
        }
        const auto acquired = acquireBucket(frames);
        std::lock_guard stage(decodeStage_);
        auto milliseconds = encoded.stageMilliseconds;
        if (acquired.loadMilliseconds > 0) milliseconds["BucketLoad"] += acquired.loadMilliseconds;
        // The audio is dropped, since the run matters only for warming the models and filling in
        // the times.
        decodeAudio(encoded, acquired.bucket, milliseconds, stop);
        // Adds by stage name: 5 ms in one shape and 7 ms in the next gives 12.
        for (const auto& [key, value] : milliseconds) totals[key] += value;
    }
    return totals;
}

}  // namespace ombrisonic

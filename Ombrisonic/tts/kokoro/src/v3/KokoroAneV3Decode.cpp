/*
 * Turns encoded features into audio samples by one of three routes: the folded generator, the
 * source generator, or the base chain of Noise, Vocoder and Tail. The first two need a bucket that
 * is large enough, and share a decoder run on the caller's thread with the harmonic source
 * computed beside it on a pool. A failure in the folded route falls back to the base chain, while
 * errors from other stages go to the caller. Stage times are added to one map that only the
 * calling thread writes.
 */
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/concurrency/ThreadPool.h"

#include <chrono>
#include <cmath>
#include <future>

namespace ombrisonic {
namespace {

namespace A = KokoroAneArrays;
using DecodeClock = std::chrono::steady_clock;

// The CPU harmonic source runs here while the decoder model runs on the caller's thread.
platform::ThreadPool& nativeSourcePool() {
    static platform::ThreadPool pool(2);
    return pool;
}

double decodeMillisecondsSince(DecodeClock::time_point start) {
    return std::chrono::duration<double, std::milli>(DecodeClock::now() - start).count();
}

// Carries the time back with the data, so the pool thread does not touch the caller's map of stage
// times.
struct NativeSourceOutcome {
    std::vector<float> har;
    double milliseconds = 0;
};

// Waits for the job on every exit, so no job outlives its decode.
class NativeSourceJoin {
public:
    explicit NativeSourceJoin(std::future<NativeSourceOutcome> future) : future_(std::move(future)) {}
    ~NativeSourceJoin() {
        // Waiting does not rethrow the job's own error, which would end the program if it happened
        // while another exception unwinds the stack.
        if (future_.valid()) future_.wait();
    }
    NativeSourceOutcome get() {
        // A future is spent after one get, so a second call reports a missing output instead of
        // running into undefined behaviour.
        if (!future_.valid()) throw KokoroAneV3Error::missingOutput("NativeSource");
        return future_.get();
    }

private:
    std::future<NativeSourceOutcome> future_;
};

std::shared_ptr<platform::ml::MultiArray> decodeOutput(const platform::ml::FeatureProvider& features,
                                                       const std::string& name) {
    auto array = features.multiArrayValue(name);
    if (!array) throw KokoroAneV3Error::missingOutput(name);
    return array;
}

// The same test that decode applies at the end. Applied early to folded audio, it catches a bad
// result while the base chain can still replace it.
bool decodedAudioIsFinite(const std::vector<float>& samples, std::int64_t frames) {
    return static_cast<std::int64_t>(samples.size()) == 600 * frames &&
           std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace

std::vector<float> KokoroAneV3Pipeline::runTail(const ArrayPtr& xPre, Milliseconds& milliseconds,
                                                std::stop_token stop) {
    const auto x = convertWithShape(*xPre, [](const auto& s, const auto& a) { return A::float32(s, a); });
    const auto out = runStage("Tail", {{"x_pre", x}}, nullptr, milliseconds, stop);
    return A::floats(*decodeOutput(out, "audio"));
}

// Runs Noise, Vocoder and Tail in that order, each fed by the one before. precision is an output:
// it is set before the vocoder is fetched and tells the caller which one this pass used.
std::vector<float> KokoroAneV3Pipeline::runBaseChain(const Encoded& encoded, const ArrayPtr& style16,
                                                     const ArrayPtr& asr16, const ArrayPtr& f0f, const ArrayPtr& f0h,
                                                     const ArrayPtr& noiseh, Milliseconds& milliseconds,
                                                     KokoroAneVocoderPrecision& precision, std::stop_token stop) {
    // Only the first 128 voice values serve as the timbre style, so encoded.voice must hold at
    // least that many; the span does not check.
    const auto style32 = A::float32({1, 128}, std::span<const float>(encoded.voice.data(), 128));
    const auto noise = runStage("Noise",
                                {{"F0_curve", convertWithShape(*f0f, [](const auto& s, const auto& a) {
                                      return A::float32(s, a);
                                  })},
                                 {"style_timbre", style32}},
                                nullptr, milliseconds, stop);
    // Noise takes fp32 inputs, but the vocoder is fed fp16, so both sources are converted between
    // the two stages.
    const auto source0 = convertWithShape(*decodeOutput(noise, "x_source_0"),
                                          [](const auto& s, const auto& a) { return A::float16(s, a); });
    const auto source1 = convertWithShape(*decodeOutput(noise, "x_source_1"),
                                          [](const auto& s, const auto& a) { return A::float16(s, a); });
    precision = effectiveVocoderPrecision(encoded.acousticFrames);
    const auto vocoder = vocoderModel(precision, encoded.acousticFrames, milliseconds);
    const auto out = runStage("Vocoder",
                              {{"asr", asr16},
                               {"F0_curve", f0h},
                               {"N_pred", noiseh},
                               {"style_timbre", style16},
                               {"x_source_0", source0},
                               {"x_source_1", source1}},
                              vocoder, milliseconds, stop);
    return runTail(decodeOutput(out, "x_pre"), milliseconds, stop);
}

KokoroAneV3Pipeline::DecodedAudio KokoroAneV3Pipeline::decodeAudio(const Encoded& encoded,
                                                                   const std::optional<LoadedBucket>& bucket,
                                                                   Milliseconds& milliseconds, std::stop_token stop) {
    const std::int64_t t = encoded.acousticFrames;
    const auto style16 = A::float16({1, 128}, std::span<const float>(encoded.voice.data(), 128));
    const auto asr16 = A::float16FromBits({1, encoded.asrChannels, t}, encoded.asr);
    const auto f0f = A::float32(encoded.f0Shape, encoded.f0);
    const auto noisef = A::float32(encoded.noiseShape, encoded.noise);
    // The pitch curve is kept in both widths: fp32 for the Noise stage, fp16 for the vocoder and
    // the bucket decoder.
    const auto f0h = convertWithShape(*f0f, [](const auto& s, const auto& a) { return A::float16(s, a); });
    const auto noiseh = convertWithShape(*noisef, [](const auto& s, const auto& a) { return A::float16(s, a); });

    // Shared by the early exit and the fallback after a failed folded run. In the second case the
    // times of the stages already run stay in the map, so the totals show the full cost.
    const auto baseChain = [&]() -> DecodedAudio {
        KokoroAneVocoderPrecision precision = KokoroAneVocoderPrecision::Case::float16;
        auto samples = runBaseChain(encoded, style16, asr16, f0f, f0h, noiseh, milliseconds, precision, stop);
        return {std::move(samples), false, precision};
    };
    const bool hasFolds = bucket && bucket->folded != nullptr;
    // A bucket shorter than the pass would cut audio off. The folded generator is asked about
    // again here because another pass may have disabled it after this bucket was acquired.
    if (!bucket || bucket->frames < t || (hasFolds && !usesFoldedGenerator()) || !source_) return baseChain();

    const std::int64_t f = bucket->frames;
    // The job gets its own copies of the source and the pitch curve, so it shares no data with the
    // decoder run below.
    NativeSourceJoin job(nativeSourcePool().submit([source = *source_, f0 = encoded.f0] {
        const auto start = DecodeClock::now();
        auto har = source.harmonicFeatures(source.sourceWaveform(f0));
        return NativeSourceOutcome{std::move(har), decodeMillisecondsSince(start)};
    }));
    std::vector<float> mask(static_cast<std::size_t>(f), 0.0f);
    // Ones mark real frames and zeros the padding: 300 frames in a 400-frame bucket give 300 ones
    // and 100 zeros.
    std::fill_n(mask.begin(), std::min(t, f), 1.0f);
    // The decoder takes one fixed length, so inputs are stretched to the bucket. The two curves
    // carry two values per frame: for 300 frames in a 400-frame bucket asr grows from 300 to 400
    // and the curves from 600 to 800.
    const auto decoded = runStage("Decoder_" + std::to_string(f),
                                  {{"asr", resizeLastAxis(*asr16, f)},
                                   {"F0_curve", resizeLastAxis(*f0h, 2 * f)},
                                   {"N_pred", resizeLastAxis(*noiseh, 2 * f)},
                                   {"style_timbre", style16},
                                   {"mask", A::float16({1, 1, f}, mask)}},
                                  bucket->decoder, milliseconds, stop);
    // Rethrows an error from the job. If the decoder throws first, the destructor of the join does
    // the waiting instead.
    const auto native = job.get();
    // This time overlaps the decoder's, so the stage times can add up to more than the pass really
    // took.
    milliseconds["NativeSource"] += native.milliseconds;
    // Cuts the padding off again, in the same example from 800 back to 600 values, so the
    // generators see only real frames.
    const auto features = resizeLastAxis(*decodeOutput(decoded, "features"), 2 * t);

    if (hasFolds && bucket->folded->geometries().contains(f)) {
        const auto geometry = bucket->folded->geometries().at(f);
        try {
            auto start = DecodeClock::now();
            const auto inputs = KokoroAneV3FoldedGenerator::makeInputs(
                *features, native.har, std::vector<float>(encoded.voice.begin(), encoded.voice.begin() + 128), t,
                geometry.rows, geometry.core, geometry.halo);
            milliseconds["FoldedInputs"] += decodeMillisecondsSince(start);
            bool failNext = false;
            {
                // Guards just the flag, not the prediction. exchange clears it as it is read, so
                // one request makes exactly one pass fail.
                std::lock_guard lock(foldedMutex_);
                failNext = std::exchange(failNextPredict_, false);
            }
            // Thrown inside the try block, so a requested failure takes the same fallback as a
            // real one.
            if (failNext) throw KokoroAneV3Error::missingOutput("failNextFoldedPredict");
            start = DecodeClock::now();
            const auto logits = bucket->folded->predict(f, inputs, stop);
            milliseconds["FoldedGenerator"] += decodeMillisecondsSince(start);
            start = DecodeClock::now();
            auto samples = KokoroAneV3FoldedGenerator::stitch(logits, t, geometry.rows, geometry.core, geometry.halo);
            milliseconds["FoldedTail"] += decodeMillisecondsSince(start);
            if (!decodedAudioIsFinite(samples, t)) {
                throw KokoroAneV3Error::invalidInput("Folded generator audio is not finite");
            }
            // No vocoder model ran on this route, hence no precision to report.
            return {std::move(samples), true, std::nullopt};
        } catch (const platform::CancellationError&) {
            // A cancelled pass must not start the base chain, nor count as a fault of the folded
            // generator.
            throw;
        } catch (const std::exception& e) {
            // The decoder and harmonic results are given up here, and the pass starts over from
            // the encoded features in the base chain.
            disableFoldedGenerator(e.what(), f);
        }
        return baseChain();
    }

    // Reached when the bucket has no fold package, or has one without a geometry for this frame
    // count.
    const auto generated = runSourceGenerator(features, native.har, encoded.voice, style16, t, milliseconds, stop);
    if (generated.audio) {
        auto samples = A::floats(*generated.audio);
        // Only finished audio from the generator is scaled here, so a sample of 0.9 becomes 0.6.
        // An x_pre result goes through the Tail stage and is returned as that gives it.
        for (auto& v : samples) v *= 0.6666667f;
        return {std::move(samples), true, std::nullopt};
    }
    if (generated.xPre) return {runTail(generated.xPre, milliseconds, stop), true, std::nullopt};
    throw KokoroAneV3Error::missingOutput("audio/x_pre");
}

}  // namespace ombrisonic

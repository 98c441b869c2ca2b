/*
 * Runs LuxTTS synthesis from text, phonemes or token ids, given a recorded prompt and its
 * transcript. The three entry points reduce their input to token ids and pause positions and meet
 * in synthesizeContinuation. That method renders the text in one pass or splits it into spans,
 * each conditioned on the audio and tokens of the span before it, and joins the results. The
 * store, synthesizer and converter data are shared under one mutex, which is held only to read or
 * swap them. The model must be initialized before synthesis.
 */
#include "ombrisonic/tts/luxtts/LuxTtsManager.h"

#include "ombrisonic/foundation/AudioConverter.h"
#include "ombrisonic/foundation/TextFormatting.h"
#include "ombrisonic/tts/luxtts/LuxTtsConstants.h"
#include "ombrisonic/tts/luxtts/LuxTtsContinuation.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"
#include "ombrisonic/tts/luxtts/LuxTtsMelExtractor.h"
#include "platform/concurrency/CancellationError.h"

#include <fmt/format.h>

#include <cmath>

namespace ombrisonic {
namespace C = LuxTtsConstants;
namespace LC = LuxTtsContinuation;

namespace {

// One drawn rendering with its measured speech runs. Draws are ranked by spurious, the pauses
// beyond what the text allows, with 0 the best.
struct LuxTtsSpanPass {
    LuxTtsSynthesisResult result;
    LC::SpeechRuns speech;
    std::int64_t spurious = 0;
};

}  // namespace

LuxTtsManager::LuxTtsManager(std::optional<std::filesystem::path> directory, std::string variant,
                             std::optional<platform::ml::ComputeUnits> computeUnitsOverride,
                             std::filesystem::path g2pResources)
    : directory_(std::move(directory)), variant_(std::move(variant)), computeUnitsOverride_(computeUnitsOverride),
      g2pResources_(std::move(g2pResources)) {}

LuxTtsG2p LuxTtsManager::englishG2p() {
    {
        std::lock_guard lock(mutex_);
        if (g2p_) return *g2p_;
    }
    // Loaded without the lock: a slow load must not hold up the other calls.
    LuxTtsG2p loaded = LuxTtsG2p::loadBundledResources(g2pResources_);
    std::lock_guard lock(mutex_);
    // Two callers may both have loaded. The first to get here stores its copy, and the second
    // discards its own and returns the stored one.
    if (!g2p_) g2p_ = std::move(loaded);
    return *g2p_;
}

// Both the text and the transcript go through the same converter and tokenizer. Pause positions
// come from the original text, not from its phonemes.
LuxTtsSynthesisResult LuxTtsManager::synthesize(const std::string& text, const std::filesystem::path& promptAudio,
                                                const std::string& promptText, float speed, std::uint64_t seed,
                                                std::int64_t maxRedraws, std::stop_token stop) {
    std::shared_ptr<LuxTtsModelStore> store;
    {
        std::lock_guard lock(mutex_);
        // Holding a shared pointer keeps the store object alive through this call, even if cleanup
        // drops the member meanwhile.
        store = store_;
    }
    // Tested before the converter is loaded, so an uninitialized manager fails without reading the
    // resource files.
    if (!store) throw LuxTtsError::notInitialized();
    const LuxTtsG2p g2p = englishG2p();
    const auto tokenizer = store->tokenizer();
    const auto textTokens = tokenizer->encode(g2p.phonemize(text));
    const auto promptTokens = tokenizer->encode(g2p.phonemize(promptText));
    return synthesizeContinuation(textTokens, promptAudio, promptTokens, seed, maxRedraws, speed,
                                  LC::pauseMarkPositions(text), std::move(stop));
}

bool LuxTtsManager::isAvailable() const {
    std::lock_guard lock(mutex_);
    return synthesizer_ != nullptr;
}

void LuxTtsManager::initialize(const ProgressHandler& progressHandler, std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        // A repeated call does nothing once a synthesizer is in place.
        if (synthesizer_) return;
    }
    auto store = std::make_shared<LuxTtsModelStore>(directory_, variant_, computeUnitsOverride_);
    // Runs without the lock, so isAvailable can answer during a long load. If it throws, neither
    // member has been touched and initialize can be called again.
    store->loadIfNeeded(progressHandler, std::move(stop));
    auto synthesizer = std::make_shared<LuxTtsSynthesizer>(store);
    {
        std::lock_guard lock(mutex_);
        // Both are published under one lock, so no reader sees a store without its synthesizer.
        store_ = std::move(store);
        synthesizer_ = std::move(synthesizer);
    }
    logger_.info("LuxTTS ready (variant: " + variant_ + ")");
}

std::unique_ptr<LuxTtsManager> LuxTtsManager::downloadAndCreate(
    std::optional<std::filesystem::path> cacheDirectory, std::string variant,
    std::optional<platform::ml::ComputeUnits> computeUnitsOverride) {
    auto manager = std::make_unique<LuxTtsManager>(std::move(cacheDirectory), std::move(variant), computeUnitsOverride);
    // If this throws, the unique_ptr destroys the manager and the caller gets the exception.
    manager->initialize();
    return manager;
}

// Takes the store out under the lock and unloads it outside. The converter data stays cached for a
// later initialize, and a second call finds no store and does nothing.
void LuxTtsManager::cleanup() {
    std::shared_ptr<LuxTtsModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
    }
    if (store) store->unload();
}

// Places the pauses at the middles of equal slices of the text: 4 gives 0.125, 0.375, 0.625 and
// 0.875. Zero or a negative allowance gives none.
std::vector<double> LuxTtsManager::evenPausePositions(std::int64_t extraPauseAllowance) {
    std::vector<double> positions;
    for (std::int64_t i = 0; i < extraPauseAllowance; ++i) {
        positions.push_back((static_cast<double>(i) + 0.5) / static_cast<double>(extraPauseAllowance));
    }
    return positions;
}

// Skips the converter, so both strings must already be phonemes. With no original text to search
// for pause marks, the allowance is spread evenly.
LuxTtsSynthesisResult LuxTtsManager::synthesizePhonemes(const std::string& phonemes,
                                                        const std::filesystem::path& promptAudio,
                                                        const std::string& promptPhonemes, float speed,
                                                        std::uint64_t seed, std::int64_t maxRedraws,
                                                        std::int64_t extraPauseAllowance, std::stop_token stop) {
    std::shared_ptr<LuxTtsModelStore> store;
    {
        std::lock_guard lock(mutex_);
        store = store_;
    }
    if (!store) throw LuxTtsError::notInitialized();
    const auto tokenizer = store->tokenizer();
    return synthesizeContinuation(tokenizer->encode(phonemes), promptAudio, tokenizer->encode(promptPhonemes), seed,
                                  maxRedraws, speed, evenPausePositions(extraPauseAllowance), std::move(stop));
}

// Needs no tokenizer here; synthesizeContinuation makes the check for an initialized model.
LuxTtsSynthesisResult LuxTtsManager::synthesizeTokens(const std::vector<std::int64_t>& tokenIds,
                                                      const std::filesystem::path& promptAudio,
                                                      const std::vector<std::int64_t>& promptTokenIds, float speed,
                                                      std::uint64_t seed, std::int64_t maxRedraws,
                                                      std::int64_t extraPauseAllowance, std::stop_token stop) {
    return synthesizeContinuation(tokenIds, promptAudio, promptTokenIds, seed, maxRedraws, speed,
                                  evenPausePositions(extraPauseAllowance), std::move(stop));
}

// Prepares the prompt, decides between one pass and several, then renders the spans in order. The
// order matters, because each span supplies the prompt for the next.
LuxTtsSynthesisResult LuxTtsManager::synthesizeContinuation(const std::vector<std::int64_t>& textTokens,
                                                            const std::filesystem::path& promptAudio,
                                                            const std::vector<std::int64_t>& promptTokens,
                                                            std::uint64_t seed, std::int64_t maxRedraws, float speed,
                                                            const std::vector<double>& pausePositions,
                                                            std::stop_token stop) {
    // Read once: a cleanup meanwhile makes the next pass fail through the store.
    std::shared_ptr<LuxTtsModelStore> store;
    std::shared_ptr<LuxTtsSynthesizer> synthesizer;
    {
        std::lock_guard lock(mutex_);
        store = store_;
        synthesizer = synthesizer_;
    }
    if (!store || !synthesizer) throw LuxTtsError::notInitialized();

    const AudioConverter converter(static_cast<double>(C::melSampleRate), AudioConverter::ResamplerQuality::balanced);
    std::vector<float> prompt;
    try {
        // The prompt is brought to the mel sample rate, so the sample counts below are at that
        // rate. A failure is rethrown with the path and the reason.
        prompt = converter.resampleAudioFile(promptAudio);
    } catch (const std::exception& error) {
        throw LuxTtsError::invalidPromptAudio("cannot load " + promptAudio.string() + ": " + error.what());
    }
    const auto promptSamples = static_cast<std::int64_t>(prompt.size());
    // Warns without cutting: the full prompt is still passed on, and P below applies the same cap
    // when it counts frames.
    if (promptSamples > C::maxPromptSamples) {
        logger_.warning(fmt::format("LuxTTS prompt is {:.1f} s; only the first {} s condition the model while the whole "
                                    "transcript sets the duration ratio \u2014 trim the clip and transcript to match",
                                    static_cast<double>(promptSamples) / static_cast<double>(C::melSampleRate),
                                    decimalText(C::maxPromptSeconds)));
    }

    const auto tokenizer = store->tokenizer();
    LC::TokenSet pauseTokens;
    for (const char* mark : {",", ".", ";", ":", "!", "?", "-"}) {
        // A mark that the vocabulary lacks is left out, not treated as an error.
        if (const auto it = tokenizer->tokenToId().find(mark); it != tokenizer->tokenToId().end()) {
            pauseTokens.insert(it->second);
        }
    }
    // Adds the space to the pause marks, so the set given to balancedSpans also covers gaps
    // between words.
    LC::TokenSet breakTokens = pauseTokens;
    if (const auto it = tokenizer->tokenToId().find(" "); it != tokenizer->tokenToId().end()) breakTokens.insert(it->second);

    const std::int64_t P = LuxTtsMelExtractor::frameCount(std::min(promptSamples, C::maxPromptSamples));
    const auto Tt = static_cast<std::int64_t>(textTokens.size());
    const auto Tp = static_cast<std::int64_t>(promptTokens.size());

    // The token limits come first: the text must fit one span, and text and prompt tokens plus one
    // must fit the model.
    bool single = Tt <= C::continuationSpanTokens && Tt + Tp + 1 <= C::maxTokens;
    // Without enough audio, prompt tokens or a positive speed the frame estimate has no meaning
    // and could divide by zero, so the token limits alone decide.
    if (single && promptSamples >= C::hopLength / 2 && Tp > 0 && speed > 0.0F) {
        // Scales the prompt's frames per token to the text. With 300 prompt frames, 50 prompt
        // tokens and 60 text tokens, G is 60 * 6 = 360, or 240 at speed 1.5.
        const double G = std::ceil(static_cast<double>(Tt) * (static_cast<double>(P) / static_cast<double>(Tp)) /
                                   static_cast<double>(speed));
        // Prompt and speech together must fit the model's frames, and the speech alone the last
        // vocoder bucket.
        single = static_cast<double>(P) + G <= static_cast<double>(C::maxFrames) &&
                 G <= static_cast<double>(C::vocoderBuckets.back());
    }
    std::vector<std::vector<std::int64_t>> spans;
    if (single) {
        spans.push_back(textTokens);
    } else {
        const std::int64_t S = LC::spanTokenBudget(P, Tp, static_cast<double>(speed));
        // An empty transcript counts as one token to avoid dividing by zero, so 300 frames then
        // give a ratio of 300.
        const double f = static_cast<double>(P) / static_cast<double>(std::max<std::int64_t>(Tp, 1));
        // A high ratio suggests silence in the prompt or a transcript that does not match it.
        // Either that or too small a token budget stops the call before any span is rendered.
        if (!(f <= C::maxPromptFramesPerToken && S >= C::minimumSpanTokens)) {
            throw LuxTtsError::inputTooLong(fmt::format(
                "prompt yields {:.1f} mel frames per token (plausible \u2264 {}) at speed {}, leaving spans of {} "
                "tokens (minimum {}); trim prompt silence or check that the transcript matches the clip",
                f, static_cast<std::int64_t>(C::maxPromptFramesPerToken), decimalText(speed), S, C::minimumSpanTokens));
        }
        spans = LC::balancedSpans(textTokens, S, breakTokens);
        logger_.info(fmt::format("LuxTTS continuation synthesis: {} target tokens in {} balanced spans (\u2264 {} tokens each)",
                                 Tt, spans.size(), S));
    }
    std::vector<std::int64_t> counts;
    for (const auto& span : spans) counts.push_back(static_cast<std::int64_t>(span.size()));
    // Turns the pause positions into one extra allowance per span, in span order.
    const std::vector<std::int64_t> extra = LC::distributePauseAllowance(counts, pausePositions);

    LuxTtsSynthesisResult total;
    total.sampleRate = C::outputSampleRate;
    // With no spans, the result carries just its sample rate.
    if (spans.empty()) return total;

    const auto K = static_cast<std::int64_t>(spans.size());
    // These two always change together: the tokens must be the transcript of the audio. They start
    // as the caller's prompt and later hold the previous span.
    std::vector<std::int64_t> nextPromptTokens = promptTokens;
    std::vector<float> nextPrompt = std::move(prompt);
    const auto crossfade = static_cast<std::int64_t>(static_cast<double>(C::outputSampleRate) * C::continuationCrossfadeSeconds);

    for (std::int64_t k = 0; k < K; ++k) {
        const auto& span = spans[static_cast<std::size_t>(k)];
        const std::string label = "span " + std::to_string(k + 1) + "/" + std::to_string(K);
        // What the span's own marks allow, plus its share of the extra allowance.
        const std::int64_t allowed = LC::allowedPauses(span, pauseTokens, breakTokens) + extra[static_cast<std::size_t>(k)];
        // Speed is applied once. At 1.5, a prompt of 6 frames per token gives a first span of
        // about 4, and that span is the next prompt, so using the speed again would compound it.
        const float passSpeed = k == 0 ? speed : 1.0F;
        // Spans lie one stride apart and redraws add 1, 2 and so on, so neighbouring spans do not
        // share seeds while maxRedraws is below the stride. The same seed argument gives the same
        // sequence of seeds.
        const std::uint64_t spanSeed = seed + static_cast<std::uint64_t>(k) * C::continuationSeedStride;
        // Captures by reference, so a redraw uses the same prompt and span as the first draw and
        // differs in its seed alone.
        const auto draw = [&](std::uint64_t passSeed) {
            // Checked before each pass; a stop request does not interrupt a pass from here.
            platform::checkCancellation(stop);
            LuxTtsSpanPass pass;
            pass.result = synthesizer->synthesize(nextPromptTokens, span, nextPrompt, passSpeed, passSeed);
            pass.speech = LC::speechRuns(pass.result.samples, pass.result.sampleRate);
            // Fewer pauses than allowed is no fault: 5 found with 3 allowed gives 2, while 2 found
            // gives 0.
            pass.spurious = std::max<std::int64_t>(0, pass.speech.pauseCount(pass.result.sampleRate) - allowed);
            return pass;
        };
        LuxTtsSpanPass best = draw(spanSeed);
        std::int64_t redraws = 0;
        if (best.spurious > 0 && maxRedraws > 0) {
            // The loop ends at the test in its body. With maxRedraws 2 there are at most three
            // passes, counting the first draw.
            for (std::int64_t a = 1;; ++a) {
                logger_.info(fmt::format("LuxTTS {}: {} spurious pause(s) beyond the {} the text allows; re-drawing "
                                         "(attempt {})",
                                         label, best.spurious, allowed, a));
                LuxTtsSpanPass pass = draw(spanSeed + static_cast<std::uint64_t>(a));
                // Strictly fewer, so on a tie the earlier pass stays.
                if (pass.spurious < best.spurious) best = std::move(pass);
                // Counts the attempts made, not which of them was kept.
                redraws = a;
                if (best.spurious == 0 || a == maxRedraws) break;
            }
            if (best.spurious > 0) {
                logger_.warning(fmt::format("LuxTTS {}: {} spurious pause(s) remain after {} re-draws; keeping the "
                                            "cleanest pass",
                                            label, best.spurious, redraws));
            }
        }
        // A lone span is returned as rendered, without trimming or crossfade, and with the frame
        // counts of its own pass.
        if (K == 1) {
            LuxTtsSynthesisResult result = std::move(best.result);
            result.redraws = redraws;
            result.residualPauses = best.spurious;
            return result;
        }

        const std::vector<float>& samples = best.result.samples;
        const auto count = static_cast<std::int64_t>(samples.size());
        // The last span always counts as ending in a pause, so its tail is not trimmed.
        const bool ends = k < K - 1 ? LC::endsWithPause(span, pauseTokens, breakTokens) : true;
        const auto margin = static_cast<std::int64_t>(static_cast<double>(best.result.sampleRate) *
                                                      C::continuationCrossfadeSeconds);
        std::int64_t start = 0;
        std::int64_t end = count;
        // Without detected speech there is nothing to trim against, and the whole pass is kept.
        if (!best.speech.runs.empty()) {
            const std::int64_t window = best.speech.windowSize;
            // Runs are counted in windows and scaled to samples here. With a window of 240 and a
            // margin of 480, speech from window 50 gives 12000 - 480 = 11520. The first span keeps
            // its lead-in.
            if (k >= 1) start = std::max<std::int64_t>(0, best.speech.runs.front().first * window - margin);
            // The tail is cut where the text runs on, so that no silence falls inside a phrase;
            // after a pause mark it stays.
            if (!ends) end = std::min(count, best.speech.runs.back().second * window + margin);
        }
        // Keeps the length passed to subspan from going negative.
        end = std::max(end, start);
        LC::appendCrossfaded(std::span<const float>(samples).subspan(static_cast<std::size_t>(start),
                                                                     static_cast<std::size_t>(end - start)),
                             total.samples, crossfade);
        if (k < K - 1) {
            try {
                // The next prompt is made from the whole pass, not the trimmed part, and goes back
                // to the mel rate. The last span has no successor and skips this.
                nextPrompt = converter.resample(samples, static_cast<double>(best.result.sampleRate));
            } catch (const std::exception& error) {
                throw LuxTtsError::inferenceFailed("continuation prompt resample", error.what());
            }
            // Done after resampling, to match the audio to the frame count that was generated for
            // these tokens.
            LC::fitToFrames(nextPrompt, best.result.generatedFrames);
            nextPromptTokens = span;
        }
        // Taken from the first pass alone, since later prompts are speech already counted as
        // generated. A prompt of 300 frames with spans of 400 and 350 gives 750 generated and 1050
        // in all.
        if (k == 0) total.promptFrames = best.result.promptFrames;
        total.generatedFrames += best.result.generatedFrames;
        total.redraws += redraws;
        total.residualPauses += best.spurious;
    }
    total.featuresLength = total.promptFrames + total.generatedFrames;
    return total;
}

}  // namespace ombrisonic

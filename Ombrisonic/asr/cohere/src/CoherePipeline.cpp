/*
 * Transcribes audio with the loaded models and, when alignment models are present, adds word and
 * token timings. Both entry points resolve the decoding settings once and end in
 * transcribeWindow(), which runs mel features, encoder, decoder loop and alignment in that order.
 * transcribeLong() cuts longer audio into windows, may drop silent ones, lets runWindows() process
 * the rest concurrently and merges the results in window order. Windows share the audio, models
 * and settings by reference without changing them, so the caller must keep audio and models alive
 * and unmodified until the call returns.
 */
#include "ombrisonic/asr/cohere/CoherePipeline.h"

#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/asr/cohere/CohereDecoderLoop.h"
#include "ombrisonic/asr/cohere/CohereEncoder.h"
#include "ombrisonic/asr/cohere/CohereWordAligner.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/concurrency/TaskGroup.h"
#include "platform/ml/Environment.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace ombrisonic {
namespace {

using PipelineClock = std::chrono::steady_clock;

const AppLogger& pipelineLogger() {
    // A function-local static is initialised once even when several window threads arrive here
    // together.
    static const AppLogger logger("CoherePipeline");
    return logger;
}

double pipelineSecondsSince(PipelineClock::time_point start) {
    return std::chrono::duration<double>(PipelineClock::now() - start).count();
}

// Shortest text that reads back as the same float, with ".0" on whole numbers.
std::string pipelineFloatText(float value) {
    std::string text = fmt::format("{}", value);
    // The n in the set covers inf and nan, and the e covers exponents, so none of these get a
    // suffix. A value of -2 becomes -2.0.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

std::string pipelineShapeText(const std::vector<int64_t>& shape) { return fmt::format("[{}]", fmt::join(shape, ", ")); }

// Unicode White_Space, as the transcript's own separators may be ideographic.
bool pipelineIsSpace(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0; }

// Returns a view into text, so the caller's buffer must outlive it. For two spaces, ab and one
// space, first ends at 2 and last at 4, which gives the two bytes of ab.
std::string_view pipelineTrim(std::string_view text) {
    const auto length = static_cast<int32_t>(text.size());
    // Starting with first at the end and last at zero makes empty or all-space text fall into the
    // empty result below.
    int32_t first = length, last = 0;
    for (int32_t i = 0; i < length;) {
        const int32_t begin = i;
        UChar32 c = 0;
        // Advances i by a whole code point. Ill-formed bytes yield a negative c, which is not
        // white space and therefore counts as text.
        U8_NEXT(text.data(), i, length, c);
        if (pipelineIsSpace(c)) continue;
        first = std::min(first, begin);
        last = i;
    }
    return first >= last ? std::string_view{} : text.substr(static_cast<size_t>(first), static_cast<size_t>(last - first));
}

bool pipelineHasSpace(std::string_view text) {
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (pipelineIsSpace(c)) return true;
    }
    return false;
}

// Decoders run intra-op threads of their own: windows x threads stay within the cores.
int64_t pipelineWindowsForCores(const platform::ml::Model& decoder, int64_t wanted) {
    // A count of zero or less means the model sets none, so the environment's default is used.
    int threads = decoder.configuration().intraOpThreadCount;
    if (threads <= 0) threads = platform::ml::Environment::shared().defaultIntraOpThreadCount();
    const auto cores = static_cast<int64_t>(std::max(1u, std::thread::hardware_concurrency()));
    // With 8 cores and 4 threads per decoder, 4 wanted windows become 2. With more threads than
    // cores the quotient is 0 and the outer max still lets one window run.
    return std::max<int64_t>(1, std::min(wanted, cores / std::max(1, threads)));
}

// Both tables are frame-major: timestampLogits holds vocabSize values per CTC frame,
// boundaryLogits two values per mel frame for boundaryFrames frames.
struct PipelineHeadOutput {
    std::vector<float> timestampLogits;
    std::vector<float> boundaryLogits;
    int64_t boundaryFrames = 0;
};

// Runs the head on the states the encoder kept for this window together with the same mel input,
// then copies out the frames that cover real audio. Missing outputs, wrong shapes or too few
// frames raise encodingFailed.
PipelineHeadOutput runAlignmentHead(const platform::ml::Model& head, const CohereAlignmentInputs& inputs,
                                    int64_t vocabSize, int64_t featureLength, int64_t ctcFrames) {
    using platform::ml::MultiArray;
    auto length = std::make_shared<MultiArray>(std::vector<int64_t>{1}, platform::ml::DataType::int32);
    length->data<int32_t>()[0] = static_cast<int32_t>(featureLength);
    platform::ml::FeatureDictionary features{{"word_timestamp_states", inputs.wordTimestampStates},
                                             {"word_boundary_states", inputs.wordBoundaryStates},
                                             {"input_features", inputs.mel},
                                             {"feature_length", length}};
    const auto outputs = head.prediction(platform::ml::DictionaryFeatureProvider(std::move(features)));
    const auto a = outputs.multiArrayValue("word_timestamp_logits");
    const auto b = outputs.multiArrayValue("word_boundary_logits");
    if (!a || !b)
        throw CohereAsrError::encodingFailed("Alignment head output missing 'word_timestamp_logits' or 'word_boundary_logits'");
    // Checked before reading, because readFrameMajor() is then called with these widths. The rank
    // tests come first so that shape()[2] exists.
    if (a->shape().size() != 3 || a->shape()[2] != vocabSize || b->shape().size() != 3 || b->shape()[2] != 2)
        throw CohereAsrError::encodingFailed("Alignment head outputs have shapes " + pipelineShapeText(a->shape()) +
                                             " / " + pipelineShapeText(b->shape()) + "; expected [1, frames, " +
                                             std::to_string(vocabSize) + "] and [1, melFrames, 2]");
    // The mel input is padded to a fixed length, so boundary frames past featureLength describe
    // padding and are left out.
    const int64_t boundaryFrames = std::min(b->shape()[1], featureLength);
    // Surplus CTC frames are ignored, but a shortage is an error since ctcFrames rows are read
    // below.
    if (a->shape()[1] < ctcFrames)
        throw CohereAsrError::encodingFailed("Alignment head returned " + std::to_string(a->shape()[1]) +
                                             " CTC frames for " + std::to_string(featureLength) + " mel frames (" +
                                             std::to_string(ctcFrames) + " needed)");
    return {CohereEncoder::readFrameMajor(*a, ctcFrames, vocabSize), CohereEncoder::readFrameMajor(*b, boundaryFrames, 2),
            boundaryFrames};
}

}  // namespace

CoherePipeline::CoherePipeline(const CohereMelSpectrogram::Config& melConfig) : melConfig_(melConfig) {
    CohereMelSpectrogram check(melConfig);  // refuses an unusable configuration now, not per window
}

int64_t CoherePipeline::defaultMaxConcurrency() {
    // hardware_concurrency() may return 0 when the count is unknown, which gives 1 here; a 16-core
    // machine gives 4.
    return std::max<int64_t>(1, std::min<int64_t>(4, std::thread::hardware_concurrency()));
}

// Fills each option the caller left unset with the default of the loaded model, and rejects a bad
// repetition penalty before any audio is processed.
CoherePipeline::WindowSettings CoherePipeline::windowSettings(const CohereLoadedModels& models,
                                                              std::optional<CohereAsrConfig::Language> language,
                                                              CohereAsrConfig::TranscriptMode transcriptMode,
                                                              std::optional<int64_t> maxNewTokens,
                                                              std::optional<float> repetitionPenalty,
                                                              std::optional<int64_t> noRepeatNgram) {
    WindowSettings settings;
    settings.prompt = CohereAsrConfig::promptSequence(models.model, language, transcriptMode);
    // The prompt takes up cache slots, so it reduces the token budget: 100 slots and a 10-token
    // prompt leave 91. A prompt longer than the cache gives 0 instead of a negative budget.
    settings.budget = std::max<int64_t>(0, models.cacheLength - static_cast<int64_t>(settings.prompt.size()) + 1);
    // The caller can lower the budget but not raise it above what the cache allows; a negative
    // request counts as 0.
    if (maxNewTokens) settings.budget = *maxNewTokens < 0 ? 0 : std::min(settings.budget, *maxNewTokens);
    const float penalty = repetitionPenalty.value_or(CohereAsrConfig::defaultRepetitionPenalty(models.model));
    // Written as a negated comparison so that NaN is refused too, which penalty <= 0 would let
    // through.
    if (!(penalty > 0.0f))
        throw CohereAsrError::invalidInput("repetitionPenalty must be positive (1.0 disables it), got " +
                                           pipelineFloatText(penalty));
    settings.repetitionPenalty = penalty;
    settings.noRepeatNgram = noRepeatNgram.value_or(CohereAsrConfig::defaultNoRepeatNgram(models.model));
    settings.language = language;
    return settings;
}

// Treats the audio as one window at offset zero, with no splitting and no silence check;
// transcribeLong() does both.
CoherePipeline::TranscriptionResult CoherePipeline::transcribe(const std::vector<float>& audio,
                                                               const CohereLoadedModels& models,
                                                               std::optional<CohereAsrConfig::Language> language,
                                                               CohereAsrConfig::TranscriptMode transcriptMode,
                                                               std::optional<int64_t> maxNewTokens,
                                                               std::optional<float> repetitionPenalty,
                                                               std::optional<int64_t> noRepeatNgram,
                                                               std::stop_token stop) const {
    const auto settings = windowSettings(models, language, transcriptMode, maxNewTokens, repetitionPenalty, noRepeatNgram);
    return transcribeWindow(audio, models, settings, std::nullopt, 0.0, stop).result;
}

CoherePipeline::TranscriptionResult CoherePipeline::transcribeLong(
    const std::vector<float>& audio, const CohereLoadedModels& models, std::optional<CohereAsrConfig::Language> language,
    CohereAsrConfig::TranscriptMode transcriptMode, std::optional<int64_t> maxNewTokens,
    std::optional<float> repetitionPenalty, std::optional<int64_t> noRepeatNgram, ChunkingMode chunking,
    bool skipSilentWindows, int64_t maxConcurrency, std::stop_token stop) const {
    const auto start = PipelineClock::now();
    // Resolved before the silence check, so invalid options are refused even when the audio turns
    // out to be silent.
    const auto settings = windowSettings(models, language, transcriptMode, maxNewTokens, repetitionPenalty, noRepeatNgram);
    const auto empty = [&] {
        TranscriptionResult result;
        result.totalSeconds = pipelineSecondsSince(start);
        return result;
    };
    const auto count = static_cast<int64_t>(audio.size());
    // Audio that fits one window skips planning and merging, and its messages carry no window
    // label.
    if (count <= CohereAsrConfig::maxSamples) {
        if (skipSilentWindows && isEffectivelySilent(audio, silencePeak)) return empty();
        return transcribeWindow(audio, models, settings, std::nullopt, 0.0, stop).result;
    }

    if (!language && chunking == ChunkingMode::automatic())
        pipelineLogger().info(
            "Long audio with language detection uses the 35 s sliding window; pass .japanese or .chinese, or "
            "chunking: .pauseAligned(), for pause-aligned chunks (#1140).");
    // A plan means cutting at pauses; no plan means fixed windows that overlap. The choice also
    // decides below how the text is joined.
    const auto plan = pauseAlignedPlan(chunking, language, CohereAsrConfig::sampleRate);
    const int64_t hop = CohereAsrConfig::maxSamples - 80000;  // 30 s: 5 s of overlap
    auto windows = plan ? pauseAlignedWindows(audio, plan->maxSamples, plan->searchSamples,
                                              CohereAsrConfig::pauseEnergyWindowSamples)
                        : slidingWindows(count, CohereAsrConfig::maxSamples, hop);
    if (skipSilentWindows) {
        const size_t planned = windows.size();
        // Removing windows here shifts the later numbering: indices in labels and alignment errors
        // count the windows that remain. If the first of three is silent, the second is reported
        // as window 0, though its label still shows its true time range.
        std::erase_if(windows, [&](const CohereRange& w) {
            return isEffectivelySilent(std::span<const float>(audio).subspan(static_cast<size_t>(w.lower),
                                                                             static_cast<size_t>(w.upper - w.lower)),
                                       silencePeak);
        });
        if (windows.size() < planned)
            pipelineLogger().info("Skipped " + std::to_string(planned - windows.size()) + " silent window(s) of " +
                                  std::to_string(planned) + ".");
        // Nothing is left to decode, so the result is empty text with the elapsed time and not an
        // error.
        if (windows.empty()) return empty();
    }

    const auto outputs = runWindows(windows, audio, models, settings, maxConcurrency, stop);

    TranscriptionResult result;
    std::vector<std::string> errors;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const auto& window = outputs[i].second.result;
        // Stage times are summed over windows that may run side by side, so they can exceed
        // totalSeconds: two windows decoding for 3 s each at once report 6 s of decoder time.
        result.encoderSeconds += window.encoderSeconds;
        result.decoderSeconds += window.decoderSeconds;
        result.alignmentSeconds += window.alignmentSeconds;
        result.cappedWindows += window.cappedWindows;
        if (window.alignmentError) errors.push_back("window " + std::to_string(i) + ": " + *window.alignmentError);
    }
    auto merged = mergeWindowOutputs(outputs, models.vocabulary);

    // Plain joining is considered for pause-aligned chunks alone. Sliding windows overlap, so
    // joining their texts would repeat the words in the overlap; they use the merged tokens
    // instead.
    bool joinWithoutSpaces = false;
    if (plan) {
        if (language) {
            joinWithoutSpaces = CohereAsrConfig::writesWithoutSpaces(*language);
        } else {
            // Without a language, the texts themselves decide: each must be empty or contain CJK
            // and no space. One window with spaced words sends the whole transcript through
            // detokenize().
            joinWithoutSpaces = std::all_of(outputs.begin(), outputs.end(), [](const auto& output) {
                const auto text = pipelineTrim(output.second.result.text);
                return text.empty() || (!pipelineHasSpace(text) && containsCJK(text));
            });
        }
    }
    if (joinWithoutSpaces) {
        // Trimming each piece keeps stray spaces at chunk edges out of a script that writes none.
        for (const auto& output : outputs) result.text += pipelineTrim(output.second.result.text);
    } else {
        result.text = CohereVocabulary::detokenize(merged.tokens, models.vocabulary);
    }
    result.tokenIds = std::move(merged.tokens);
    // Without alignment models the timing fields keep their initial state, whatever the merge
    // returned.
    if (models.alignment) {
        result.wordTimings = std::move(merged.words);
        result.tokenTimings = std::move(merged.tokenTimings);
    }
    // A failed alignment does not discard the transcript: text and tokens stand, and the messages
    // of the affected windows are joined with spaces.
    if (!errors.empty()) {
        std::string joined;
        for (const auto& error : errors) joined += (joined.empty() ? "" : " ") + error;
        result.alignmentError = std::move(joined);
    }
    result.totalSeconds = pipelineSecondsSince(start);
    return result;
}

// Returns one pair per window in the order given, whatever order the windows finish in, because
// the merge walks them by position.
std::vector<std::pair<CohereRange, CoherePipeline::WindowOutput>> CoherePipeline::runWindows(
    const std::vector<CohereRange>& windows, const std::vector<float>& audio, const CohereLoadedModels& models,
    const WindowSettings& settings, int64_t maxConcurrency, const std::stop_token& stop) const {
    // No more slots than windows, and at least one even when maxConcurrency is zero or negative;
    // the core count may lower the number further.
    int64_t inFlight = std::max<int64_t>(1, std::min(static_cast<int64_t>(windows.size()), maxConcurrency));
    inFlight = pipelineWindowsForCores(*models.decoder, inFlight);
    // The pool runs at most inFlight windows, taking the next in window order as
    // one finishes; the first failure stops the group and every window checks it.
    platform::TaskGroup<WindowOutput> group(static_cast<size_t>(inFlight), stop);
    for (size_t i = 0; i < windows.size(); ++i) {
        const CohereRange window = windows[i];
        // window and i are copied because they change with each loop step. The references stay
        // valid since group.wait() below is reached before this function returns its results.
        group.spawn([this, &audio, &models, &settings, window, i](std::stop_token token) {
            // Lets a queued window end before its encoder run when the caller has cancelled or
            // another window has failed.
            platform::checkCancellation(token);
            const auto samples = std::span<const float>(audio).subspan(static_cast<size_t>(window.lower),
                                                                       static_cast<size_t>(window.upper - window.lower));
            // Samples 480000 to 1040000 of the second window read as Window 1 [30.00s, 65.00s).
            const std::string label = fmt::format("Window {} [{:.2f}s, {:.2f}s)", i, static_cast<double>(window.lower) / 16000.0,
                                                  static_cast<double>(window.upper) / 16000.0);
            return transcribeWindow(samples, models, settings, label, windowOffsetSeconds(window.lower), token);
        });
    }
    auto outputs = group.wait();
    std::vector<std::pair<CohereRange, WindowOutput>> pairs;
    pairs.reserve(windows.size());
    // Pairs by index, which relies on wait() returning the outputs in the order they were spawned.
    for (size_t i = 0; i < windows.size(); ++i) pairs.emplace_back(windows[i], std::move(outputs[i]));
    return pairs;
}

// Carries one window from samples to text and optional timings. A label marks a window of a longer
// run and goes in front of its log messages; offset is passed to the aligner as the window's start
// in seconds. The stop token reaches the decoder loop, so a long decode can be cancelled midway.
CoherePipeline::WindowOutput CoherePipeline::transcribeWindow(std::span<const float> samples,
                                                              const CohereLoadedModels& models,
                                                              const WindowSettings& settings,
                                                              const std::optional<std::string>& label, double offset,
                                                              const std::stop_token& stop) const {
    const auto t0 = PipelineClock::now();
    const CohereMelSpectrogram front(melConfig_);  // one per window: nothing shared between windows
    auto mel = front.computeSlice(samples);
    // Gives the encoder a constant number of mel frames, while featureLength keeps the count that
    // holds real audio.
    auto fixed = CohereMelSpectrogram::padOrTruncate(std::move(mel.mel), mel.validFrames, CohereEncoder::melFrames);
    // Audio shorter than one hop has no valid frame: 100 samples at a hop of 160 give 100 / 160 =
    // 0.
    if (fixed.featureLength < 1) throw CohereAsrError::invalidInput("Audio too short to extract mel features");

    auto stageStart = PipelineClock::now();
    // The last argument asks for the extra states the alignment head reads, so they are requested
    // just when such a head is loaded.
    const auto encoded = CohereEncoder::runEncoder(fixed.mel, fixed.featureLength, *models.encoder, models.model,
                                                   models.alignment.has_value());
    const double encoderSeconds = pipelineSecondsSince(stageStart);

    stageStart = PipelineClock::now();
    // Sizes come from the loaded decoder's own description, so the cache the loop works with
    // matches that file.
    const CohereDecoderShape shape{models.numDecoderLayers, models.numKVHeads, models.headDim, models.cacheLength,
                                   models.cacheDataType, CohereModelLoading::usesStaticSelfMask(models.decoderVariant)};
    auto generation = CohereDecoderLoop::generateTokens(encoded.hiddenStates, encoded.validFrames, settings.prompt,
                                                        settings.budget, settings.noRepeatNgram, *models.decoder,
                                                        settings.repetitionPenalty, shape, stop);
    const double decoderSeconds = pipelineSecondsSince(stageStart);

    const std::string prefix = label ? *label + ": " : "";
    // A window that reaches the budget still returns the tokens it has; it is reported here and
    // counted in cappedWindows.
    if (generation.capped)
        pipelineLogger().warning(prefix + "Window hit the " + std::to_string(settings.budget) +
                                 "-token decode cap without EOS (" + std::to_string(models.cacheLength) +
                                 "-slot cache); trailing speech in this window was dropped.");
    if (label)
        pipelineLogger().debug(fmt::format("{}: {} tokens, encoder {:.2f}s, decoder {:.2f}s{}", *label,
                                           generation.tokens.size(), encoderSeconds, decoderSeconds,
                                           generation.capped ? ", hit cap" : ""));

    WindowOutput output;
    auto& result = output.result;
    result.text = CohereVocabulary::detokenize(generation.tokens, models.vocabulary);
    // Both sides are needed: the head loaded with the models and the states this encoder run
    // returned.
    if (models.alignment && encoded.alignment) {
        const auto alignStart = PipelineClock::now();
        const auto& alignment = *models.alignment;
        // Eight mel frames share one CTC frame, rounded up so a partial group still counts: 8 give
        // 1, 9 give 2 and 3500 give 438.
        const int64_t ctcFrames = (fixed.featureLength + 7) / 8;
        const auto head = runAlignmentHead(*alignment.head, *encoded.alignment, alignment.vocabSize,
                                           fixed.featureLength, ctcFrames);
        // A known language settles whether units are characters or words; otherwise the decoded
        // text of this window does, so windows of one recording can differ.
        const bool characterUnits = settings.language
                                        ? CohereAsrConfig::writesWithoutSpaces(*settings.language)
                                        : CohereWordAligner::usesCharacterUnits(result.text, std::nullopt);
        // Built from the tokens and not from the text, so that each unit knows the token range it
        // came from.
        const auto units = alignmentUnits(generation.tokens, models.vocabulary, characterUnits);
        std::vector<std::string> unitTexts;
        for (const auto& unit : units) unitTexts.push_back(unit.text);
        const CohereWordAligner::Config config{8, 0.01, 48, 0.05, 6};
        auto aligned = CohereWordAligner::alignWindow(result.text, unitTexts, head.timestampLogits, alignment.vocabSize,
                                                      head.boundaryFrames, std::span<const float>(head.boundaryLogits),
                                                      *alignment.tokenizer, settings.language, offset, config);
        // The indices point into units, so each timed unit is traced back to its tokens; units the
        // aligner could not time get no range.
        for (const int64_t k : aligned.timedUnitIndices) output.timedWordTokenRanges.push_back(units[static_cast<size_t>(k)].tokens);
        // Logged before the message is moved into the result below.
        if (aligned.alignmentError) pipelineLogger().warning(prefix + "Word timestamps: " + *aligned.alignmentError);
        result.wordTimings = std::move(aligned.wordTimings);
        result.tokenTimings = std::move(aligned.tokenTimings);
        result.alignmentError = std::move(aligned.alignmentError);
        result.alignmentSeconds = pipelineSecondsSince(alignStart);
    }
    // Moved this late because the log line, the text and the alignment units above still read
    // generation.tokens.
    result.tokenIds = std::move(generation.tokens);
    result.encoderSeconds = encoderSeconds;
    result.decoderSeconds = decoderSeconds;
    // One or zero per window, so that transcribeLong() can add them up.
    result.cappedWindows = generation.capped ? 1 : 0;
    // Measured from the start of the window, so it includes the mel features, which have no stage
    // time of their own.
    result.totalSeconds = pipelineSecondsSince(t0);
    return output;
}

}  // namespace ombrisonic

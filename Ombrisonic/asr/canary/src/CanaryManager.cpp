/*
 * Turns audio into text by running windows of up to 15 s through the models and detokenizing the
 * resulting ids. Short audio takes one window, longer audio goes through overlapping windows
 * merged at token level, and given speech stretches are decoded group by group and joined as text.
 * The public methods that decode take the mutex themselves or forward to one that does, and the
 * methods ending in Locked expect it to be held. The mutex is not recursive, so a Locked method
 * must not call a public one that locks.
 */
#include "ombrisonic/asr/canary/CanaryManager.h"

#include "CanaryWindow.h"
#include "ombrisonic/asr/canary/CanaryTokens.h"
#include "ombrisonic/aux/VadManager.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"

#include <algorithm>

namespace ombrisonic {

namespace {

const AppLogger& canaryManagerLogger() {
    static const AppLogger logger("CanaryManager");
    return logger;
}

constexpr std::size_t kCanaryWindow = CanaryConfig::maxSamples;
// 240,000 - 48,000 = 192,000 samples: each window starts 12 s after the one before and shares 3 s
// with it, which gives the merge common tokens to find.
constexpr std::size_t kCanaryHop = CanaryConfig::maxSamples - CanaryConfig::chunkOverlapSamples;

std::string canaryTrimAll(const std::string& text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

CanaryManager::CanaryManager(CanaryModels models, std::vector<std::int32_t> prompt)
    : models_(std::move(models)), prompt_(std::move(prompt)) {}

// An unsupported pair makes makePrompt throw during construction, after models_ has been
// initialised; models_ is then destroyed with its references to the models.
CanaryManager::CanaryManager(CanaryModels models, CanaryLanguage source, CanaryLanguage target, bool pnc)
    : models_(std::move(models)), prompt_(CanaryConfig::makePrompt(source, target, pnc)) {}

std::unique_ptr<CanaryManager> CanaryManager::load(CanaryPrecision precision, const ProgressHandler& progressHandler,
                                                   const std::optional<std::filesystem::path>& modelsDirectory) {
    const auto folder = CanaryModels::download(precision, false, progressHandler, modelsDirectory);
    return std::make_unique<CanaryManager>(
        CanaryModels::load(folder, precision),
        std::vector<std::int32_t>(CanaryConfig::promptEnTranscribePnc.begin(), CanaryConfig::promptEnTranscribePnc.end()));
}

std::unique_ptr<CanaryManager> CanaryManager::load(CanaryPrecision precision, CanaryLanguage source,
                                                   CanaryLanguage target, bool pnc,
                                                   const ProgressHandler& progressHandler,
                                                   const std::optional<std::filesystem::path>& modelsDirectory) {
    const auto folder = CanaryModels::download(precision, false, progressHandler, modelsDirectory);
    CanaryModels models = CanaryModels::load(folder, precision);
    return std::make_unique<CanaryManager>(std::move(models), source, target, pnc);
}

// Takes no lock: it only reads the decoder pointer, which is not reassigned after construction.
int CanaryManager::decoderLength() const { return canary_window::decoderLength(*models_.decoder); }

std::string CanaryManager::transcribe(const std::filesystem::path& audioFile) {
    const AudioConverter converter(static_cast<double>(CanaryConfig::sampleRate));
    // The file is read and resampled before the lock is taken, so slow file work does not hold up
    // other callers.
    const std::vector<float> samples = converter.resampleAudioFile(audioFile);
    return transcribe(std::span<const float>(samples));
}

std::string CanaryManager::transcribe(std::span<const float> audio) {
    std::lock_guard lock(mutex_);
    std::vector<std::int32_t> tokens;
    if (audio.size() > kCanaryWindow) {
        // Only a warning, decoding goes on. The merge looks for identical token runs, and two
        // windows may translate the 3 s they share in different words.
        if (CanaryConfig::isTranslationPrompt(prompt_)) {
            canaryManagerLogger().warning(
                "Translating " + std::to_string(audio.size()) +
                " samples (> 15 s) via overlap chunking; seam merges are "
                "unreliable for translation output. Use transcribe(audio:vad:) to split at pauses.");
        }
        tokens = transcribeChunkedLocked(audio);
    } else {
        tokens = transcribeWindowLocked(audio);
    }
    return textOf(tokens);
}

// The lock is held across all groups, so another caller waits for the whole call. A group is cut
// from the audio as one slice, including the silence between its ranges. With no usable segment
// the result is an empty string.
std::string CanaryManager::transcribe(std::span<const float> audio,
                                      std::span<const std::pair<double, double>> speechSegments) {
    std::lock_guard lock(mutex_);
    const auto ranges = CanaryTokens::speechSampleRanges(speechSegments, static_cast<std::int64_t>(audio.size()));
    std::string joined;
    for (const auto& [start, end] : CanaryTokens::groupSpeechRanges(ranges, CanaryConfig::maxSamples)) {
        const auto slice = audio.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
        // Only a single speech range longer than 15 s can exceed the window here, since packing
        // stops at that span; it falls back to overlapping windows.
        const auto tokens = slice.size() > kCanaryWindow ? transcribeChunkedLocked(slice) : transcribeWindowLocked(slice);
        const std::string text = canaryTrimAll(textOf(tokens));
        // Groups without text are skipped before the separator is added, so the result has no
        // doubled or leading blanks.
        if (text.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += text;
    }
    return joined;
}

std::string CanaryManager::transcribe(std::span<const float> audio, std::span<const VadSegment> speechSegments) {
    std::vector<std::pair<double, double>> times;
    times.reserve(speechSegments.size());
    for (const VadSegment& segment : speechSegments) times.emplace_back(segment.startTime, segment.endTime);
    return transcribe(audio, std::span<const std::pair<double, double>>(times));
}

std::string CanaryManager::transcribe(std::span<const float> audio, VadManager& vad,
                                      const VadSegmentationConfig& segmentation) {
    // The mutex does not cover the detector, so callers sharing one `vad` are not serialised by
    // this manager.
    const auto results = vad.processSamples(audio);
    const auto segments = vad.segmentSpeech(results, static_cast<std::int64_t>(audio.size()), segmentation);
    return transcribe(audio, std::span<const VadSegment>(segments));
}

std::string CanaryManager::transcribe(const std::filesystem::path& audioFile, VadManager& vad,
                                      const VadSegmentationConfig& segmentation) {
    const AudioConverter converter(static_cast<double>(CanaryConfig::sampleRate));
    const std::vector<float> samples = converter.resampleAudioFile(audioFile);
    return transcribe(std::span<const float>(samples), vad, segmentation);
}

std::vector<std::int32_t> CanaryManager::transcribeChunked(std::span<const float> audio) {
    std::lock_guard lock(mutex_);
    return transcribeChunkedLocked(audio);
}

std::vector<std::int32_t> CanaryManager::transcribeWindow(std::span<const float> window) {
    std::lock_guard lock(mutex_);
    return transcribeWindowLocked(window);
}

// For 500,000 samples the windows start at 0, 192,000 and 384,000, the last one holding 116,000
// samples. Each window is merged into the tokens gathered so far, so the order of the windows
// matters.
std::vector<std::int32_t> CanaryManager::transcribeChunkedLocked(std::span<const float> audio) {
    if (audio.size() <= kCanaryWindow) return transcribeWindowLocked(audio);
    std::vector<std::int32_t> accumulated;
    for (std::size_t start = 0;; start += kCanaryHop) {
        const std::size_t end = std::min(audio.size(), start + kCanaryWindow);
        accumulated = CanaryTokens::mergeOverlappingTokens(accumulated,
                                                           transcribeWindowLocked(audio.subspan(start, end - start)));
        // Stops as soon as a window reaches the end of the audio. One more step would decode only
        // samples the last window already covered; as it is, a further window always has more than
        // the 48,000 shared samples.
        if (start + kCanaryWindow >= audio.size()) break;
    }
    return accumulated;
}

// Single windows, chunks and speech groups all reach the models through here, with the manager's
// one fixed prompt.
std::vector<std::int32_t> CanaryManager::transcribeWindowLocked(std::span<const float> window) {
    return canary_window::decodeWindow(models_, prompt_, window);
}

std::string CanaryManager::textOf(std::span<const std::int32_t> tokens) const {
    return CanaryTokens::detokenize(tokens, *models_.tokenizer);
}

}  // namespace ombrisonic

/*
 * Turns audio samples into text with language, emotion and event tags. A call runs preprocessor,
 * encoder and greedy CTC decoding in turn; the decoded string still holds markers such as <|zh|>,
 * which are then split from the spoken text. The encoder's first output rows are scored a second
 * time, against candidates drawn from the vocabulary, to give probabilities. Tag candidates and
 * accepted frame counts are worked out once in the constructor and reused by later calls. Both
 * transcribe overloads end in transcribeDetailed, which holds the mutex for the whole run.
 */
#include "ombrisonic/asr/sensevoice/SenseVoiceManager.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioConverter.h"

namespace ombrisonic {

namespace ml = platform::ml;

namespace {

// Names accepted at once as a language by senseVoiceLanguage. Their order has no effect, since the
// search walks the decoded tags and not this list.
const std::array<std::string_view, 6> kSenseVoiceLanguageTags{"zh", "en", "yue", "ja", "ko", "nospeech"};

// Spaces (Unicode space separators) and tabs off both ends; line breaks stay.
icu::UnicodeString senseVoiceTrim(const icu::UnicodeString& text) {
    // u_charType covers the Unicode space separators, but a tab is a control character there and
    // needs its own test.
    const auto blank = [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; };
    int32_t begin = 0;
    int32_t end = text.length();
    while (begin < end && blank(text.char32At(begin))) begin = text.moveIndex32(begin, 1);
    while (end > begin && blank(text.char32At(text.moveIndex32(end, -1)))) end = text.moveIndex32(end, -1);
    return icu::UnicodeString(text, begin, end - begin);
}

// ICU's matcher keeps a reference to input and makes no copy, so input must outlive the returned
// matcher and stay unchanged while it is in use.
std::unique_ptr<icu::RegexMatcher> senseVoiceMatcher(const char* pattern, const icu::UnicodeString& input) {
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = std::make_unique<icu::RegexMatcher>(icu::UnicodeString::fromUTF8(pattern), input, 0, status);
    if (U_FAILURE(status)) throw ASRError::processingFailed("SenseVoice tag pattern failed");
    return matcher;
}

struct SenseVoiceParsed {
    std::string text;
    std::vector<std::string> tags;
};

// Splits decoded text into marker names and spoken words: "<|zh|><|HAPPY|> hello" gives the tags
// zh and HAPPY and the text "hello". Tags keep their order of appearance and may repeat. An empty
// marker "<||>" also matches and adds an empty tag.
SenseVoiceParsed senseVoiceParseTags(const std::string& raw) {
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(raw);
    SenseVoiceParsed parsed;
    auto tags = senseVoiceMatcher("<\\|([^|]*)\\|>", input);
    UErrorCode status = U_ZERO_ERROR;
    while (tags->find(status) && U_SUCCESS(status)) {
        std::string tag;
        tags->group(1, status).toUTF8String(tag);
        parsed.tags.push_back(std::move(tag));
    }
    auto strip = senseVoiceMatcher("<\\|[^|]*\\|>", input);
    status = U_ZERO_ERROR;
    const icu::UnicodeString stripped = strip->replaceAll(icu::UnicodeString(), status);
    if (U_FAILURE(status)) throw ASRError::processingFailed("SenseVoice tag pattern failed");
    // Trimming has to follow the stripping: a space between the last marker and the first word
    // becomes a leading space only once the markers are gone.
    senseVoiceTrim(stripped).toUTF8String(parsed.text);
    return parsed;
}

// Returns the first tag that is a known language, wherever it stands. With none known, the first
// tag of any kind is returned, so {"HAPPY", "Speech"} gives "HAPPY"; nullopt means there were no
// tags at all.
std::optional<std::string> senseVoiceLanguage(const std::vector<std::string>& tags) {
    for (const auto& tag : tags) {
        if (std::find(kSenseVoiceLanguageTags.begin(), kSenseVoiceLanguageTags.end(), tag) !=
            kSenseVoiceLanguageTags.end()) {
            return tag;
        }
    }
    if (tags.empty()) return std::nullopt;
    return tags.front();
}

// Joins the vocabulary pieces with no separator, as word gaps are carried by the U+2581 mark
// inside the pieces. Ids without a vocabulary entry add nothing.
std::string senseVoiceDecodeIds(const std::vector<std::int32_t>& ids, const std::map<std::int64_t, std::string>& vocabulary) {
    std::string text;
    for (const std::int32_t id : ids) {
        const auto found = vocabulary.find(id);
        if (found != vocabulary.end()) text += found->second;
    }
    static const std::string mark = "\u2581";
    // The mark takes several bytes in UTF-8 and shrinks to one space, so resuming at at + 1 lands
    // just behind that space and skips no text.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        text.replace(at, mark.size(), " ");
    }
    std::string trimmed;
    senseVoiceTrim(icu::UnicodeString::fromUTF8(text)).toUTF8String(trimmed);
    return trimmed;
}

}  // namespace

// Reads the scored candidates and not the decoded tags, so it can differ from what tags holds. The
// front entry is the most probable because SenseVoiceTagScoring::score sorts in descending order.
std::optional<std::string> SenseVoiceTranscription::emotion() const {
    if (scores.emotion.empty()) return std::nullopt;
    return scores.emotion.front().tag;
}

std::optional<std::string> SenseVoiceTranscription::event() const {
    if (scores.event.empty()) return std::nullopt;
    return scores.event.front().tag;
}

// The last two initialisers read models_, and C++ initialises members in declaration order, so the
// class must declare models_ ahead of tagCandidates_ and encoderFrameCounts_.
SenseVoiceManager::SenseVoiceManager(SenseVoiceModels models, std::int32_t language, std::int32_t textNorm)
    : models_(std::move(models)),
      language_(language),
      textNorm_(textNorm),
      tagCandidates_(SenseVoiceTagScoring::makeCandidates(models_.vocabulary)),
      encoderFrameCounts_(probeEncoderFrameCounts(*models_.encoder)) {}

std::unique_ptr<SenseVoiceManager> SenseVoiceManager::load(SenseVoiceEncoderPrecision precision,
                                                           const ProgressHandler& progressHandler) {
    return std::make_unique<SenseVoiceManager>(SenseVoiceModels::downloadAndLoad(precision, progressHandler),
                                               SenseVoiceConfig::defaultLanguage, SenseVoiceConfig::defaultTextNorm);
}

// Reads the frame counts that the encoder's "speech" input accepts, taking the middle number of
// shapes with three dimensions. The configured buckets stand in when the input is absent, has
// another kind of constraint or lists no fixed count. runEncoder relies on the result being
// ascending and not empty.
std::vector<std::int64_t> SenseVoiceManager::probeEncoderFrameCounts(const ml::Model& encoder) {
    const std::vector<std::int64_t> fallback(SenseVoiceConfig::buckets.begin(), SenseVoiceConfig::buckets.end());
    const auto& inputs = encoder.modelDescription().inputDescriptionsByName;
    const auto speech = inputs.find("speech");
    if (speech == inputs.end()) return fallback;
    const auto& constraint = speech->second.shapeConstraint;
    std::vector<std::vector<std::int64_t>> shapes;
    switch (constraint.type) {
    case ml::ShapeConstraint::Type::enumerated: shapes = constraint.enumeratedShapes; break;
    case ml::ShapeConstraint::Type::unspecified: shapes = {speech->second.shape}; break;
    default: return fallback;
    }
    std::vector<std::int64_t> counts;
    for (const auto& shape : shapes) {
        // A symbolic dimension accepts no fixed count.
        if (shape.size() == 3 && shape[1] > 0) counts.push_back(shape[1]);
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first: 64, 32, 64
    // becomes 32, 64.
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    return counts.empty() ? fallback : counts;
}

std::shared_ptr<ml::MultiArray> SenseVoiceManager::runPreprocessor(std::span<const float> samples) const {
    auto waveform = std::make_shared<ml::MultiArray>(
        std::vector<std::int64_t>{1, static_cast<std::int64_t>(samples.size())}, ml::DataType::float32);
    float* data = waveform->data<float>();
    for (std::size_t i = 0; i < samples.size(); ++i) data[i] = samples[i] * SenseVoiceConfig::waveformScale;
    const ml::DictionaryFeatureProvider output =
        models_.preprocessor->prediction(ml::DictionaryFeatureProvider({{"waveform", waveform}}));
    auto features = output.multiArrayValue("features");
    // runEncoder copies frames * featureDim values in one run, so features of another width would
    // shift every frame after the first. They are refused here.
    if (!features || features->shape().size() != 3 || features->shape()[2] != SenseVoiceConfig::featureDim) {
        throw ASRError::processingFailed("SenseVoice preprocessor produced no `features`");
    }
    return features;
}

// Pads or cuts the features to a length the encoder accepts and returns the logits with the number
// of output frames that carry content. With counts 32, 64 and 1024, 33 frames go into a 64-frame
// input, while 1030 are cut to 1024 and logged.
std::pair<std::shared_ptr<ml::MultiArray>, std::int64_t> SenseVoiceManager::runEncoder(
    const ml::MultiArray& features) const {
    std::int64_t frames = features.shape()[1];
    const std::int64_t maxFrames = encoderFrameCounts_.back();
    if (frames > maxFrames) {
        AppLogger("SenseVoiceManager")
            .warning("Audio exceeds max length; truncating " + std::to_string(frames) + " \u2192 " +
                     std::to_string(maxFrames) + " frames");
        frames = maxFrames;
    }
    // The counts are ascending, so the first one that is large enough is also the smallest that
    // fits.
    const auto bucket = std::find_if(encoderFrameCounts_.begin(), encoderFrameCounts_.end(),
                                     [&](std::int64_t count) { return count >= frames; });
    const std::int64_t frameCount = bucket != encoderFrameCounts_.end() ? *bucket : maxFrames;

    constexpr std::int64_t dim = SenseVoiceConfig::featureDim;
    auto speech = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, frameCount, dim}, ml::DataType::float32);
    float* out = speech->data<float>();
    const std::int64_t values = frames * dim;
    // The block copy needs float values without gaps between them. Other types or layouts are read
    // and converted value by value.
    if (features.dataType() == ml::DataType::float32 && features.isContiguous()) {
        std::memcpy(out, features.data<float>(), static_cast<std::size_t>(values) * sizeof(float));
    } else {
        for (std::int64_t i = 0; i < values; ++i) out[i] = static_cast<float>(features.value(i));
    }
    const auto int32Array = [](std::int32_t value) {
        auto array = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
        array->data<std::int32_t>()[0] = value;
        return array;
    };
    // speech_lengths carries the real frame count and not the padded one, which tells the encoder
    // where the content ends.
    const ml::DictionaryFeatureProvider input({{"speech", speech},
                                               {"speech_lengths", int32Array(static_cast<std::int32_t>(frames))},
                                               {"language", int32Array(language_)},
                                               {"textnorm", int32Array(textNorm_)}});
    auto logits = models_.encoder->prediction(input).multiArrayValue("ctc_logits");
    if (!logits || logits->shape().size() != 3) {
        throw ASRError::processingFailed("SenseVoice encoder produced no `ctc_logits`");
    }
    // The encoder puts numQueryTokens rows in front of the audio rows. Without adding them here,
    // decodeCtc would stop that many frames early and lose the end of the speech.
    return {std::move(logits), frames + SenseVoiceConfig::numQueryTokens};
}

// Greedy CTC decoding: takes the best id of each frame, then drops blanks and direct repeats. The
// ids 8 8 0 9 0 9 9 10 0, with 0 as blank, become 8 9 9 10.
std::string SenseVoiceManager::decodeCtc(const ml::MultiArray& logits, std::int64_t validFrames) const {
    const std::int64_t frames = std::min(logits.shape()[1], validFrames);
    const std::vector<std::int32_t> ids = argmaxPerFrame(logits, frames);
    std::vector<std::int32_t> kept;
    std::int32_t previous = -1;
    for (const std::int32_t id : ids) {
        if (id != SenseVoiceConfig::blankId && id != previous) kept.push_back(id);
        // Blanks must update previous too, since a blank between two equal ids is what marks them
        // as two separate tokens.
        previous = id;
    }
    return senseVoiceDecodeIds(kept, models_.vocabulary);
}

// Runs the whole pipeline under the lock, so concurrent calls on one manager wait for each other.
// A failing stage throws and no partial result is returned.
SenseVoiceTranscription SenseVoiceManager::transcribeDetailed(std::span<const float> samples) {
    std::lock_guard lock(mutex_);
    const auto features = runPreprocessor(samples);
    const auto [logits, validFrames] = runEncoder(*features);
    const std::string raw = decodeCtc(*logits, validFrames);
    SenseVoiceParsed parsed = senseVoiceParseTags(raw);

    SenseVoiceTranscription result;
    result.text = std::move(parsed.text);
    // Must run before the next line, which moves the tags out of parsed.
    result.language = senseVoiceLanguage(parsed.tags);
    result.tags = std::move(parsed.tags);
    const auto rows = frameLogitRows(*logits, SenseVoiceConfig::numQueryTokens);
    // Rows 0, 1 and 2 answer for language, emotion and event. With fewer rows the scores stay as
    // they are by default, while text and tags are still returned.
    if (rows.size() >= 3) {
        result.scores.language = SenseVoiceTagScoring::score(rows[0], tagCandidates_.language);
        result.scores.emotion = SenseVoiceTagScoring::score(rows[1], tagCandidates_.emotion);
        result.scores.event = SenseVoiceTagScoring::score(rows[2], tagCandidates_.event);
    }
    return result;
}

std::string SenseVoiceManager::transcribe(std::span<const float> samples) { return transcribeDetailed(samples).text; }

// The file is decoded and resampled before the lock is taken, so a long file does not hold up
// other callers during that step.
std::string SenseVoiceManager::transcribe(const std::filesystem::path& audioFile) {
    const AudioConverter converter(std::nullopt, AudioConverter::ResamplerQuality::balanced, false);
    const std::vector<float> samples = converter.resampleAudioFile(audioFile);
    return transcribe(std::span<const float>(samples));
}

}  // namespace ombrisonic

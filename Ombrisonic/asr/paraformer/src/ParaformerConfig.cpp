/*
 * Picks the encoder's input length, turns per-frame weights into token embeddings, and turns token
 * ids into text. integrateAndFire adds up weighted encoder frames and emits one embedding at each
 * fire. decodeIds works at the other end of the pipeline, on the ids chosen by the decoder. The
 * functions carry nothing over from one call to the next.
 */
#include "ombrisonic/asr/paraformer/ParaformerConfig.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace ombrisonic {

// The first match wins, so encoderBuckets has to be in ascending order: 129 frames give 256. A
// count above the largest bucket still gets the largest (5000 gives 1800), so the caller must cut
// its input to fit.
std::int64_t ParaformerConfig::pickEncoderBucket(std::int64_t frames) noexcept {
    for (const std::int64_t bucket : encoderBuckets) {
        if (bucket >= frames) return bucket;
    }
    return encoderBuckets.back();
}

namespace {

// Spaces (Unicode space separators) and tabs off both ends; line breaks stay.
std::string paraformerTrim(const std::string& utf8) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    const auto blank = [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; };
    // Indexes count UTF-16 units; moveIndex32 steps over a surrogate pair as one character. On
    // all-blank text begin meets end and the result is empty.
    int32_t begin = 0;
    int32_t end = text.length();
    while (begin < end && blank(text.char32At(begin))) begin = text.moveIndex32(begin, 1);
    while (end > begin && blank(text.char32At(text.moveIndex32(end, -1)))) end = text.moveIndex32(end, -1);
    std::string trimmed;
    icu::UnicodeString(text, begin, end - begin).toUTF8String(trimmed);
    return trimmed;
}

}  // namespace

ParaformerCif::Fired ParaformerCif::integrateAndFire(const std::vector<std::vector<float>>& frames,
                                                     const std::vector<float>& weights) {
    const std::size_t width =
        frames.empty() ? static_cast<std::size_t>(ParaformerConfig::encoderDim) : frames.front().size();
    const std::size_t steps = std::min(frames.size(), weights.size());
    const std::vector<float> zeros(width, 0.0f);
    Fired fired;
    float accumulated = 0.0f;
    std::vector<float> integrated(width, 0.0f);
    // One round more than there are frames: the last feeds in the tail weight with a zero frame,
    // so a nearly complete token can still fire. Its position is then `steps`, one past the last
    // frame.
    for (std::size_t i = 0; i <= steps; ++i) {
        const bool tail = i == steps;
        const float weight = tail ? ParaformerConfig::cifTailThreshold : weights[i];
        const std::vector<float>& frame = tail ? zeros : frames[i];
        // Frames narrower than the first one add nothing past their end.
        const std::size_t used = std::min(width, frame.size());
        accumulated += weight;
        if (accumulated < ParaformerConfig::cifThreshold) {
            for (std::size_t d = 0; d < used; ++d) integrated[d] += weight * frame[d];
            continue;
        }
        // The fire uses up exactly 1.0 of weight and the rest opens the next token. With 0.6
        // accumulated and a weight of 1.0, rest is 0.6 and part is 0.4.
        const float rest = accumulated - 1.0f;
        const float part = weight - rest;
        for (std::size_t d = 0; d < used; ++d) integrated[d] += part * frame[d];
        fired.embeddings.push_back(std::move(integrated));
        fired.positions.push_back(static_cast<std::int64_t>(i));
        // The vector was moved from above, so it needs its full width back before it is written
        // to.
        integrated.assign(width, 0.0f);
        for (std::size_t d = 0; d < used; ++d) integrated[d] = rest * frame[d];
        // A frame fires at most once. Weight 2.5 leaves 1.5, which fires again on the next frame
        // even if that one weighs 0.
        accumulated = rest;
    }
    return fired;
}

std::string ParaformerCif::decodeIds(const std::vector<std::int32_t>& ids,
                                     const std::map<std::int64_t, std::string>& vocabulary) {
    std::string text;
    for (const std::int32_t id : ids) {
        if (id == ParaformerConfig::blankId || id == ParaformerConfig::sosId || id == ParaformerConfig::eosId) continue;
        const auto found = vocabulary.find(id);
        if (found != vocabulary.end()) text += found->second;
    }
    static const std::string mark = "\u2581";
    // The replacement is one byte long, so the search resumes right after the new space.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
        text.replace(at, mark.size(), " ");
    return paraformerTrim(text);
}

}  // namespace ombrisonic

/*
 * Greedy transducer decoding that scores a window of encoder frames with one batched joint run.
 * Each round runs the decoder once from the current state, fills the window with projection rows,
 * runs the joint and looks for the first frame whose token is not blank. A blank leaves the
 * decoder state as it is, so the one decoder output holds for the frames up to and including that
 * hit. The hit is emitted, its frame is drained with single steps, and the next window begins at
 * the following frame with the new state.
 */
#include "ombrisonic/asr/multilingual/NemotronMultilingualSpeculativeDecoder.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/nemotron/NemotronChunkArrays.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/ml/Float16.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ombrisonic {

namespace ml = platform::ml;
using ArrayPtr = std::shared_ptr<ml::MultiArray>;

namespace {

constexpr std::int64_t speculativeProjectionWidth = 640;

// The offset counts elements, not bytes; float16 values are held as raw 16-bit patterns and have
// to be converted.
float speculativeRead(const ml::MultiArray& array, std::int64_t offset) {
    if (array.dataType() == ml::DataType::float16) return ml::float16ToFloat(array.data<std::uint16_t>()[offset]);
    return array.data<float>()[offset];
}

ArrayPtr speculativeInt32(std::vector<std::int64_t> shape, std::int32_t value) {
    auto array = std::make_shared<ml::MultiArray>(std::move(shape), ml::DataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

// Token of window frame i: the first maximum (blank when every score is -inf
// or NaN), then the bias's candidates with strictly higher biased scores.
std::int64_t speculativeFrameToken(const ml::MultiArray& logits, std::int64_t row,
                                   const NemotronMultilingualFrameDecode& frame) {
    const auto& strides = logits.strides();
    const std::int64_t vocabulary = logits.shape()[3];
    // Offsets go through the strides, since the rows of an output array need not be packed; axis 1
    // is the window row and axis 3 the vocabulary.
    const std::int64_t base = row * strides[1];
    std::int64_t best = frame.blankIdx;
    // lowest() is the smallest finite float, and the strict comparison below fails for -inf and
    // NaN, which is what leaves best at blank.
    float bestScore = std::numeric_limits<float>::lowest();
    for (std::int64_t v = 0; v < vocabulary; ++v) {
        const float score = speculativeRead(logits, base + v * strides[3]);
        if (score > bestScore) {
            bestScore = score;
            best = v;
        }
    }
    if (frame.bias == nullptr) return best;
    const std::int64_t unbiased = best;
    const float unbiasedScore = bestScore;
    // A candidate has to beat the running best, earlier candidates included. Against a best of
    // 5.0, a raw 4.2 with boost 1.0 wins at 5.2, while a raw 4.0 with that boost would only tie
    // and lose.
    for (const auto& candidate : frame.bias->currentCandidates()) {
        if (candidate.tokenId < 0 || candidate.tokenId >= vocabulary) continue;
        const float raw = speculativeRead(logits, base + candidate.tokenId * strides[3]);
        if (raw + candidate.boost > bestScore) {
            bestScore = raw + candidate.boost;
            best = candidate.tokenId;
        }
    }
    // The callback gets raw scores without the boost. unbiasedScore stands in when the blank id
    // lies outside the logits and so cannot be read.
    if (best != unbiased && frame.onBiasFlip) {
        const float unbiasedRaw = unbiased >= 0 && unbiased < vocabulary
                                      ? speculativeRead(logits, base + unbiased * strides[3])
                                      : unbiasedScore;
        frame.onBiasFlip(unbiased, best, unbiasedRaw, speculativeRead(logits, base + best * strides[3]));
    }
    return best;
}

// Takes over h and c of the decoder run behind this token and makes the token the next decoder
// input. These must change together, or the next run would pair a token with the wrong history. t
// is the frame within this encoder output.
void speculativeEmit(const NemotronMultilingualFrameDecode& frame, std::vector<std::int64_t>& tokens,
                     NemotronMultilingualDecoderState& state, std::int64_t token, std::int64_t t, ArrayPtr h,
                     ArrayPtr c) {
    tokens.push_back(token);
    state.h = std::move(h);
    state.c = std::move(c);
    state.lastToken = ml::saturatingInteger<std::int32_t>(static_cast<double>(token));
    if (frame.onToken) frame.onToken(token, t);
}

}  // namespace

std::vector<std::int64_t> nemotronMultilingualDecodeSpeculative(const NemotronMultilingualSpeculativeDecode& decode,
                                                                const ml::MultiArray& encoded,
                                                                const ml::MultiArray& projection,
                                                                NemotronMultilingualDecoderState& state) {
    const NemotronMultilingualFrameDecode& frame = decode.frame;
    const NemotronMultilingualStepModels& models = frame.models;
    if (encoded.shape().size() != 3 || encoded.dataType() != ml::DataType::float32) {
        throw ASRError::processingFailed("Encoder output " + encoded.describe() + " is not float32 [1, D, T]");
    }
    const std::int64_t frames = encoded.shape()[2];
    // The window buffer and the batched joint are built for 640-wide rows.
    nemotronMultilingualCheckProjection(projection, frames, "joint_noencproj_batched");
    const std::int64_t width = std::max<std::int64_t>(1, decode.batchWidth);
    // The buffer is kept in decode and reused across windows and calls; it is rebuilt only when
    // the width changes.
    if (!decode.windowBuffer || decode.windowBuffer->shape()[1] != width) {
        decode.windowBuffer = std::make_shared<ml::MultiArray>(
            std::vector<std::int64_t>{1, width, speculativeProjectionWidth}, ml::DataType::float32);
    }
    if (frames <= 0) return {};
    const ml::PredictionOptions noOptions;
    const auto& projectionStrides = projection.strides();
    // Works on a copy that is written back at the end, so a throw leaves the caller's state as it
    // was, though onToken may already have reported tokens.
    NemotronMultilingualDecoderState current = state;
    std::vector<std::int64_t> tokens;
    const bool preallocate = !environmentValue("OMBRISONIC_DISABLE_TOKEN_PREALLOC").has_value();

    std::int64_t start = 0;
    while (start < frames) {
        const std::int64_t window = std::min(frames - start, width);
        ArrayPtr token;
        if (preallocate && models.tokenInputBuf) {
            token = models.tokenInputBuf;
            token->data<std::int32_t>()[0] = current.lastToken;
        } else {
            token = speculativeInt32({1, 1}, current.lastToken);
        }
        const ArrayPtr tokenLength = preallocate && models.tokenLenBuf ? models.tokenLenBuf : speculativeInt32({1}, 1);
        const auto decoded = models.decoder->prediction(
            ml::DictionaryFeatureProvider(
                {{"token", token}, {"token_length", tokenLength}, {"h_in", current.h}, {"c_in", current.c}}),
            models.decoderOptions ? *models.decoderOptions : noOptions);
        const ArrayPtr decoderOut = decoded.multiArrayValue("decoder_out");
        ArrayPtr h = decoded.multiArrayValue("h_out");
        ArrayPtr c = decoded.multiArrayValue("c_out");
        if (!decoderOut || !h || !c) throw ASRError::processingFailed("Speculative decoder failed");
        if (decoderOut->dataType() != ml::DataType::float32 || decoderOut->shape().size() != 3) {
            throw ASRError::processingFailed("decoder: decoder_out " + decoderOut->describe() +
                                             " is not float32 [1, H, T]");
        }
        const ArrayPtr decoderColumn = nemotronCopyFirstColumn(*decoderOut);

        float* rows = decode.windowBuffer->data<float>();
        for (std::int64_t i = 0; i < width; ++i) {
            float* row = rows + i * speculativeProjectionWidth;
            // The batched joint gets a full-width input, so a short last window is padded; the
            // reused buffer would otherwise still hold rows of an earlier window.
            if (i >= window) {
                std::fill(row, row + speculativeProjectionWidth, 0.0f);
                continue;
            }
            const std::int64_t base = (start + i) * projectionStrides[1];
            // A straight copy works only when the 640 values lie next to each other as float32;
            // other layouts are read one by one.
            if (projection.dataType() == ml::DataType::float32 && projectionStrides[2] == 1) {
                std::memcpy(row, projection.data<float>() + base, speculativeProjectionWidth * sizeof(float));
            } else {
                for (std::int64_t j = 0; j < speculativeProjectionWidth; ++j) {
                    row[j] = speculativeRead(projection, base + j * projectionStrides[2]);
                }
            }
        }
        const auto joined = decode.batchedJoint->prediction(
            ml::DictionaryFeatureProvider({{"encoder_proj", decode.windowBuffer}, {"decoder", decoderColumn}}),
            decode.batchedOptions ? *decode.batchedOptions : noOptions);
        const ArrayPtr logits = joined.multiArrayValue("logits");
        if (!logits || logits->shape().size() != 4 || logits->shape()[1] < window) {
            throw ASRError::processingFailed("Speculative joint_noencproj_batched failed");
        }
        std::int64_t hit = -1;
        std::int64_t hitToken = frame.blankIdx;
        // Stops at window, not width, so the logits of padded rows are not taken for tokens.
        for (std::int64_t i = 0; i < window; ++i) {
            const std::int64_t y = speculativeFrameToken(*logits, i, frame);
            if (y != frame.blankIdx) {
                hit = i;
                hitToken = y;
                break;
            }
        }
        ++decode.counts.total;
        if (hit < 0) {
            ++decode.counts.allBlank;
            // The new h and c are dropped: blanks do not advance the decoder, so the next window
            // starts from the same state.
            start += window;
            continue;
        }
        ++decode.counts.hitNonBlank;
        const std::int64_t f = start + hit;
        speculativeEmit(frame, tokens, current, hitToken, f, std::move(h), std::move(c));

        // Drain: the frame's further symbols, one step each, nine at most.
        const ArrayPtr encoderFrame = nemotronMultilingualEncoderStep(models, encoded, f);
        // Null when that model is not loaded, which tells the path choice below that no projection
        // is at hand.
        const ArrayPtr projectionFrame =
            models.decoderJointNoEncProj ? nemotronMultilingualProjectionStep(models, projection, f) : nullptr;
        // One symbol has already been emitted for this frame, hence the limit less one. The bound
        // keeps a model that never returns blank from looping forever.
        for (int drained = 0; drained < nemotronMultilingualMaxSymbolsPerFrame - 1;) {
            const auto path = nemotronMultilingualStepPath(models, projectionFrame != nullptr,
                                                           nemotronMultilingualCanApplyBias(models, frame.bias));
            NemotronMultilingualStepResult step =
                nemotronMultilingualRunStep(frame, path, current, encoderFrame, projectionFrame, true);
            if (step.token == frame.blankIdx) break;
            speculativeEmit(frame, tokens, current, step.token, f, std::move(step.h), std::move(step.c));
            ++drained;
        }
        // Frames after the hit were scored with the old decoder state and are scored again: with
        // width 4 and start 0, a hit in row 2 gives f = 2, and the next window starts at 3.
        start = f + 1;
    }
    state = std::move(current);
    return tokens;
}

}  // namespace ombrisonic

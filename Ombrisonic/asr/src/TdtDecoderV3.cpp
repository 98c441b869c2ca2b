/*
 * Decodes one window of encoder frames greedily into tokens with timestamps, confidences and
 * durations. The main loop asks the joint network for a token and a duration at a frame, runs the
 * prediction network again after each token it emits, and jumps ahead by the duration. WorkingSet
 * owns the buffers and hides whether one fused model or two separate ones do the work. What the
 * next window needs, namely the LSTM arrays, the last token and the frames overrun, goes back
 * through the caller's decoderState, so the windows of a stream must be decoded in order.
 */
#include "ombrisonic/asr/TdtDecoderV3.h"

#include <algorithm>
#include <string>
#include <utility>

#include "FusedDecoderStep.h"
#include "TdtTokenFilters.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/EncoderFrameView.h"
#include "ombrisonic/asr/ReusableJointInputProvider.h"
#include "ombrisonic/foundation/ANEMemoryUtils.h"
#include "platform/concurrency/CancellationError.h"

namespace ombrisonic {

using platform::ml::DataType;
using platform::ml::MultiArray;

namespace {

constexpr std::int64_t kPredictionHidden = TdtDecoderState::predictionHiddenSize;
// Without a carried jump or left context the decode skips the first frames.
constexpr int kDefaultStartFrame = 25;

std::shared_ptr<MultiArray> denseArray(std::vector<std::int64_t> shape, DataType type) {
    return std::make_shared<MultiArray>(std::move(shape), type);
}

// Arrays and model bindings made once per decode and reused by every
// prediction. For separate joint models the frames are made time-major once,
// so that each joint evaluation copies one block; the fused step, which
// reads most frames once, moves them over eight at a time as it goes
// (EncoderFrameBlocks). The LSTM state is double-buffered: a
// prediction-network run reads one pair of arrays and writes the other, and
// settle() leaves the result in the caller's arrays.
class WorkingSet {
public:
    WorkingSet(const EncoderFrameView& frames, std::int64_t encoderHiddenSize, const platform::ml::Model& decoderModel,
               const platform::ml::Model& jointModel, bool readTopK, const TdtDecoderState& state, int blankId)
        : frames_(FusedDecoderStep::serves(decoderModel) ? frames : frames.contiguousFrames()),
          decoderModel_(decoderModel),
          readTopK_(readTopK),
          targets_(denseArray({1, 1}, DataType::int32)),
          targetLength_(denseArray({1}, DataType::int32)),
          encoderStep_(denseArray({1, encoderHiddenSize, 1}, DataType::float32)),
          decoderStep_(denseArray({1, kPredictionHidden, 1}, DataType::float32)),
          jointInput_(encoderStep_, decoderStep_) {
        // Each run feeds exactly one token, so the length input is written once and stays 1.
        targetLength_->data<std::int32_t>()[0] = 1;
        // The public export's fused step plays both the prediction and the joint network.
        if (FusedDecoderStep::serves(decoderModel)) {
            fused_.emplace(decoderModel, encoderHiddenSize, state, blankId, state.lastToken.value_or(blankId));
            // joint_ and decoderRuns_ stay empty in this mode. The methods that would use them
            // test fused_ first, and settling finds nothing bound.
            return;
        }
        joint_.emplace(TdtModelInference::prepareJoint(jointModel, jointInput_, denseArray({1, 1, 1}, DataType::int32),
                                                       denseArray({1, 1, 1}, DataType::float32),
                                                       denseArray({1, 1, 1}, DataType::int32),
                                                       TdtModelInference::makeTopKOutputBackings(jointModel)));
    }
    // The destructor writes into the caller's arrays, so a copy with its own live_ could overwrite
    // them a second time.
    WorkingSet(const WorkingSet&) = delete;
    WorkingSet& operator=(const WorkingSet&) = delete;
    // After an error or a stop the caller's arrays hold the last state a run produced.
    ~WorkingSet() {
        try {
            settleArrays();
        } catch (...) {  // NOLINT(bugprone-empty-catch): the decode's own error is already on its way
        }
    }

    // Feeds token to the prediction network and advances the state's LSTM
    // arrays; returns its "decoder" output, valid until the run after next.
    std::shared_ptr<MultiArray> runPrediction(int token, TdtDecoderState& state) {
        if (fused_) return fused_->predict(token, state);
        // Binding waits for the first run and takes the arrays the state holds at that moment as
        // pair 0. In this decode those are the caller's own.
        if (!decoderRuns_[0]) bindDecoder(state);
        targets_->data<std::int32_t>()[0] = token;
        platform::ml::PreparedPrediction& run = *decoderRuns_[live_];
        run.run();
        // Flipped only once the run has succeeded. If it throws, live_ still names the pair with
        // the last complete state, and that is the pair the destructor settles.
        live_ = 1 - live_;
        state.hiddenState = hidden_[live_];
        state.cellState = cell_[live_];
        auto output = run.output(decoderOutput_);
        if (!output) throw ASRError::processingFailed("Invalid decoder output");
        return output;
    }

    // Leaves the LSTM state in the arrays the decode started with.
    void settle(TdtDecoderState& state) {
        // Nothing is bound when no prediction has run or when the fused step does the work.
        if (!decoderRuns_[0]) return;
        settleArrays();
        state.hiddenState = hidden_[0];
        state.cellState = cell_[0];
    }

    void prepareDecoderStep(const MultiArray& predictorOutput) {
        if (fused_) return;
        TdtModelInference::prepareDecoderStep(predictorOutput, decoderStep_);
    }

    JointDecision joint(std::int64_t frame) {
        if (fused_) return fused_->joint(frames_, frame, readTopK_);
        return TdtModelInference::runJoint(frames_, frame, *joint_, encoderStep_->data<float>(),
                                           encoderStep_->strides()[1], readTopK_);
    }

    const EncoderFrameView& frames() const noexcept { return frames_; }

private:
    void settleArrays() {
        // After an even number of runs the newest state already lies in pair 0. After an odd
        // number it lies in pair 1 and is copied back: three runs write pair 1, then 0, then 1.
        if (live_ == 0) return;
        MLMultiArray::copyContents(*hidden_[0], *hidden_[1]);
        MLMultiArray::copyContents(*cell_[0], *cell_[1]);
        live_ = 0;
    }

    void bindDecoder(TdtDecoderState& state) {
        hidden_[0] = state.hiddenState;
        cell_[0] = state.cellState;
        hidden_[1] = denseArray(state.hiddenState->shape(), state.hiddenState->dataType());
        cell_[1] = denseArray(state.cellState->shape(), state.cellState->dataType());
        // Run 0 reads pair 0 and writes pair 1, and run 1 does the reverse, so alternating them
        // chains the state without a copy between runs.
        for (int k = 0; k < 2; ++k) {
            const platform::ml::DictionaryFeatureProvider input(
                {{"targets", targets_}, {"target_length", targetLength_}, {"h_in", hidden_[k]}, {"c_in", cell_[k]}});
            platform::ml::PredictionOptions options;
            options.outputBackings = {{"h_out", hidden_[1 - k]}, {"c_out", cell_[1 - k]}};
            decoderRuns_[k].emplace(decoderModel_, input, options);
        }
        decoderOutput_ = decoderRuns_[0]->outputIndex("decoder");
    }

    EncoderFrameView frames_;
    const platform::ml::Model& decoderModel_;
    bool readTopK_;
    std::shared_ptr<MultiArray> targets_;
    std::shared_ptr<MultiArray> targetLength_;
    std::shared_ptr<MultiArray> encoderStep_;
    std::shared_ptr<MultiArray> decoderStep_;
    // Must stay declared after the two step arrays: members are initialized in declaration order,
    // and this one is constructed from them.
    ReusableJointInputProvider jointInput_;
    std::optional<PreparedJoint> joint_;  // absent with the fused step
    std::shared_ptr<MultiArray> hidden_[2];
    std::shared_ptr<MultiArray> cell_[2];
    std::optional<platform::ml::PreparedPrediction> decoderRuns_[2];
    std::size_t decoderOutput_ = platform::ml::PreparedPrediction::npos;
    int live_ = 0;
    std::optional<FusedDecoderStep> fused_;
};

// The result for a window with nothing to decode: no tokens, and the incoming state passed on. The
// caller's state, including its timeJump, is left as it was.
TdtHypothesis emptyHypothesis(const TdtDecoderState& state) {
    TdtHypothesis hypothesis;
    hypothesis.decState = state;
    return hypothesis;
}

}  // namespace

TdtDecoderV3::TdtDecoderV3(ASRConfig config, AppLogger logger, TdtModelInference modelInference)
    : logger_(std::move(logger)), config_(std::move(config)), modelInference_(std::move(modelInference)) {}

const std::set<int>& TdtDecoderV3::frenchSuppressedTokenIds() {
    static const std::set<int> ids{506,  547,  575,  750,  924,  1050, 1103, 1180, 1491, 1502, 1535,
                                   1647, 1714, 1842, 1868, 1960, 1974, 1976, 2336, 2530, 2681, 2783,
                                   3109, 3247, 3285, 3357, 3470, 3592, 3629, 4020, 4223, 4250, 4333,
                                   4384, 4396, 4421, 4611, 4908, 4980, 5726, 5831, 6167, 6843, 7603};
    return ids;
}

// Stands in when the caller passes no set, for the test at the end of a decode. The flush's word
// test gets the caller's pointer as it is, so a null there means no punctuation check.
const std::set<int>& TdtDecoderV3::defaultPunctuationTokenIds() {
    static const std::set<int> ids{7883, 7956, 8020};
    return ids;
}

// The joint network returns an index into the bins, not a number of frames. With bins {0, 2, 4},
// index 1 gives 2, while -1 or 3 throws.
int TdtDecoderV3::durationForBin(int binIndex, const std::vector<std::int64_t>& durationBins) {
    if (binIndex < 0 || static_cast<std::size_t>(binIndex) >= durationBins.size()) {
        throw ASRError::processingFailed("Duration bin index out of range: " + std::to_string(binIndex));
    }
    return static_cast<int>(durationBins[static_cast<std::size_t>(binIndex)]);
}

bool TdtDecoderV3::isWordContinuationToken(int token, const AsrVocabulary* vocabulary,
                                           const std::set<int>* punctuationTokenIds) {
    // Checked before the vocabulary, so punctuation counts as a continuation even when no
    // vocabulary is given. Otherwise a null or empty vocabulary, or an unknown token, gives false.
    if (punctuationTokenIds != nullptr && punctuationTokenIds->contains(token)) return true;
    if (vocabulary == nullptr || vocabulary->empty()) return false;
    const auto entry = vocabulary->find(token);
    if (entry == vocabulary->end()) return false;
    const std::string& text = entry->second;
    if (text.starts_with("\u2581")) return false;
    return !text.starts_with(" ");
}

TdtHypothesis TdtDecoderV3::decodeTdtGreedy(const std::shared_ptr<MultiArray>& encoderOutput,
                                            int encoderSequenceLength, int validFrameCount,
                                            const platform::ml::Model& decoderModel,
                                            const platform::ml::Model& jointModel, TdtDecoderState& decoderState,
                                            int leadingContextFrames, bool isLastChunk,
                                            std::optional<bool> flushPendingTokens, int windowFrameOffset,
                                            std::optional<Language> language, const AsrVocabulary* vocabulary,
                                            const std::set<int>* punctuationTokenIds,
                                            std::optional<int> emitTokensAfterFrame,
                                            std::optional<int> initialTimeIndex, std::stop_token stop) {
    if (encoderSequenceLength < 2) return emptyHypothesis(decoderState);

    const EncoderFrameView frames(encoderOutput, encoderSequenceLength, config_.encoderHiddenSize);
    const TdtConfig& tdt = config_.tdtConfig;
    const int blankId = static_cast<int>(tdt.blankId);
    const auto maxSymbolsPerStep = tdt.maxSymbolsPerStep;

    // An explicit index wins over everything carried. Otherwise the overrun of the previous window
    // is added to the left context: a jump of 3 with 10 context frames starts at 13. A jump can be
    // negative when the token limit ended the last window early, hence the clamp to 0.
    int start = 0;
    if (initialTimeIndex) {
        start = *initialTimeIndex;
    } else if (!decoderState.timeJump) {
        start = leadingContextFrames;
    } else if (*decoderState.timeJump == 0 && leadingContextFrames == 0) {
        start = kDefaultStartFrame;
    } else {
        start = std::max(0, *decoderState.timeJump + leadingContextFrames);
    }

    // The main loop stays below this limit. The flush can still read later frames, up to the
    // number the view holds.
    const int frameLimit = std::min(encoderSequenceLength, validFrameCount);  // L
    const int lastFrame = frameLimit - 1;
    // The loop below is a do-while and reads a frame before testing its condition, so at least one
    // frame must remain here.
    if (start >= frameLimit) return emptyHypothesis(decoderState);

    // From here on an early exit (a stop, an error) settles the LSTM arrays too.
    WorkingSet work(frames, config_.encoderHiddenSize, decoderModel, jointModel, language.has_value(), decoderState,
                    blankId);

    TdtHypothesis hypothesis;
    hypothesis.decState = decoderState;
    hypothesis.lastToken = decoderState.lastToken;
    TdtDecoderState& state = *hypothesis.decState;  // shares the caller's arrays
    // decoderState.predictorOutput is overwritten with each emitted token so that an early exit
    // leaves the newest value there. A normal finish puts this saved one back.
    const auto predictorOutputAtStart = decoderState.predictorOutput;

    std::shared_ptr<MultiArray> cached;
    // Start of a stream: the LSTM is zeroed in place and primed with the blank token, since there
    // is no earlier token to condition on.
    if (!decoderState.lastToken && !decoderState.predictorOutput) {
        MLMultiArray::fill(*state.hiddenState, 0);
        MLMultiArray::fill(*state.cellState, 0);
        cached = work.runPrediction(blankId, state);
        decoderState.predictorOutput = cached;
        state.predictorOutput = nullptr;
    } else {
        cached = decoderState.predictorOutput;
    }

    const bool isFrench = language == Language::french;
    // A decision as the main loop sees it: confidence clamped, filters applied.
    const auto decide = [&](std::int64_t frame, int& token, float& confidence, int& durationBin) {
        auto decision = work.joint(frame);
        token = decision.token;
        confidence = tdt::clampedConfidence(decision.probability);
        durationBin = decision.durationBin;
        // The candidates the filters choose from are read only when a language is given. The
        // French step comes second and therefore works on the token and confidence this filter
        // leaves.
        tdt::applyLanguageScriptFilter(token, confidence, decision.topKIds, decision.topKLogits, language, vocabulary,
                                       blankId);
        if (isFrench) {
            tdt::applyFrenchTokenSuppression(token, confidence, decision.topKIds, decision.topKLogits, vocabulary,
                                             blankId);
        }
    };
    const auto emit = [&](int token, int recordingFrame, float confidence, int duration) {
        // Both sides are recording frames. With an offset of 500, a token at window frame 12 has
        // frame 512: a limit of 510 keeps it, a limit of 520 withholds it.
        if (!emitTokensAfterFrame || recordingFrame >= *emitTokensAfterFrame) {
            hypothesis.ySequence.push_back(token);
            hypothesis.timestamps.push_back(recordingFrame);
            hypothesis.tokenConfidences.push_back(confidence);
            hypothesis.tokenDurations.push_back(duration);
            hypothesis.score += confidence;
        } else {
            hypothesis.suppressedTokens.push_back(token);
            hypothesis.suppressedTimestamps.push_back(recordingFrame);
        }
        // Withheld tokens take this path too. The prediction network has to see them, or the
        // tokens after them would be conditioned on the wrong history.
        hypothesis.lastToken = token;
        cached = work.runPrediction(token, state);
        decoderState.predictorOutput = cached;
    };

    int t = start;
    // -1 matches no frame, so the first token at a frame always starts a new count.
    int lastEmissionFrame = -1;
    std::int64_t symbolsAtFrame = 0;
    std::int64_t tokensThisChunk = 0;
    std::optional<int> lastToken = decoderState.lastToken;
    int next = t;

    do {
        platform::checkCancellation(stop);
        // Reached with no cached output when the previous window left a last token but no
        // predictor output; that token is then run through the network before the first joint
        // evaluation.
        if (!cached) cached = work.runPrediction(lastToken.value_or(blankId), state);
        work.prepareDecoderStep(*cached);

        int token = 0;
        float confidence = 0;
        int bin = 0;
        decide(std::min(lastFrame, t), token, confidence, bin);
        int duration = durationForBin(bin, tdt.durationBins);
        // The first token at a frame may have duration 0, so that another can follow at the same
        // frame. From the second on, 0 is raised to 1 so that the loop moves forward.
        if (token != blankId && duration == 0) duration = (t == lastEmissionFrame && symbolsAtFrame > 0) ? 1 : 0;
        // A blank with duration 0 counts as one frame; otherwise the blank loop below would stay
        // on the same frame forever.
        int step = (token == blankId && duration == 0) ? 1 : duration;
        next = t + step;

        // Blanks do not change the prediction network's output, so the decoder step prepared above
        // serves all of them. Example: a blank at 10 with duration 4 leads to 14, a blank there
        // with duration 0 leads to 15, and a token at 15 with duration 2 ends the loop with t = 15
        // and next = 17.
        while (next < frameLimit && token == blankId) {
            t = next;
            platform::checkCancellation(stop);
            decide(std::min(lastFrame, t), token, confidence, bin);
            duration = durationForBin(bin, tdt.durationBins);
            step = (token == blankId && duration == 0) ? 1 : duration;
            next += step;
        }

        // A token whose step reaches the end stays pending for the flush or the next window.
        if (next >= frameLimit || token == blankId) break;

        ++tokensThisChunk;
        // The token that exceeds the limit is counted but not emitted, and withheld tokens count
        // as well.
        if (tokensThisChunk > tdt.maxTokensPerChunk) break;
        emit(token, t + windowFrameOffset, confidence, step);

        // Caps the tokens taken from one frame. With a cap of 2, two tokens of duration 0 at frame
        // 10 give next = 10 and then 11; the cap then adds one more, so decoding resumes at 12.
        bool forceAdvance = false;
        if (t == lastEmissionFrame) {
            ++symbolsAtFrame;
            forceAdvance = symbolsAtFrame >= maxSymbolsPerStep;
        } else if (maxSymbolsPerStep < 2) {
            forceAdvance = true;
        } else {
            symbolsAtFrame = 1;
            lastEmissionFrame = t;
        }
        if (forceAdvance) {
            next = std::min(lastFrame, next + 1);
            // At the last frame there is nowhere to advance to: the frame is used up.
            if (next <= t) next = t + 1;
            lastEmissionFrame = -1;
            symbolsAtFrame = 0;
        }
        lastToken = token;
        t = next;
    } while (t < frameLimit);

    // An explicit flushPendingTokens overrides the default, which is to flush only the last chunk.
    // The flush makes at most maxSymbolsPerStep joint evaluations and leaves next alone, so the
    // carried jump still comes from the main loop.
    if (flushPendingTokens.value_or(isLastChunk) && maxSymbolsPerStep > 0) {
        const int frameCount = static_cast<int>(frames.count());
        int flushFrame = next;
        std::int64_t blanks = 0;
        for (std::int64_t s = 0; s < maxSymbolsPerStep; ++s) {
            if (blanks >= tdt.consecutiveBlankLimit) break;
            platform::checkCancellation(stop);
            if (!cached) cached = work.runPrediction(lastToken.value_or(blankId), state);
            work.prepareDecoderStep(*cached);

            int frame = 0;
            // Rotates over three frames near the end, because repeating one frame with an
            // unchanged decoder step would only repeat its answer. With 100 frames, a limit of 100
            // and flushFrame 101, the frames read are 99, 99 and 98.
            switch (s % 3) {
                case 0: frame = std::min(frameCount - 1, flushFrame); break;
                case 1: frame = std::min(frameCount - 1, lastFrame); break;
                default: frame = std::min(frameCount - 1, std::max(0, frameLimit - 2)); break;
            }
            // Takes the joint network's token as it stands; the language filters in decide() are
            // not applied here.
            const auto decision = work.joint(frame);
            const int token = decision.token;
            const float confidence = tdt::clampedConfidence(decision.probability);
            const int duration = durationForBin(decision.durationBin, tdt.durationBins);

            if (token == blankId) {
                ++blanks;
            } else {
                // When more audio follows, only the rest of the current word is flushed. A token
                // that starts a new word is left for the next window, which has its audio in
                // context.
                if (!isLastChunk && !isWordContinuationToken(token, vocabulary, punctuationTokenIds)) break;
                emit(token, std::min(lastFrame, flushFrame) + windowFrameOffset, confidence, duration);
                blanks = 0;
                lastToken = token;
            }
            // Moves at least one frame per pass, even for duration 0, and stops at the limit.
            // Emitted timestamps are clamped to the last frame separately.
            flushFrame = std::min(frameLimit, flushFrame + std::max(1, duration));
        }
    }

    // Must come before the arrays are handed back, so that decoderState keeps the caller's own
    // arrays rather than the internal second pair.
    work.settle(state);
    decoderState.hiddenState = state.hiddenState;
    decoderState.cellState = state.cellState;
    decoderState.lastToken = lastToken;
    decoderState.predictorOutput = predictorOutputAtStart;
    const auto& punctuation = punctuationTokenIds != nullptr ? *punctuationTokenIds : defaultPunctuationTokenIds();
    // After punctuation the next window gets no predictor output, so it starts by running the last
    // token through the prediction network again.
    if (lastToken && punctuation.contains(*lastToken)) decoderState.predictorOutput = nullptr;
    if (isLastChunk) {
        decoderState.timeJump = std::nullopt;
    } else {
        // Frames by which the last step ran past this window: next = 103 with a limit of 100 gives
        // 3, and the next window skips those 3 frames after its left context.
        decoderState.timeJump = next - frameLimit;
    }
    return hypothesis;
}

}  // namespace ombrisonic

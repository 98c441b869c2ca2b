/*
 * Runs the enhancement model over a signal that arrives in pieces of any length. Samples gather in
 * two pending buffers, pass through the model in blocks of a fixed size and come back with the
 * model's output delay cut from the front, while the state tensors from one call feed the next.
 * Flushing ends a signal by pushing out what is still owed, after which the stream can take a new
 * one. Operations run one at a time in order of arrival, and one that throws midway resets the
 * stream.
 */
#include "ombrisonic/aux/LocalVqe.h"

#include "platform/concurrency/CancellationError.h"

#include <algorithm>

namespace ombrisonic {

namespace {

namespace ml = platform::ml;

bool vqeHasArray(const std::map<std::string, ml::FeatureDescription>& features, const std::string& name) {
    return features.find(name) != features.end();
}

void vqeCheckStop(const std::stop_token& stop) {
    if (stop.stop_requested()) throw platform::CancellationError();
}

}  // namespace

// At 16 kHz, 256 samples last 16 ms and 4096 last 256 ms.
std::int64_t samplesPerCall(LocalVqeChunk chunk) { return chunk == LocalVqeChunk::realtime16ms ? 256 : 4096; }

// Checks the model's tensors up front, so that a mismatch shows at construction and not in the
// middle of a signal. The model is dereferenced at once and must not be null.
LocalVqeStream::LocalVqeStream(std::shared_ptr<ml::Model> model, std::int64_t samplesPerCall)
    : model_(std::move(model)), samplesPerCall_(samplesPerCall),
      leadingSamplesToDrop_(LocalVqeManager::outputDelaySamples) {
    const auto& description = model_->modelDescription();
    const auto& inputs = description.inputDescriptionsByName;
    if (!vqeHasArray(inputs, "mic") || !vqeHasArray(inputs, "ref")) {
        throw LocalVqeError::modelLoadingFailed("model lacks 'mic'/'ref' inputs");
    }
    const auto& micShape = inputs.at("mic").shape;
    // Only the total size counts, so shapes such as {1, 256} and {256} both pass for 256 samples
    // per call.
    std::int64_t product = 1;
    for (auto d : micShape) product *= d;
    if (product != samplesPerCall_ || inputs.at("ref").shape != micShape) {
        throw LocalVqeError::modelLoadingFailed("model consumes " + std::to_string(product) +
                                                " samples per call, expected " + std::to_string(samplesPerCall_));
    }
    // Allocated once and refilled by runModel for each call.
    micInput_ = std::make_shared<ml::MultiArray>(micShape, ml::DataType::float32);
    refInput_ = std::make_shared<ml::MultiArray>(micShape, ml::DataType::float32);
    for (const auto& [name, feature] : inputs) {
        // A prefix test: an input "in_x" names the state "x", which must come back as "out_x" to
        // be fed in again.
        if (name.rfind("in_", 0) != 0) continue;
        const auto state = name.substr(3);
        if (!vqeHasArray(description.outputDescriptionsByName, "out_" + state)) {
            throw LocalVqeError::modelLoadingFailed("state '" + state + "' has no matching output");
        }
        stateNames_.push_back(state);
        stateShapes_[state] = feature.shape;
    }
    if (stateNames_.empty()) throw LocalVqeError::modelLoadingFailed("model exposes no in_*/out_* state tensors");
    std::sort(stateNames_.begin(), stateNames_.end());
    for (const auto& name : stateNames_) {
        states_[name] = std::make_shared<ml::MultiArray>(stateShapes_[name], ml::DataType::float32);
    }
}

// Returns once the caller owns the stream, and the caller must then call releaseOperation. Throws
// CancellationError, owning nothing, when a stop comes first.
void LocalVqeStream::acquireOperation(const std::stop_token& stop) {
    std::unique_lock lock(queueLock_);
    vqeCheckStop(stop);
    if (!operationInProgress_) {
        operationInProgress_ = true;
        return;
    }
    const std::uint64_t ticket = nextTicket_++;
    operationWaiters_.push_back(ticket);
    // Wakes on a handover or a stop. The ticket test filters out wake-ups meant for other waiters.
    queueChanged_.wait(lock, stop, [&] { return handedOver_.count(ticket) != 0; });
    if (handedOver_.erase(ticket) != 0) return;  // handed over, even if a stop came with it
    // Not handed over means the ticket is still queued, as releaseOperation moves it under this
    // same lock. Left there, it would later receive a turn that nobody gives back, and the stream
    // would block for good.
    operationWaiters_.erase(std::find(operationWaiters_.begin(), operationWaiters_.end(), ticket));
    throw platform::CancellationError();
}

void LocalVqeStream::releaseOperation() {
    std::lock_guard lock(queueLock_);
    if (operationWaiters_.empty()) {
        operationInProgress_ = false;
        return;
    }
    // operationInProgress_ stays true across a handover, so a newcomer cannot slip in before the
    // waiter wakes. All waiters are notified because the condition variable cannot pick out the
    // owner of the ticket.
    handedOver_.insert(operationWaiters_.front());
    operationWaiters_.pop_front();
    queueChanged_.notify_all();
}

// Runs body as the sole operation on the stream and gives the turn back on each way out.
template <typename F>
auto LocalVqeStream::underOperation(const std::stop_token& stop, F&& body) {
    acquireOperation(stop);
    // acquireOperation may hand over the turn even though a stop has arrived, so it must be passed
    // on before throwing. The body has not run, so the stream keeps its contents.
    if (stop.stop_requested()) {
        releaseOperation();
        throw platform::CancellationError();
    }
    try {
        auto result = body();
        releaseOperation();
        return result;
    } catch (...) {
        // After a failure, samples and states may be out of step. The reset comes before the
        // release so that the next operation cannot see them.
        resetUnlocked();
        releaseOperation();
        throw;
    }
}

std::vector<float> LocalVqeStream::enhance(std::span<const float> mic, std::span<const float> reference,
                                           std::stop_token stop) {
    // Checked before queueing, so a mismatch leaves the stream and its pending samples untouched.
    if (mic.size() != reference.size()) {
        throw LocalVqeError::lengthMismatch(static_cast<std::int64_t>(mic.size()),
                                            static_cast<std::int64_t>(reference.size()));
    }
    return underOperation(stop, [&] { return enhanceUnlocked(mic, reference, stop); });
}

std::vector<float> LocalVqeStream::flush(std::stop_token stop) {
    return underOperation(stop, [&] { return flushUnlocked(stop); });
}

void LocalVqeStream::reset(std::stop_token stop) {
    underOperation(stop, [&] {
        resetUnlocked();
        // A dummy value, because underOperation stores the body's result and a void one would not
        // compile.
        return 0;
    });
}

std::vector<float> LocalVqeStream::enhanceUnlocked(std::span<const float> mic, std::span<const float> reference,
                                                   const std::stop_token& stop) {
    pendingMic_.insert(pendingMic_.end(), mic.begin(), mic.end());
    pendingRef_.insert(pendingRef_.end(), reference.begin(), reference.end());
    samplesIn_ += static_cast<std::int64_t>(mic.size());
    return dropLeadingSamples(runCalls(stop));
}

// Consumes as many full blocks as are pending and leaves the rest: 600 pending samples at 256 per
// call give two calls and keep 88. If a call throws, the buffers are not trimmed here;
// underOperation clears them.
std::vector<float> LocalVqeStream::runCalls(const std::stop_token& stop) {
    const auto n = static_cast<std::size_t>(samplesPerCall_);
    std::vector<float> output;
    std::size_t offset = 0;
    while (pendingMic_.size() - offset >= n) {
        auto piece = runModel(std::span(pendingMic_).subspan(offset, n), std::span(pendingRef_).subspan(offset, n), stop);
        output.insert(output.end(), piece.begin(), piece.end());
        offset += n;
    }
    pendingMic_.erase(pendingMic_.begin(), pendingMic_.begin() + static_cast<std::ptrdiff_t>(offset));
    pendingRef_.erase(pendingRef_.begin(), pendingRef_.begin() + static_cast<std::ptrdiff_t>(offset));
    return output;
}

std::vector<float> LocalVqeStream::flushUnlocked(const std::stop_token& stop) {
    // Samples taken in but not yet returned, which covers both the pending ones and those held
    // back by the output delay.
    const std::int64_t remaining = samplesIn_ - samplesOut_;
    if (remaining <= 0) {
        resetUnlocked();
        return {};
    }
    const auto n = static_cast<std::size_t>(samplesPerCall_);
    // Adds enough silence to push the delayed samples out, rounded up to full blocks. With 88
    // pending, 256 per call and a delay of, say, 256, the sum of 344 becomes 512.
    const std::size_t padded = (pendingMic_.size() + static_cast<std::size_t>(LocalVqeManager::outputDelaySamples) + n - 1) / n * n;
    pendingMic_.resize(padded, 0.0F);
    pendingRef_.resize(padded, 0.0F);
    auto output = dropLeadingSamples(runCalls(stop));
    // Drops the surplus that the padding produced, so total output equals total input.
    output.resize(std::min(output.size(), static_cast<std::size_t>(remaining)));
    resetUnlocked();
    return output;
}

void LocalVqeStream::resetUnlocked() {
    // Emptied, not zeroed: runModel allocates new tensors when it finds no states.
    states_.clear();
    pendingMic_.clear();
    pendingRef_.clear();
    leadingSamplesToDrop_ = LocalVqeManager::outputDelaySamples;
    samplesIn_ = 0;
    samplesOut_ = 0;
}

// The delay may be longer than one piece of output, so what is left to drop carries over to later
// calls. samplesOut_ counts only what the caller receives, and flushUnlocked relies on that.
std::vector<float> LocalVqeStream::dropLeadingSamples(std::vector<float> output) {
    if (leadingSamplesToDrop_ > 0) {
        const auto drop = std::min<std::int64_t>(static_cast<std::int64_t>(output.size()), leadingSamplesToDrop_);
        output.erase(output.begin(), output.begin() + drop);
        leadingSamplesToDrop_ -= drop;
    }
    samplesOut_ += static_cast<std::int64_t>(output.size());
    return output;
}

std::vector<float> LocalVqeStream::runModel(std::span<const float> mic, std::span<const float> reference,
                                            const std::stop_token& stop) {
    vqeCheckStop(stop);
    if (states_.empty()) {
        for (const auto& name : stateNames_) {
            states_[name] = std::make_shared<ml::MultiArray>(stateShapes_[name], ml::DataType::float32);
        }
    }
    std::copy(mic.begin(), mic.end(), micInput_->data<float>());
    std::copy(reference.begin(), reference.end(), refInput_->data<float>());
    ml::FeatureDictionary inputs{{"mic", micInput_}, {"ref", refInput_}};
    for (const auto& name : stateNames_) {
        if (auto held = states_.find(name); held != states_.end()) inputs.emplace("in_" + name, held->second);
    }
    ml::DictionaryFeatureProvider outputs;
    try {
        outputs = model_->prediction(ml::DictionaryFeatureProvider(std::move(inputs)));
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        // With a stop requested, a failed prediction is reported as a cancellation instead of a
        // model error.
        vqeCheckStop(stop);
        throw LocalVqeError::modelProcessingFailed(error.what());
    }
    vqeCheckStop(stop);
    // Collected in full before the swap, so states_ never mixes tensors from two calls.
    std::map<std::string, std::shared_ptr<ml::MultiArray>> next;
    for (const auto& name : stateNames_) {
        auto array = outputs.multiArrayValue("out_" + name);
        if (!array) throw LocalVqeError::modelProcessingFailed("missing state output '" + name + "'");
        next[name] = std::move(array);
    }
    states_ = std::move(next);
    const auto enhanced = outputs.multiArrayValue("enhanced");
    if (!enhanced) throw LocalVqeError::modelProcessingFailed("missing 'enhanced' output");
    // Stays at the full call size even when the model returns fewer values, the rest being zeros,
    // so input and output counts keep in step.
    std::vector<float> samples(static_cast<std::size_t>(samplesPerCall_), 0.0F);
    const auto count = std::min<std::int64_t>(enhanced->count(), samplesPerCall_);
    // A direct copy needs float32 values laid out without gaps; other arrays are read and
    // converted one by one.
    if (enhanced->dataType() == ml::DataType::float32 && enhanced->isContiguous()) {
        std::copy_n(enhanced->data<float>(), count, samples.begin());
    } else {
        for (std::int64_t i = 0; i < count; ++i) samples[static_cast<std::size_t>(i)] = static_cast<float>(enhanced->value(i));
    }
    return samples;
}

}  // namespace ombrisonic

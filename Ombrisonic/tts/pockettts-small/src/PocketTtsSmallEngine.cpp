/*
 * Runs the small model: conditioning rows fill a key/value cache, then each step yields a latent,
 * an end score and one frame of audio. The cache lives in a model state, with position_ as its
 * next slot; the decoder's history lives in paired convolution arrays and, for the fused model, in
 * further state buffers, with mimiFrame_ counting frames. Public methods that touch this shared
 * state take mutex_; helpers such as currentPosition and the run builders rely on the caller
 * holding it. A usual run restores a voice, resets the decoder, conditions on text and then steps.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallEngine.h"

#include "ombrisonic/tts/pockettts/PocketTtsKVCache.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"
#include "platform/ml/Float16.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ombrisonic {

namespace {

using platform::ml::DataType;
using platform::ml::MultiArray;
using platform::ml::PreparedPrediction;
using Engine = PocketTtsSmallEngine;

std::string smallEngineCacheName(const char* kind, std::int64_t layer) {
    return std::string(kind) + "_cache" + std::to_string(layer);
}

// Product of a shape (1 for none), or nothing for a negative or symbolic
// dimension or an overflow.
std::optional<std::int64_t> smallEngineProduct(const std::vector<std::int64_t>& shape) {
    std::int64_t product = 1;
    for (const auto d : shape) {
        if (d < 0 || __builtin_mul_overflow(product, d, &product)) return std::nullopt;
    }
    return product;
}

std::int64_t smallEngineCheckedProduct(std::initializer_list<std::int64_t> factors, const std::string& what) {
    const auto product = smallEngineProduct(std::vector<std::int64_t>(factors));
    if (!product) throw PocketTTSError::processingFailed("PocketTTS small: " + what + " does not fit");
    return *product;
}

std::shared_ptr<MultiArray> smallEngineArray(std::vector<std::int64_t> shape) {
    return std::make_shared<MultiArray>(std::move(shape), DataType::float32);
}

// The declared element count of a feature of the decoder.
std::int64_t smallEngineElementCount(const std::map<std::string, platform::ml::FeatureDescription>& features,
                                     const std::string& name) {
    const auto it = features.find(name);
    if (it == features.end()) throw Engine::EngineError::unexpectedInput(name);
    return smallEngineProduct(it->second.shape).value_or(-1);
}

// Copies what fits and zeroes the rest. The arrays are reused from run to run, so without the
// zeroing a short last window would still carry rows of the window before it. Values beyond the
// array's size are dropped.
void smallEngineFill(MultiArray& array, std::span<const float> values) {
    auto* out = array.data<float>();
    const auto count = static_cast<std::size_t>(array.count());
    const auto n = std::min(count, values.size());
    if (n > 0) std::memcpy(out, values.data(), n * sizeof(float));
    std::fill(out + n, out + count, 0.0F);
}

// The first count values of an output: one copy for dense float32, else per element.
std::vector<float> smallEngineReadFloats(const MultiArray& array, std::int64_t count, const std::string& name) {
    if (array.count() < count) throw Engine::EngineError::outputShapeMismatch(name, count, array.count());
    std::vector<float> values(static_cast<std::size_t>(count));
    if (array.dataType() == DataType::float32 && array.isContiguous()) {
        if (count > 0) std::memcpy(values.data(), array.data<float>(), values.size() * sizeof(float));
    } else {
        for (std::int64_t i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(array.value(i));
    }
    return values;
}

}  // namespace

PocketTtsSmallEngine::PocketTtsSmallEngine(PocketTtsSmallModels models,
                                           std::shared_ptr<const PocketTtsSmallConstants> constants)
    : constants_(std::move(constants)), models_(std::move(models)) {
    const auto& arch = constants_->arch;
    const auto& info = constants_->state;
    // Checked before the arrays are made because these values become array dimensions, loop bounds
    // and, in restoreSnapshot, an unsigned size, where a negative layer count would turn huge.
    if (arch.numLayers < 0 || arch.ldim < 0 || arch.frameSize < 0) {
        throw PocketTTSError::processingFailed("PocketTTS small: arch.json gives a negative layer, latent or frame size");
    }
    // The number of float16 words in one layer's key buffer, and likewise in its value buffer: 512
    // slots with 8 heads of 64 give 262144. The two products after it are computed just for their
    // check, so that the arrays allocated further down have sizes that fit.
    kvBufferSize_ = smallEngineCheckedProduct({info.kvCacheLen, arch.numKvHeads, arch.headDim}, "the KV cache size");
    smallEngineCheckedProduct({info.condPrefillTMax, arch.dModel}, "the conditioning window");
    smallEngineCheckedProduct({1, info.mimiPhases}, "the phase count");
    if (models_.mimiPrecision == PocketTtsSmallMimiPrecision::fp16Fused) {
        if (!models_.generateDecode) throw EngineError::perFrameModelMissing(PocketTtsSmallMimiPrecision::fp16Fused);
        // The fused model takes its convolution shapes from pocket_state.json. Its further decoder
        // buffers sit in the model state; their shapes are tested here so that resetMimi can later
        // size its zeros from them.
        convSpec_ = info.mimiConvIO;
        for (const auto& [name, shape] : info.mimiState) {
            if (!smallEngineProduct(shape)) {
                throw PocketTTSError::processingFailed("PocketTTS small: mimi_state '" + name + "' has an invalid shape");
            }
        }
    } else {
        if (!models_.mimiDecoder || !models_.generate) {
            throw EngineError::perFrameModelMissing(PocketTtsSmallMimiPrecision::fp32);
        }
        const auto& description = models_.mimiDecoder->modelDescription();
        const auto& inputs = description.inputDescriptionsByName;
        const auto& outputs = description.outputDescriptionsByName;
        const auto expect = [](const auto& features, const std::string& name, std::int64_t expected) {
            const auto actual = smallEngineElementCount(features, name);
            if (actual != expected) throw EngineError::outputShapeMismatch(name, expected, actual);
        };
        expect(inputs, "latent", arch.ldim);
        expect(inputs, "phase", info.mimiPhases);
        expect(outputs, "audio", arch.frameSize);
        for (const auto& name : description.inputNames) {
            // Apart from the latent and the phase, each decoder input counts as a piece of
            // convolution state. It needs an output of the same name plus "_out" with the same
            // element count, because that output becomes the input of the next frame.
            if (name == "latent" || name == "phase") continue;
            const auto count = smallEngineElementCount(inputs, name);
            if (smallEngineElementCount(outputs, name + "_out") != count) {
                throw EngineError::outputShapeMismatch(name + "_out", count, smallEngineElementCount(outputs, name + "_out"));
            }
            convSpec_[name] = inputs.at(name).shape;
        }
    }
    state_ = models_.stateSource->makeState();
    // convNames_ and conv_ are filled in the same order, and the methods below pair them by index,
    // so the two must stay in step.
    for (const auto& [name, shape] : convSpec_) convNames_.push_back(name);
    // Two sets per tensor: one is read while the decoder writes the other.
    for (const auto& name : convNames_) {
        ConvTensor tensor;
        for (auto& array : tensor.arrays) array = smallEngineArray(convSpec_.at(name));
        conv_.push_back(std::move(tensor));
    }
    // These input arrays are allocated once and handed to the prepared runs. Later code must write
    // new values into them and not point the members at other arrays, or a run built earlier would
    // still be bound to the old ones.
    sequence_ = smallEngineArray({1, 1, arch.ldim});
    latentInit_ = smallEngineArray({1, arch.ldim});
    stepPosition_ = smallEngineArray({1});
    phase_ = smallEngineArray({1, info.mimiPhases});
    latent_ = smallEngineArray({1, arch.ldim});
    conditioning_ = smallEngineArray({1, info.condPrefillTMax, arch.dModel});
    validLen_ = smallEngineArray({1});
    prefillPosition_ = smallEngineArray({1});
}

PocketTtsSmallEngine::~PocketTtsSmallEngine() = default;

float PocketTtsSmallEngine::position() const {
    const std::scoped_lock lock(mutex_);
    return position_;
}

std::int64_t PocketTtsSmallEngine::mimiFrame() const {
    const std::scoped_lock lock(mutex_);
    return mimiFrame_;
}

std::int64_t PocketTtsSmallEngine::currentPosition() const {
    // Turns the float position into a checked slot index. No lock is taken, as condition and step
    // call this with mutex_ held.
    const auto index = PocketTtsSynthesizer::cachePositionIndex(position_);
    if (!index) throw PocketTTSError::processingFailed("PocketTTS small: the KV cache position is not a valid position");
    return *index;
}

void PocketTtsSmallEngine::writeStateBuffer(const std::string& name, std::span<const std::uint16_t> words) {
    // The words are float16 bit patterns copied as they are, so type, element count and layout are
    // all tested before the copy; a mismatch throws with the buffer unchanged.
    const auto array = state_->multiArrayForState(name);
    if (array->dataType() != DataType::float16) throw EngineError::unsupportedStateLayout(name);
    const auto expected = static_cast<std::int64_t>(words.size());
    if (array->count() != expected) throw EngineError::stateBufferMismatch(name, expected, array->count());
    // One block copy, so the layout must be the dense one.
    if (!array->isContiguous()) throw PocketTTSError::processingFailed("PocketTTS small: state buffer '" + name + "' is not dense");
    if (!words.empty()) std::memcpy(array->data<std::uint16_t>(), words.data(), words.size() * sizeof(std::uint16_t));
}

std::vector<std::uint16_t> PocketTtsSmallEngine::readStateBuffer(const std::string& name) {
    const auto array = state_->multiArrayForState(name);
    if (array->dataType() != DataType::float16) throw EngineError::unsupportedStateLayout(name);
    if (!array->isContiguous()) throw PocketTTSError::processingFailed("PocketTTS small: state buffer '" + name + "' is not dense");
    std::vector<std::uint16_t> words(static_cast<std::size_t>(array->count()));
    if (!words.empty()) std::memcpy(words.data(), array->data<std::uint16_t>(), words.size() * sizeof(std::uint16_t));
    return words;
}

// Builds cache contents from a stored voice without running the model or touching the engine's
// changing state, which is why it takes no lock. The result takes effect once it goes through
// restoreSnapshot.
PocketTtsSmallEngine::Fp16Snapshot PocketTtsSmallEngine::voiceSnapshot(const PocketTtsSmallVoice& voice) const {
    const auto layers = constants_->arch.numLayers;
    if (static_cast<std::int64_t>(voice.kLayers.size()) != layers ||
        static_cast<std::int64_t>(voice.vLayers.size()) != layers) {
        throw PocketTTSError::processingFailed("voice " + voice.name + " has " + std::to_string(voice.kLayers.size()) +
                                               " layers, model has " + std::to_string(layers));
    }
    if (voice.promptLength > constants_->state.kvCacheLen) {
        throw PocketTTSError::processingFailed("voice " + voice.name + " prompt length " +
                                               std::to_string(voice.promptLength) + " exceeds the KV cache");
    }
    const auto size = static_cast<std::size_t>(kvBufferSize_);
    const auto convert = [&](const std::vector<std::vector<float>>& source, Words& target) {
        for (const auto& layer : source) {
            // A layer shorter than the full cache leaves zeros after its values and a longer one
            // is cut, so each buffer has the exact size that writeStateBuffer insists on.
            std::vector<std::uint16_t> words(size, 0);
            platform::ml::convertFloatToFloat16(layer.data(), words.data(), std::min(size, layer.size()));
            target.push_back(std::move(words));
        }
    };
    Fp16Snapshot snapshot;
    convert(voice.kLayers, snapshot.kBuffers);
    convert(voice.vLayers, snapshot.vBuffers);
    // Points at the first free slot: a prompt of 125 fills slots 0 to 124, and conditioning goes
    // on at 125.
    snapshot.position = static_cast<float>(voice.promptLength);
    return snapshot;
}

// Clears both buffers of each layer and then the position, which belong together: a position left
// behind would make the next conditioning start after slots that hold nothing but zeros. The
// decoder's history stays; resetMimi clears that.
void PocketTtsSmallEngine::resetKVCache() {
    const std::scoped_lock lock(mutex_);
    const std::vector<std::uint16_t> zeros(static_cast<std::size_t>(kvBufferSize_), 0);
    for (std::int64_t i = 0; i < constants_->arch.numLayers; ++i) {
        writeStateBuffer(smallEngineCacheName("k", i), zeros);
        writeStateBuffer(smallEngineCacheName("v", i), zeros);
    }
    position_ = 0;
}

PocketTtsSmallEngine::Fp16Snapshot PocketTtsSmallEngine::snapshot() {
    const std::scoped_lock lock(mutex_);
    Fp16Snapshot result;
    for (std::int64_t i = 0; i < constants_->arch.numLayers; ++i) {
        result.kBuffers.push_back(readStateBuffer(smallEngineCacheName("k", i)));
        result.vBuffers.push_back(readStateBuffer(smallEngineCacheName("v", i)));
    }
    result.position = position_;
    return result;
}

void PocketTtsSmallEngine::restoreSnapshot(const Words& kBuffers, const Words& vBuffers, float position) {
    const std::scoped_lock lock(mutex_);
    const auto layers = static_cast<std::size_t>(constants_->arch.numLayers);
    // Tested before the first write, so a snapshot with too few layers leaves the cache as it was.
    // Extra buffers are ignored.
    if (kBuffers.size() < layers || vBuffers.size() < layers) {
        throw PocketTTSError::processingFailed("PocketTTS small: the snapshot holds " + std::to_string(kBuffers.size()) +
                                               " key and " + std::to_string(vBuffers.size()) + " value buffers for " +
                                               std::to_string(layers) + " layers");
    }
    for (std::size_t i = 0; i < layers; ++i) {
        writeStateBuffer(smallEngineCacheName("k", static_cast<std::int64_t>(i)), kBuffers[i]);
        writeStateBuffer(smallEngineCacheName("v", static_cast<std::int64_t>(i)), vBuffers[i]);
    }
    // Convolution state and mimiFrame_ are not part of this restore, so going back to the voice
    // between the chunks of one text lets the decoder run on without a break.
    position_ = position;
}

void PocketTtsSmallEngine::zeroConvState() {
    // Clears the live set alone; the other set is the output target of the next step and is
    // overwritten before it is read.
    for (auto& tensor : conv_) {
        auto& live = *tensor.arrays[static_cast<std::size_t>(convLive_)];
        std::fill_n(live.data<float>(), live.count(), 0.0F);
    }
}

void PocketTtsSmallEngine::resetMimi() {
    const std::scoped_lock lock(mutex_);
    // The fused model also keeps decoder history in named state buffers, so zeroing the
    // convolution arrays alone would let the previous utterance carry over.
    if (models_.mimiPrecision == PocketTtsSmallMimiPrecision::fp16Fused) {
        for (const auto& [name, shape] : constants_->state.mimiState) {
            const std::vector<std::uint16_t> zeros(static_cast<std::size_t>(smallEngineProduct(shape).value_or(0)), 0);
            writeStateBuffer(name, zeros);
        }
    }
    zeroConvState();
    mimiFrame_ = 0;
}

PreparedPrediction& PocketTtsSmallEngine::prefillRun() {
    // Built on the first call and then reused with new values in the same three inputs. The index
    // of "new_position" may come back as npos, which condition handles.
    if (!prefill_) {
        prefill_.emplace(*models_.prefill,
                         platform::ml::DictionaryFeatureProvider({{"conditioning", conditioning_},
                                                                  {"valid_len", validLen_},
                                                                  {"position", prefillPosition_}}),
                         *state_);
        newPosition_ = prefill_->outputIndex("new_position");
    }
    return *prefill_;
}

void PocketTtsSmallEngine::condition(std::span<const float> rows, std::int64_t count) {
    const std::scoped_lock lock(mutex_);
    if (count < 1) return;
    const auto p = currentPosition();
    const auto capacity = constants_->state.kvCacheLen;
    // Written as a subtraction so that a huge count can't overflow the sum. With 512 slots and
    // position 125, up to 387 rows are accepted; a larger request is refused before its first
    // window runs.
    if (count > capacity - p) {
        throw PocketTTSError::processingFailed("PocketTTS small: conditioning (" + std::to_string(p) + " + " +
                                               std::to_string(count) + ") exceeds the " + std::to_string(capacity) +
                                               "-slot KV cache");
    }
    const auto width = constants_->arch.dModel;
    const auto window = constants_->state.condPrefillTMax;
    // Never read past the rows given.
    if (static_cast<std::int64_t>(rows.size() / static_cast<std::size_t>(width)) < count) {
        throw PocketTTSError::processingFailed("PocketTTS small: conditioning holds fewer than " +
                                               std::to_string(count) + " rows of " + std::to_string(width));
    }
    auto& run = prefillRun();
    // Rows go in windows of at most cond_prefill_t_max: 130 rows with a window of 64 take runs of
    // 64, 64 and 2. A short window is padded with zeros, and valid_len carries the number of real
    // rows.
    for (std::int64_t offset = 0; offset < count;) {
        const auto n = std::min(count - offset, window);
        smallEngineFill(*conditioning_, rows.subspan(static_cast<std::size_t>(offset * width),
                                                     static_cast<std::size_t>(n * width)));
        validLen_->data<float>()[0] = static_cast<float>(n);
        prefillPosition_->data<float>()[0] = position_;
        run.run();
        const auto& newPosition = newPosition_ == PreparedPrediction::npos ? nullptr : run.output(newPosition_);
        // A position reported by the model wins; otherwise the rows just fed are added, so 125
        // plus windows of 64, 64 and 2 ends at 255.
        if (newPosition && newPosition->count() > 0) {
            position_ = static_cast<float>(newPosition->value(0));
        } else {
            position_ += static_cast<float>(n);
        }
        offset += n;
    }
}

platform::ml::FeatureDictionary PocketTtsSmallEngine::convInputs(int set) const {
    platform::ml::FeatureDictionary inputs;
    for (std::size_t i = 0; i < convNames_.size(); ++i) inputs.emplace(convNames_[i], conv_[i].arrays[static_cast<std::size_t>(set)]);
    return inputs;
}

platform::ml::PredictionOptions PocketTtsSmallEngine::convBackings(const platform::ml::Model& model, int set) const {
    const auto& outputs = model.modelDescription().outputDescriptionsByName;
    platform::ml::PredictionOptions options;
    // Outputs go to the set that is not being read. Without backings there, swapping convLive_
    // after a step would not bring the new state into view.
    const auto target = static_cast<std::size_t>(1 - set);
    for (std::size_t i = 0; i < convNames_.size(); ++i) {
        const auto name = convNames_[i] + "_out";
        const auto it = outputs.find(name);
        if (it == outputs.end()) throw EngineError::missingOutput(name);
        auto backing = conv_[i].arrays[target];
        // Same count in another shape: a view of the same storage in the output's shape.
        const auto& shape = it->second.shape;
        if (shape != backing->shape() && smallEngineProduct(shape) == backing->count()) {
            backing = std::make_shared<MultiArray>(backing->dataPointer(), shape, DataType::float32,
                                                   platform::ml::denseStrides(shape));
        }
        options.outputBackings.emplace(name, std::move(backing));
    }
    return options;
}

std::size_t PocketTtsSmallEngine::requiredOutput(const PreparedPrediction& run, const std::string& name) const {
    const auto index = run.outputIndex(name);
    if (index == PreparedPrediction::npos) throw EngineError::missingOutput(name);
    return index;
}

// Two prepared runs, one per direction: run 0 reads set 0 and writes set 1, run 1 does the
// reverse. Steps can then alternate without copying the convolution state or binding arrays again.
PocketTtsSmallEngine::FrameRun& PocketTtsSmallEngine::fusedRun(int set) {
    auto& frame = fused_[static_cast<std::size_t>(set)];
    if (!frame.run) {
        auto inputs = convInputs(set);
        inputs.emplace("sequence", sequence_);
        inputs.emplace("latent_init", latentInit_);
        inputs.emplace("position", stepPosition_);
        inputs.emplace("phase", phase_);
        const auto& model = *models_.generateDecode;
        PreparedPrediction run(model, platform::ml::DictionaryFeatureProvider(std::move(inputs)), *state_,
                               convBackings(model, set));
        // The run is stored last, so a missing output throws with frame.run still empty, and the
        // next call tries to build it again.
        frame.latent = requiredOutput(run, "latent_final");
        frame.eos = requiredOutput(run, "is_eos");
        frame.audio = requiredOutput(run, "audio");
        frame.run.emplace(std::move(run));
    }
    return frame;
}

PocketTtsSmallEngine::FrameRun& PocketTtsSmallEngine::generateRun() {
    // One run is enough here, since this model is given no convolution tensors; its history sits
    // in state_.
    if (!generate_.run) {
        PreparedPrediction run(*models_.generate,
                               platform::ml::DictionaryFeatureProvider({{"sequence", sequence_},
                                                                        {"latent_init", latentInit_},
                                                                        {"position", stepPosition_}}),
                               *state_);
        generate_.latent = requiredOutput(run, "latent_final");
        generate_.eos = requiredOutput(run, "is_eos");
        generate_.run.emplace(std::move(run));
    }
    return generate_;
}

PocketTtsSmallEngine::FrameRun& PocketTtsSmallEngine::decodeRun(int set) {
    auto& frame = decode_[static_cast<std::size_t>(set)];
    if (!frame.run) {
        auto inputs = convInputs(set);
        inputs.emplace("latent", latent_);
        inputs.emplace("phase", phase_);
        const auto& model = *models_.mimiDecoder;
        // No state_ is passed: this decoder's history goes in and out through the convolution
        // arrays.
        PreparedPrediction run(model, platform::ml::DictionaryFeatureProvider(std::move(inputs)), convBackings(model, set));
        frame.audio = requiredOutput(run, "audio");
        frame.run.emplace(std::move(run));
    }
    return frame;
}

// Produces one frame. Cache position and phase come from the engine's own counters, so the caller
// supplies just the sequence input and the starting latent. The returned vectors are copies that
// later steps don't change.
PocketTtsSmallEngine::StepResult PocketTtsSmallEngine::step(std::span<const float> sequence,
                                                            std::span<const float> initialLatent) {
    const std::scoped_lock lock(mutex_);
    const auto p = currentPosition();
    const auto& arch = constants_->arch;
    const auto& info = constants_->state;
    // A step uses one more slot, so the last usable position is one below the cache length: with
    // 512 slots, 511 runs and 512 throws.
    if (info.kvCacheLen < p + 1) {
        throw PocketTTSError::processingFailed("PocketTTS small: KV cache exhausted at position " + std::to_string(p));
    }
    smallEngineFill(*sequence_, sequence);
    smallEngineFill(*latentInit_, initialLatent);
    stepPosition_->data<float>()[0] = position_;
    const auto phase = info.mimiPhase(mimiFrame_);
    if (phase < 0 || phase >= info.mimiPhases) throw EngineError::phaseOutOfRange(phase, info.mimiPhases);
    // One-hot input: the array is cleared first, or the mark of the previous frame would remain.
    // With 16 frames of capacity, frame 33 sets entry 17 of 32.
    std::fill_n(phase_->data<float>(), phase_->count(), 0.0F);
    phase_->data<float>()[phase] = 1.0F;

    StepResult result;
    const MultiArray* eos = nullptr;
    const MultiArray* audio = nullptr;
    // The fused model yields latent, end score and audio in one run. The separate pair needs two,
    // and the latent must be read from the first and put into latent_ before the second starts.
    if (models_.generateDecode) {
        auto& frame = fusedRun(convLive_);
        frame.run->run();
        eos = frame.run->output(frame.eos).get();
        result.latent = smallEngineReadFloats(*frame.run->output(frame.latent), arch.ldim, "latent_final");
        audio = frame.run->output(frame.audio).get();
    } else if (models_.generate && models_.mimiDecoder) {
        auto& generate = generateRun();
        generate.run->run();
        eos = generate.run->output(generate.eos).get();
        result.latent = smallEngineReadFloats(*generate.run->output(generate.latent), arch.ldim, "latent_final");
        smallEngineFill(*latent_, result.latent);
        auto& decode = decodeRun(convLive_);
        decode.run->run();
        audio = decode.run->output(decode.audio).get();
    } else {
        throw EngineError::perFrameModelMissing(PocketTtsSmallMimiPrecision::fp32);
    }
    // The decoder wrote the other set: it now holds the convolution state.
    convLive_ = 1 - convLive_;
    // The counters advance before the outputs are checked: the models have already changed the
    // cache and the decoder state, so an error below must not leave position_ and mimiFrame_ a
    // frame behind.
    position_ += 1.0F;
    ++mimiFrame_;
    if (eos->count() < 1) throw EngineError::outputShapeMismatch("is_eos", 1, eos->count());
    // This is the raw score; comparing it with a threshold is left to the caller.
    result.eosScore = static_cast<float>(eos->value(0));
    result.audio = smallEngineReadFloats(*audio, arch.frameSize, "audio");
    return result;
}

}  // namespace ombrisonic

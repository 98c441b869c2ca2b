/*
 * Binds a model's inputs, outputs and states to memory once, then runs the model over that memory
 * repeatedly. The constructor checks the features, decides for each output whether the runtime
 * writes into a prepared array or makes its own buffer, and builds the tensors. A run refreshes
 * packed inputs, picks the state tensors by the live index, calls the runtime, checks the buffers
 * it made, and only then fills copied backings and flips the states. Entries of the input and
 * output lists share their index with the model's ports, which is how feature names are found
 * again afterwards.
 */
#include "Binding.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "ArrayPacking.h"
#include "OrtTypes.h"

namespace platform::ml::detail {

using Code = ModelError::Code;

// The tensor refers to data without copying or owning it, so that memory must stay in place as
// long as the tensor is used. The shape comes from the array but the byte count is the dense one,
// so data must be contiguous storage or a packed copy.
Ort::Value Binding::tensorOver(void* data, const MultiArray& array) const {
    const std::size_t bytes = static_cast<std::size_t>(array.count()) * elementSize(array.dataType());
    return Ort::Value::CreateTensor(model_->memoryInfo, data, bytes, array.shape().data(), array.shape().size(),
                                    ortElementType(array.dataType()));
}

Binding::Binding(const Model::Impl& model, const FeatureProvider& input, const PredictionOptions& options,
                 ModelState* state, Unbacked unbacked)
    : model_(&model) {
    const Model::Impl& m = model;
    const ModelDescription& d = m.description;
    if (d.isStateful() && state == nullptr) m.fail(Code::missingState, "the model is stateful and needs a ModelState");
    for (const auto& name : input.featureNames()) {
        if (!d.inputDescriptionsByName.count(name)) m.fail(Code::unknownInput, fmt::format("no input named '{}'", name));
    }
    for (const auto& [name, backing] : options.outputBackings) {
        auto it = d.outputDescriptionsByName.find(name);
        if (it == d.outputDescriptionsByName.end()) {
            m.fail(Code::unknownOutput, fmt::format("no output named '{}' for an output backing", name));
        }
        if (!backing) m.fail(Code::invalidArray, fmt::format("output backing '{}' is null", name));
        m.checkFits(it->second, *backing, "output backing", name);
    }

    inputs_.resize(m.inputs.size());
    for (std::size_t i = 0; i < m.inputs.size(); ++i) {
        const Port& port = m.inputs[i];
        Input& in = inputs_[i];
        if (port.isState) {
            const auto& declared = d.stateDescriptionsByName.at(port.feature);
            // Points at the state's buffer pair rather than at one array, so a later flip of live
            // is seen here without rebinding.
            in.state = &state->buffersFor(declared, m.name);
            m.checkFits(declared, *in.state->arrays[0], "state", port.feature);
            continue;
        }
        in.array = input.multiArrayValue(port.feature);
        if (!in.array) m.fail(Code::missingInput, fmt::format("missing required input '{}'", port.feature));
        m.checkFits(d.inputDescriptionsByName.at(port.feature), *in.array, "input", port.feature);
    }

    outputs_.resize(m.outputs.size());
    try {
        // Memory the runtime reads or writes; an in-place output must not share any of it.
        std::vector<const MultiArray*> occupied;
        for (Input& in : inputs_) {
            if (in.state) {
                // Both arrays of the pair get a tensor now, since they trade roles after each
                // successful run; both count as occupied for the same reason.
                for (int k = 0; k < 2; ++k) {
                    in.values[k] = tensorOver(in.state->arrays[k]->dataPointer(), *in.state->arrays[k]);
                    occupied.push_back(in.state->arrays[k].get());
                }
                continue;
            }
            const MultiArray& array = *in.array;
            const std::size_t bytes = static_cast<std::size_t>(array.count()) * elementSize(array.dataType());
            void* data = array.dataPointer();
            if (bytes == 0) {
                in.packed.resize(8);  // the runtime wants a pointer, even to nothing
                data = in.packed.data();
            } else if (!array.isContiguous()) {
                // Sized once: the tensor keeps this buffer's address, so it must not be resized
                // later. A float32 array of shape [2,3] with strides [4,1] spans 32 bytes but
                // packs into 24.
                in.packed.resize(bytes);
                data = in.packed.data();
            }
            in.values[0] = tensorOver(data, array);
            occupied.push_back(in.array.get());
        }

        for (std::size_t i = 0; i < m.outputs.size(); ++i) {
            const Port& port = m.outputs[i];
            Output& out = outputs_[i];
            if (port.isState) {
                out.kind = Output::Kind::state;
                out.state = &state->buffersFor(d.stateDescriptionsByName.at(port.feature), m.name);
                for (int k = 0; k < 2; ++k) {
                    out.values[k] = tensorOver(out.state->arrays[k]->dataPointer(), *out.state->arrays[k]);
                }
                continue;
            }
            const auto& declared = d.outputDescriptionsByName.at(port.feature);
            auto backing = options.outputBackings.find(port.feature);
            if (backing == options.outputBackings.end()) {
                // An array allocated here needs no overlap check, being new memory. When its count
                // is 0 it gets no tensor, and run() puts an array over the runtime's buffer in its
                // place.
                if (unbacked == Unbacked::owned && isStaticShape(declared.shape)) {
                    out.array = std::make_shared<MultiArray>(declared.shape, declared.dataType);
                    if (out.array->count() > 0) {
                        out.kind = Output::Kind::inPlace;
                        out.values[0] = tensorOver(out.array->dataPointer(), *out.array);
                    }
                }
                continue;
            }
            const MultiArray& array = *backing->second;
            const bool overlaps = std::any_of(occupied.begin(), occupied.end(), [&](const MultiArray* other) {
                return storageOverlaps(*other, array);
            });
            out.array = backing->second;
            // A backing of an output with symbolic dimensions is written in place too: the
            // runtime fails the run when the shape it computes is not the backing's.
            if (overlaps || !array.isContiguous() || array.count() == 0) {
                out.backing = backing->second;  // the runtime writes its own buffer; copied in after the run
                continue;
            }
            out.kind = Output::Kind::inPlace;
            out.values[0] = tensorOver(array.dataPointer(), array);
            // Listed so that a later output given the same or overlapping memory is copied in
            // after the run instead.
            occupied.push_back(&array);
        }
    } catch (const Ort::Exception& e) {
        m.fail(Code::runtimeFailure, fmt::format("prediction failed: {}", e.what()));
    }
    inputValues_.resize(inputs_.size());
    outputValues_.resize(outputs_.size());
}

std::size_t Binding::outputIndex(std::string_view feature) const noexcept {
    for (std::size_t i = 0; i < model_->outputs.size(); ++i) {
        // State outputs are skipped but still take up an index: with a state port first, the first
        // ordinary output has index 1.
        if (!model_->outputs[i].isState && model_->outputs[i].feature == feature) return i;
    }
    return npos;
}

void Binding::run() {
    const Model::Impl& m = *model_;
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        Input& in = inputs_[i];
        if (in.state) {
            // With live 0 this run reads array 0 and the state output below takes array 1; after
            // success the roles are reversed.
            inputValues_[i] = in.values[in.state->live];
            continue;
        }
        // Repeated on each run because the caller may have rewritten the array. An empty array
        // also has a packed buffer, as a mere placeholder, and is left out.
        if (!in.packed.empty() && in.array->count() > 0) packDense(*in.array, in.packed.data());
        inputValues_[i] = in.values[0];
    }
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const Output& out = outputs_[i];
        switch (out.kind) {
            case Output::Kind::state: outputValues_[i] = out.values[1 - out.state->live]; break;
            case Output::Kind::inPlace: outputValues_[i] = out.values[0]; break;
            // A null slot asks the runtime to allocate the output. It has to be cleared again each
            // time, since the slot still holds the previous run's pointer, which by then belongs
            // to that run's result.
            case Output::Kind::runtime: outputValues_[i] = nullptr; break;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    // The C call reports failure through status instead of throwing, so the counters below include
    // failed runs.
    OrtStatus* status =
        Ort::GetApi().Run(m.session, nullptr, m.inputNames.data(), inputValues_.data(), inputValues_.size(),
                          m.outputNames.data(), outputValues_.size(), outputValues_.data());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    m.runCalls.fetch_add(1, std::memory_order_relaxed);
    m.runNanoseconds.fetch_add(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()),
        std::memory_order_relaxed);

    try {
        Ort::ThrowOnError(status);
        // Own every buffer the runtime made before anything can throw.
        std::vector<std::shared_ptr<Ort::Value>> made(outputs_.size());
        for (std::size_t i = 0; i < outputs_.size(); ++i) {
            if (outputs_[i].kind == Output::Kind::runtime) made[i] = std::make_shared<Ort::Value>(outputValues_[i]);
        }
        // Check every result before changing any state or backing.
        std::vector<std::vector<std::int64_t>> shapes(outputs_.size());
        std::vector<DataType> types(outputs_.size(), DataType::float32);
        for (std::size_t i = 0; i < outputs_.size(); ++i) {
            if (!made[i]) continue;
            const Port& port = m.outputs[i];
            auto info = made[i]->GetTensorTypeAndShapeInfo();
            auto type = dataTypeFromOrt(info.GetElementType());
            if (!type) m.fail(Code::runtimeFailure, fmt::format("output '{}' has an unsupported element type", port.ortName));
            types[i] = *type;
            shapes[i] = info.GetShape();
            const MultiArray* target = outputs_[i].backing.get();
            if (target && (target->shape() != shapes[i] || target->dataType() != *type)) {
                m.fail(Code::wrongShape,
                       fmt::format("output '{}' came out as {} {} but {} {} was expected", port.feature,
                                   dataTypeName(*type), shapeText(shapes[i]), dataTypeName(target->dataType()),
                                   shapeText(target->shape())));
            }
        }
        for (std::size_t i = 0; i < outputs_.size(); ++i) {
            if (!made[i]) continue;
            Output& out = outputs_[i];
            if (out.backing) {
                unpackDense(made[i]->GetTensorRawData(), *out.backing);
                continue;
            }
            // Hand the runtime's buffer over without a copy; the array keeps the value alive.
            auto holder = made[i];
            // The deallocator does nothing when called; its captured holder keeps the buffer alive
            // as long as the array. Each run makes a new array, so one a caller kept from an
            // earlier run retains its contents.
            out.array = std::make_shared<MultiArray>(holder->GetTensorMutableRawData(), shapes[i], types[i],
                                                     denseStrides(shapes[i]), [holder](void*) {});
        }
    } catch (const Ort::Exception& e) {
        m.fail(Code::runtimeFailure, fmt::format("prediction failed: {}", e.what()));
    }
    // Reached only when nothing above threw, so a failed run leaves live, and with it the state's
    // value, as it was.
    for (Input& in : inputs_) {
        if (in.state) in.state->live = 1 - in.state->live;
    }
}

FeatureDictionary Binding::results() const {
    FeatureDictionary results;
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        // An output has no array before the first run when the runtime is to supply its buffer.
        // In-place results are the bound arrays themselves, so a later run overwrites what was
        // handed out earlier.
        if (outputs_[i].kind == Output::Kind::state || !outputs_[i].array) continue;
        results.emplace(model_->outputs[i].feature, outputs_[i].array);
    }
    return results;
}

}  // namespace platform::ml::detail

#include "platform/ml/Model.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <onnxruntime_cxx_api.h>
#include <onnxruntime_session_options_config_keys.h>

#include <algorithm>
#include <stdexcept>

#include "ArrayPacking.h"
#include "EnvironmentAccess.h"
#include "ModelPaths.h"
#include "OrtTypes.h"
#include "ShapeMetadata.h"

namespace platform::ml {

namespace {

constexpr std::string_view stateInPrefix = "state_in.";
constexpr std::string_view stateOutPrefix = "state_out.";

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string shapeText(const std::vector<std::int64_t>& shape) {
    std::vector<std::string> parts;
    for (auto d : shape) parts.push_back(d < 0 ? "?" : std::to_string(d));
    return fmt::format("[{}]", fmt::join(parts, ", "));
}

bool isStatic(const std::vector<std::int64_t>& shape) {
    return std::all_of(shape.begin(), shape.end(), [](std::int64_t d) { return d >= 0; });
}

bool fitsDeclared(const std::vector<std::int64_t>& declared, const std::vector<std::int64_t>& shape) {
    if (declared.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (declared[i] >= 0 && declared[i] != shape[i]) return false;
    }
    return true;
}

}  // namespace

struct Model::Impl {
    // One runtime input or output, in the session's order.
    struct Port {
        std::string ortName;
        std::string feature;  // input/output name, or the state name S
        bool isState = false;
    };

    std::filesystem::path path;
    std::string name;
    ModelConfiguration configuration;
    ModelDescription description;
    // Run is thread-safe in the runtime; the C++ wrapper only lacks the const.
    mutable Ort::Session session{nullptr};
    Ort::MemoryInfo memoryInfo{nullptr};
    std::vector<Port> inputs;
    std::vector<Port> outputs;
    std::vector<const char*> inputNames;
    std::vector<const char*> outputNames;

    [[noreturn]] void fail(ModelError::Code code, const std::string& message) const {
        throw ModelError(code, fmt::format("Model '{}': {}", name, message));
    }

    FeatureDescription readFeature(const Ort::TypeInfo& info, const std::string& ortName, const char* kind) const {
        if (info.GetONNXType() != ONNX_TYPE_TENSOR) {
            fail(ModelError::Code::loadFailed, fmt::format("{} '{}' is not a tensor", kind, ortName));
        }
        auto tensor = info.GetTensorTypeAndShapeInfo();
        auto type = detail::dataTypeFromOrt(tensor.GetElementType());
        if (!type) {
            fail(ModelError::Code::loadFailed, fmt::format("{} '{}' has unsupported element type {}", kind, ortName,
                                                           static_cast<int>(tensor.GetElementType())));
        }
        FeatureDescription feature{ortName, *type, tensor.GetShape(), {}};
        for (auto& d : feature.shape) d = d < 0 ? -1 : d;
        return feature;
    }

    void describe() {
        Ort::AllocatorWithDefaultOptions allocator;
        std::map<std::string, FeatureDescription> stateIns;
        std::map<std::string, FeatureDescription> stateOuts;

        for (std::size_t i = 0; i < session.GetInputCount(); ++i) {
            std::string ortName = session.GetInputNameAllocated(i, allocator).get();
            auto feature = readFeature(session.GetInputTypeInfo(i), ortName, "input");
            if (startsWith(ortName, stateInPrefix)) {
                feature.name = ortName.substr(stateInPrefix.size());
                inputs.push_back({ortName, feature.name, true});
                stateIns.emplace(feature.name, feature);
            } else {
                inputs.push_back({ortName, ortName, false});
                description.inputNames.push_back(ortName);
                description.inputDescriptionsByName.emplace(ortName, feature);
            }
        }
        for (std::size_t i = 0; i < session.GetOutputCount(); ++i) {
            std::string ortName = session.GetOutputNameAllocated(i, allocator).get();
            auto feature = readFeature(session.GetOutputTypeInfo(i), ortName, "output");
            if (startsWith(ortName, stateOutPrefix)) {
                feature.name = ortName.substr(stateOutPrefix.size());
                outputs.push_back({ortName, feature.name, true});
                stateOuts.emplace(feature.name, feature);
            } else {
                outputs.push_back({ortName, ortName, false});
                description.outputNames.push_back(ortName);
                description.outputDescriptionsByName.emplace(ortName, feature);
            }
        }
        for (const auto& [state, in] : stateIns) {
            auto out = stateOuts.find(state);
            if (out == stateOuts.end()) {
                fail(ModelError::Code::loadFailed, fmt::format("state '{}' has no output 'state_out.{}'", state, state));
            }
            if (out->second.dataType != in.dataType || out->second.shape != in.shape) {
                fail(ModelError::Code::loadFailed,
                     fmt::format("state '{}' is {} {} in but {} {} out", state, dataTypeName(in.dataType),
                                 shapeText(in.shape), dataTypeName(out->second.dataType), shapeText(out->second.shape)));
            }
            description.stateDescriptionsByName.emplace(state, in);
        }
        for (const auto& entry : stateOuts) {
            if (!stateIns.count(entry.first)) {
                fail(ModelError::Code::loadFailed,
                     fmt::format("output 'state_out.{}' has no input 'state_in.{}'", entry.first, entry.first));
            }
        }

        auto metadata = session.GetModelMetadata();
        for (const auto& key : metadata.GetCustomMetadataMapKeysAllocated(allocator)) {
            auto value = metadata.LookupCustomMetadataMapAllocated(key.get(), allocator);
            description.creatorDefinedMetadata.emplace(key.get(), value ? value.get() : "");
        }
        for (auto& [inputName, feature] : description.inputDescriptionsByName) {
            auto it = description.creatorDefinedMetadata.find(detail::shapeMetadataKey(inputName));
            if (it == description.creatorDefinedMetadata.end()) continue;
            try {
                feature.shapeConstraint = detail::parseShapeConstraint(it->second);
            } catch (const std::invalid_argument& e) {
                fail(ModelError::Code::loadFailed, fmt::format("bad metadata '{}': {}", it->first, e.what()));
            }
            const auto& c = feature.shapeConstraint;
            const std::size_t rank = c.type == ShapeConstraint::Type::range ? c.sizeRanges.size()
                                                                            : c.enumeratedShapes.front().size();
            if (rank != feature.shape.size()) {
                fail(ModelError::Code::loadFailed,
                     fmt::format("metadata '{}' has rank {} but the input has rank {}", it->first, rank,
                                 feature.shape.size()));
            }
        }

        for (const auto& port : inputs) inputNames.push_back(port.ortName.c_str());
        for (const auto& port : outputs) outputNames.push_back(port.ortName.c_str());
    }

    void checkFits(const FeatureDescription& declared, const MultiArray& array, const char* kind,
                   const std::string& featureName) const {
        if (array.dataType() != declared.dataType) {
            fail(ModelError::Code::wrongElementType,
                 fmt::format("{} '{}' must be {}, got {}", kind, featureName, dataTypeName(declared.dataType),
                             dataTypeName(array.dataType())));
        }
        if (!fitsDeclared(declared.shape, array.shape()) || !declared.shapeConstraint.allows(array.shape())) {
            fail(ModelError::Code::wrongShape,
                 fmt::format("{} '{}' has shape {}, expected {}{}", kind, featureName, shapeText(array.shape()),
                             shapeText(declared.shape),
                             declared.shapeConstraint.type == ShapeConstraint::Type::unspecified
                                 ? ""
                                 : " within the shapes of its metadata"));
        }
    }
};

Model::Model(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Model::~Model() = default;

std::shared_ptr<Model> Model::load(const std::filesystem::path& path, const ModelConfiguration& configuration) {
    auto impl = std::make_unique<Impl>();
    impl->configuration = configuration;
    impl->path = detail::modelFile(path);
    impl->name = impl->path.extension() == ".onnx" ? impl->path.stem().string() : impl->path.filename().string();
    if (configuration.functionName) {
        impl->path = detail::functionFile(impl->path, *configuration.functionName);
        impl->name += "." + *configuration.functionName;
    }
    if (!detail::isUsableModelFile(impl->path)) {
        throw ModelError(ModelError::Code::fileNotFound,
                         configuration.functionName
                             ? fmt::format("Model function '{}' not found: {}", *configuration.functionName,
                                           impl->path.string())
                             : fmt::format("Model file not found: {}", impl->path.string()));
    }

    const int threads = configuration.intraOpThreadCount > 0 ? configuration.intraOpThreadCount
                                                             : Environment::shared().defaultIntraOpThreadCount();
    try {
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(threads);
        options.SetInterOpNumThreads(1);
        options.SetExecutionMode(ORT_SEQUENTIAL);
        // Idle workers must not spin: a desktop process holds many models and runs them in bursts.
        options.AddConfigEntry(kOrtSessionOptionsConfigAllowIntraOpSpinning, "0");
        impl->session = Ort::Session(EnvironmentAccess::ortEnv(Environment::shared()), impl->path.c_str(), options);
        impl->memoryInfo = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
        impl->describe();
    } catch (const Ort::Exception& e) {
        throw ModelError(ModelError::Code::loadFailed,
                         fmt::format("Model '{}' failed to load from {}: {}", impl->name, impl->path.string(), e.what()));
    }
    return std::shared_ptr<Model>(new Model(std::move(impl)));
}

const std::filesystem::path& Model::path() const noexcept { return impl_->path; }
const std::string& Model::name() const noexcept { return impl_->name; }
const ModelConfiguration& Model::configuration() const noexcept { return impl_->configuration; }
const ModelDescription& Model::modelDescription() const noexcept { return impl_->description; }

std::unique_ptr<ModelState> Model::makeState() const {
    return std::unique_ptr<ModelState>(new ModelState(impl_->name, impl_->description.stateDescriptionsByName));
}

DictionaryFeatureProvider Model::prediction(const FeatureProvider& input, const PredictionOptions& options) const {
    return run(input, nullptr, options);
}

DictionaryFeatureProvider Model::prediction(const FeatureProvider& input, ModelState& state,
                                            const PredictionOptions& options) const {
    return run(input, &state, options);
}

DictionaryFeatureProvider Model::run(const FeatureProvider& input, ModelState* state,
                                     const PredictionOptions& options) const {
    const Impl& m = *impl_;
    const ModelDescription& d = m.description;
    using Code = ModelError::Code;

    if (d.isStateful() && state == nullptr) {
        m.fail(Code::missingState, "the model is stateful and needs a ModelState");
    }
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

    // Inputs, in the session's order; strided ones are packed into dense buffers.
    std::vector<std::shared_ptr<MultiArray>> inArrays;
    std::map<std::string, std::shared_ptr<MultiArray>> stateArrays;
    for (const auto& port : m.inputs) {
        if (port.isState) {
            const auto& declared = d.stateDescriptionsByName.at(port.feature);
            auto array = state->arrayFor(declared, m.name);
            m.checkFits(declared, *array, "state", port.feature);
            stateArrays.emplace(port.feature, array);
            inArrays.push_back(std::move(array));
            continue;
        }
        auto array = input.multiArrayValue(port.feature);
        if (!array) m.fail(Code::missingInput, fmt::format("missing required input '{}'", port.feature));
        m.checkFits(d.inputDescriptionsByName.at(port.feature), *array, "input", port.feature);
        inArrays.push_back(std::move(array));
    }

    std::vector<std::vector<std::byte>> packed;
    packed.reserve(inArrays.size());
    std::vector<Ort::Value> inValues;
    std::byte emptyStorage[8] = {};
    try {
        for (const auto& array : inArrays) {
            const std::size_t bytes = static_cast<std::size_t>(array->count()) * elementSize(array->dataType());
            void* data = array->dataPointer();
            if (bytes == 0) {
                data = emptyStorage;
            } else if (!array->isContiguous()) {
                packed.emplace_back(bytes);
                detail::packDense(*array, packed.back().data());
                data = packed.back().data();
            }
            inValues.push_back(Ort::Value::CreateTensor(m.memoryInfo, data, bytes, array->shape().data(),
                                                        array->shape().size(),
                                                        detail::ortElementType(array->dataType())));
        }

        // Backed outputs with a fixed shape and dense storage are written in place,
        // unless their memory is read by an input or written by another output.
        std::vector<const MultiArray*> occupied;
        for (const auto& array : inArrays) occupied.push_back(array.get());
        std::vector<Ort::Value> outValues;
        std::vector<std::shared_ptr<MultiArray>> backings(m.outputs.size());
        std::vector<bool> inPlace(m.outputs.size(), false);
        for (std::size_t i = 0; i < m.outputs.size(); ++i) {
            outValues.emplace_back(nullptr);
            const auto& port = m.outputs[i];
            if (port.isState) continue;
            auto it = options.outputBackings.find(port.feature);
            if (it == options.outputBackings.end()) continue;
            backings[i] = it->second;
            const MultiArray& backing = *backings[i];
            const bool overlaps = std::any_of(occupied.begin(), occupied.end(), [&](const MultiArray* other) {
                return detail::storageOverlaps(*other, backing);
            });
            if (overlaps || !backing.isContiguous() || backing.count() == 0 ||
                !isStatic(d.outputDescriptionsByName.at(port.feature).shape)) {
                continue;
            }
            outValues.back() = Ort::Value::CreateTensor(
                m.memoryInfo, backing.dataPointer(),
                static_cast<std::size_t>(backing.count()) * elementSize(backing.dataType()), backing.shape().data(),
                backing.shape().size(), detail::ortElementType(backing.dataType()));
            inPlace[i] = true;
            occupied.push_back(&backing);
        }

        m.session.Run(Ort::RunOptions{nullptr}, m.inputNames.data(), inValues.data(), inValues.size(),
                      m.outputNames.data(), outValues.data(), outValues.size());

        // Check every result before changing any state or backing.
        std::vector<std::vector<std::int64_t>> shapes(m.outputs.size());
        for (std::size_t i = 0; i < m.outputs.size(); ++i) {
            if (inPlace[i]) continue;
            const auto& port = m.outputs[i];
            auto info = outValues[i].GetTensorTypeAndShapeInfo();
            auto type = detail::dataTypeFromOrt(info.GetElementType());
            if (!type) m.fail(Code::runtimeFailure, fmt::format("output '{}' has an unsupported element type", port.ortName));
            shapes[i] = info.GetShape();
            const MultiArray* target = port.isState ? stateArrays.at(port.feature).get() : backings[i].get();
            if (target && (target->shape() != shapes[i] || target->dataType() != *type)) {
                m.fail(Code::wrongShape,
                       fmt::format("{} '{}' came out as {} {} but {} {} was expected", port.isState ? "state" : "output",
                                   port.feature, dataTypeName(*type), shapeText(shapes[i]),
                                   dataTypeName(target->dataType()), shapeText(target->shape())));
            }
        }

        FeatureDictionary results;
        for (std::size_t i = 0; i < m.outputs.size(); ++i) {
            const auto& port = m.outputs[i];
            if (port.isState) {
                detail::unpackDense(outValues[i].GetTensorRawData(), *stateArrays.at(port.feature));
                continue;
            }
            if (backings[i]) {
                if (!inPlace[i]) detail::unpackDense(outValues[i].GetTensorRawData(), *backings[i]);
                results.emplace(port.feature, backings[i]);
                continue;
            }
            // Hand the runtime's buffer over without a copy; the array keeps the value alive.
            auto holder = std::make_shared<Ort::Value>(std::move(outValues[i]));
            auto type = *detail::dataTypeFromOrt(holder->GetTensorTypeAndShapeInfo().GetElementType());
            void* raw = holder->GetTensorMutableRawData();
            results.emplace(port.feature, std::make_shared<MultiArray>(raw, shapes[i], type, denseStrides(shapes[i]),
                                                                       [holder](void*) {}));
        }
        return DictionaryFeatureProvider(std::move(results));
    } catch (const Ort::Exception& e) {
        m.fail(Code::runtimeFailure, fmt::format("prediction failed: {}", e.what()));
    }
}

}  // namespace platform::ml

/*
 * Loads a model into a runtime session, describes its ports and runs predictions on it. Loading
 * settles the path and name first, then open creates the session and describe reads ports and
 * metadata from it. Ports whose names carry a state prefix are paired by the rest of the name and
 * kept apart from ordinary features. Each prediction builds one Binding over the model's Impl,
 * runs it once and returns the outputs by name; state lives with the caller, not in the model.
 */
#include "platform/ml/Model.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <onnxruntime_cxx_api.h>
#include <onnxruntime_session_options_config_keys.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "Binding.h"
#include "EnvironmentAccess.h"
#include "ModelImpl.h"
#include "ModelPaths.h"
#include "OrtTypes.h"
#include "ShapeMetadata.h"

namespace platform::ml {

namespace {

constexpr std::string_view stateInPrefix = "state_in.";
constexpr std::string_view stateOutPrefix = "state_out.";

// The text must be longer than the prefix, so a port named just "state_in." counts as an ordinary
// input rather than a state with an empty name.
bool startsWith(const std::string& text, std::string_view prefix) {
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A negative declared dimension accepts any size, but the rank must match: declared [-1, 3] takes
// [8, 3] and refuses [8, 4] and [3].
bool fitsDeclared(const std::vector<std::int64_t>& declared, const std::vector<std::int64_t>& shape) {
    if (declared.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (declared[i] >= 0 && declared[i] != shape[i]) return false;
    }
    return true;
}

}  // namespace

namespace detail {

// Unknown dimensions print as a question mark, so [-1, 4] reads "[?, 4]"; a scalar's empty shape
// reads "[]".
std::string shapeText(const std::vector<std::int64_t>& shape) {
    std::vector<std::string> parts;
    for (auto d : shape) parts.push_back(d < 0 ? "?" : std::to_string(d));
    return fmt::format("[{}]", fmt::join(parts, ", "));
}

// An empty shape, that of a scalar, counts as static.
bool isStaticShape(const std::vector<std::int64_t>& shape) {
    return std::all_of(shape.begin(), shape.end(), [](std::int64_t d) { return d >= 0; });
}

}  // namespace detail

// Throws on every call, so callers need no return after it. The name must be set before anything
// that can fail here runs.
void Model::Impl::fail(ModelError::Code code, const std::string& message) const {
    throw ModelError(code, fmt::format("Model '{}': {}", name, message));
}

FeatureDescription Model::Impl::readFeature(const Ort::TypeInfo& info, const std::string& ortName,
                                            const char* kind) const {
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
        // One marker for every unknown size lets describe compare a state's input and output
        // shapes with plain equality.
        for (auto& d : feature.shape) d = d < 0 ? -1 : d;
        return feature;
    }

// Needs an open session and an Impl whose lists are still empty, because it only appends. Ports
// are stored in the session's own order, so an index means the same port in inputs, inputNames and
// the runtime.
void Model::Impl::describe() {
        Ort::AllocatorWithDefaultOptions allocator;
        std::map<std::string, FeatureDescription> stateIns;
        std::map<std::string, FeatureDescription> stateOuts;

        for (std::size_t i = 0; i < session.GetInputCount(); ++i) {
            std::string ortName = session.GetInputNameAllocated(i, allocator).get();
            auto feature = readFeature(session.GetInputTypeInfo(i), ortName, "input");
            if (startsWith(ortName, stateInPrefix)) {
                // The caller sees the state's bare name: "state_in.cache" becomes state "cache",
                // while ortName keeps the full name that the runtime expects.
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
            // The array written as output by one run is swapped in as the input of the next, so
            // both sides must have the same type and shape.
            if (out->second.dataType != in.dataType || out->second.shape != in.shape) {
                fail(ModelError::Code::loadFailed,
                     fmt::format("state '{}' is {} {} in but {} {} out", state, dataTypeName(in.dataType),
                                 detail::shapeText(in.shape), dataTypeName(out->second.dataType), detail::shapeText(out->second.shape)));
            }
            description.stateDescriptionsByName.emplace(state, in);
        }
        // The loop above finds inputs without an output; this one finds outputs without an input.
        // Together they make the pairing one to one.
        for (const auto& entry : stateOuts) {
            if (!stateIns.count(entry.first)) {
                fail(ModelError::Code::loadFailed,
                     fmt::format("output 'state_out.{}' has no input 'state_in.{}'", entry.first, entry.first));
            }
        }

        auto metadata = session.GetModelMetadata();
        for (const auto& key : metadata.GetCustomMetadataMapKeysAllocated(allocator)) {
            auto value = metadata.LookupCustomMetadataMapAllocated(key.get(), allocator);
            // A key without a value is stored as an empty string, so it can still be looked up.
            description.creatorDefinedMetadata.emplace(key.get(), value ? value.get() : "");
        }
        // Only ordinary inputs can carry a shape constraint; outputs and states are left with the
        // one readFeature gave them. An input without the metadata key keeps its declared shape as
        // the only limit.
        for (auto& [inputName, feature] : description.inputDescriptionsByName) {
            auto it = description.creatorDefinedMetadata.find(detail::shapeMetadataKey(inputName));
            if (it == description.creatorDefinedMetadata.end()) continue;
            try {
                feature.shapeConstraint = detail::parseShapeConstraint(it->second);
            } catch (const std::invalid_argument& e) {
                fail(ModelError::Code::loadFailed, fmt::format("bad metadata '{}': {}", it->first, e.what()));
            }
            const auto& c = feature.shapeConstraint;
            // Reading front() relies on the parser returning at least one shape whenever the
            // constraint is not a range.
            const std::size_t rank = c.type == ShapeConstraint::Type::range ? c.sizeRanges.size()
                                                                            : c.enumeratedShapes.front().size();
            if (rank != feature.shape.size()) {
                fail(ModelError::Code::loadFailed,
                     fmt::format("metadata '{}' has rank {} but the input has rank {}", it->first, rank,
                                 feature.shape.size()));
            }
        }

        // These pointers refer to text inside the port entries, so they are taken only after both
        // lists are complete. Adding a port later could move the strings and leave the pointers
        // dangling.
        for (const auto& port : inputs) inputNames.push_back(port.ortName.c_str());
        for (const auto& port : outputs) outputNames.push_back(port.ortName.c_str());
    }

// The element type is checked before the shape, so an array wrong in both reports
// wrongElementType.
void Model::Impl::checkFits(const FeatureDescription& declared, const MultiArray& array, const char* kind,
                            const std::string& featureName) const {
        if (array.dataType() != declared.dataType) {
            fail(ModelError::Code::wrongElementType,
                 fmt::format("{} '{}' must be {}, got {}", kind, featureName, dataTypeName(declared.dataType),
                             dataTypeName(array.dataType())));
        }
        // Both tests must pass. With a declared [1, -1], the first accepts any second dimension,
        // and the metadata constraint may then narrow it to certain sizes.
        if (!fitsDeclared(declared.shape, array.shape()) || !declared.shapeConstraint.allows(array.shape())) {
            fail(ModelError::Code::wrongShape,
                 fmt::format("{} '{}' has shape {}, expected {}{}", kind, featureName, detail::shapeText(array.shape()),
                             detail::shapeText(declared.shape),
                             declared.shapeConstraint.type == ShapeConstraint::Type::unspecified
                                 ? ""
                                 : " within the shapes of its metadata"));
        }
    }

Model::Model(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Model::~Model() = default;

std::shared_ptr<Model> Model::load(const std::filesystem::path& path, const ModelConfiguration& configuration) {
    Environment::shared();  // the runtime opens before any of its objects exists
    auto impl = std::make_unique<Impl>();
    impl->configuration = configuration;
    impl->path = detail::modelFile(path);
    // Only the ".onnx" extension is dropped, so "net.onnx" is named "net" while "net.v2" keeps its
    // full name.
    impl->name = impl->path.extension() == ".onnx" ? impl->path.stem().string() : impl->path.filename().string();
    if (configuration.functionName) {
        // The name comes from the base file before the path is replaced; function "encode" of
        // "net.onnx" is therefore named "net.encode".
        impl->path = detail::functionFile(impl->path, *configuration.functionName);
        impl->name += "." + *configuration.functionName;
    }
    // Checked before the session is created, so a missing file is reported as fileNotFound and not
    // as the runtime's loadFailed.
    if (!detail::isUsableModelFile(impl->path)) {
        throw ModelError(ModelError::Code::fileNotFound,
                         configuration.functionName
                             ? fmt::format("Model function '{}' not found: {}", *configuration.functionName,
                                           impl->path.string())
                             : fmt::format("Model file not found: {}", impl->path.string()));
    }

    impl->open();
    return std::shared_ptr<Model>(new Model(std::move(impl)));
}

// Copies the resolved path and name instead of calling load, which would apply the function name a
// second time. The new model has its own session and its own run counters.
std::shared_ptr<Model> Model::withOwnSession() const {
    auto impl = std::make_unique<Impl>();
    impl->path = impl_->path;
    impl->name = impl_->name;
    impl->configuration = impl_->configuration;
    impl->open();
    return std::shared_ptr<Model>(new Model(std::move(impl)));
}

void Model::Impl::open() {
    // A count of zero or less takes the environment's default as it stands now; changing that
    // default later does not affect a session already open.
    const int threads = configuration.intraOpThreadCount > 0 ? configuration.intraOpThreadCount
                                                             : Environment::shared().defaultIntraOpThreadCount();
    try {
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(threads);
        // Operators run one after another, so the thread count above is the parallelism within a
        // single operator.
        options.SetInterOpNumThreads(1);
        options.SetExecutionMode(ORT_SEQUENTIAL);
        // Idle workers must not spin: a desktop process holds many models and runs them in bursts.
        options.AddConfigEntry(kOrtSessionOptionsConfigAllowIntraOpSpinning, "0");
        session = Ort::Session(EnvironmentAccess::ortEnv(Environment::shared()), path.c_str(), options);
        memoryInfo = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
        // Runs inside the try block because querying the session can throw the runtime's exception
        // too. A ModelError from fail passes the handler unchanged and keeps its more exact
        // message.
        describe();
    } catch (const Ort::Exception& e) {
        throw ModelError(ModelError::Code::loadFailed,
                         fmt::format("Model '{}' failed to load from {}: {}", name, path.string(), e.what()));
    }
}

const std::filesystem::path& Model::path() const noexcept { return impl_->path; }
const std::string& Model::name() const noexcept { return impl_->name; }
const ModelConfiguration& Model::configuration() const noexcept { return impl_->configuration; }
const ModelDescription& Model::modelDescription() const noexcept { return impl_->description; }

// The state is built from the paired state descriptions; a model without state ports passes an
// empty map.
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
    // The binding lives only for this call, so the input, backings and state need to stay alive no
    // longer than that. Outputs without a backing use a buffer the runtime allocates for this run,
    // so a later prediction does not overwrite earlier results.
    detail::Binding binding(*impl_, input, options, state, detail::Binding::Unbacked::runtimeAllocated);
    binding.run();
    return DictionaryFeatureProvider(binding.results());
}

// The two counters are read separately, not as one snapshot: a run that finishes between the loads
// can show up in the time but not in the count.
ModelRunStatistics Model::runStatistics() const noexcept {
    return {impl_->runCalls.load(std::memory_order_relaxed),
            std::chrono::nanoseconds(impl_->runNanoseconds.load(std::memory_order_relaxed))};
}

void Model::resetRunStatistics() const noexcept {
    impl_->runCalls.store(0, std::memory_order_relaxed);
    impl_->runNanoseconds.store(0, std::memory_order_relaxed);
}

}  // namespace platform::ml

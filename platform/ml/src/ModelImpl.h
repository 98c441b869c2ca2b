#pragma once
// Internal: what a loaded model holds, shared by loading and prediction.

#include <onnxruntime_cxx_api.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ml/Model.h"

namespace platform::ml {

namespace detail {

// "[1, ?, 80]"; -1 prints as "?".
std::string shapeText(const std::vector<std::int64_t>& shape);
bool isStaticShape(const std::vector<std::int64_t>& shape);

// One runtime input or output, in the session's order.
struct Port {
    std::string ortName;
    std::string feature;  // input/output name, or the state name S
    bool isState = false;
};

}  // namespace detail

struct Model::Impl {
    std::filesystem::path path;
    std::string name;
    ModelConfiguration configuration;
    ModelDescription description;
    // Run is thread-safe in the runtime; the C++ wrapper only lacks the const.
    mutable Ort::Session session{nullptr};
    Ort::MemoryInfo memoryInfo{nullptr};
    std::vector<detail::Port> inputs;
    std::vector<detail::Port> outputs;
    std::vector<const char*> inputNames;
    std::vector<const char*> outputNames;
    // Time inside the runtime's run call, for callers that report their own overhead.
    mutable std::atomic<std::uint64_t> runCalls{0};
    mutable std::atomic<std::uint64_t> runNanoseconds{0};

    // Opens the session for path and configuration and reads the description.
    void open();
    [[noreturn]] void fail(ModelError::Code code, const std::string& message) const;
    FeatureDescription readFeature(const Ort::TypeInfo& info, const std::string& ortName, const char* kind) const;
    void describe();
    void checkFits(const FeatureDescription& declared, const MultiArray& array, const char* kind,
                   const std::string& featureName) const;
};

}  // namespace platform::ml

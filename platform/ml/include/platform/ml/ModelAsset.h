#pragma once
// A model file on disk, asked for its functions without loading it.

#include <filesystem>
#include <string>
#include <vector>

namespace platform::ml {

// Immutable; thread-safe.
class ModelAsset {
public:
    // path names "Name.onnx" (or "Name.mlmodelc"/"Name.mlpackage"). The asset
    // exists when "Name.onnx" or at least one "Name.F.onnx" exists.
    // Throws ModelError(fileNotFound) otherwise.
    static ModelAsset fromPath(const std::filesystem::path& path);

    // The F of every non-empty "Name.F.onnx" beside it, sorted; empty for a
    // single-function model.
    const std::vector<std::string>& functionNames() const noexcept { return functionNames_; }
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    ModelAsset(std::filesystem::path path, std::vector<std::string> functionNames)
        : path_(std::move(path)), functionNames_(std::move(functionNames)) {}

    std::filesystem::path path_;
    std::vector<std::string> functionNames_;
};

}  // namespace platform::ml

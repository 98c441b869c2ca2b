#pragma once
// Internal: from the name a caller gives to the file on disk.

#include <filesystem>
#include <optional>
#include <string>

namespace platform::ml::detail {

// "X/Name.mlmodelc" and "X/Name.mlpackage" -> "X/Name.onnx"; others unchanged.
std::filesystem::path modelFile(const std::filesystem::path& path);

// "X/Name.onnx" with function F -> "X/Name.F.onnx".
std::filesystem::path functionFile(const std::filesystem::path& modelPath, const std::string& functionName);

// A regular, non-empty file.
bool isUsableModelFile(const std::filesystem::path& path);

}  // namespace platform::ml::detail

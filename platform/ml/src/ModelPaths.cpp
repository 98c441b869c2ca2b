/*
 * Turns model and function names into .onnx paths by editing the path text alone, and checks on
 * disk whether such a file can be used.
 */
#include "ModelPaths.h"

#include <system_error>

namespace platform::ml::detail {

std::filesystem::path modelFile(const std::filesystem::path& path) {
    const auto extension = path.extension();
    if (extension == ".mlmodelc" || extension == ".mlpackage") {
        auto onnx = path;
        onnx.replace_extension(".onnx");
        return onnx;
    }
    return path;
}

std::filesystem::path functionFile(const std::filesystem::path& modelPath, const std::string& functionName) {
    const auto file = modelFile(modelPath);
    auto base = file.extension() == ".onnx" ? file.stem().string() : file.filename().string();
    return file.parent_path() / (base + "." + functionName + ".onnx");
}

bool isUsableModelFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const auto size = std::filesystem::file_size(path, ec);
    // file_size returns the largest uintmax_t on failure, so size > 0 alone would accept a file
    // that vanished after the check above.
    return !ec && size > 0;
}

}  // namespace platform::ml::detail

/*
 * Finds which functions a model has by scanning its folder for files named after the model, as in
 * "net.encode.onnx" for function "encode" of "net.onnx".
 */
#include "platform/ml/ModelAsset.h"

#include <algorithm>
#include <system_error>

#include "ModelPaths.h"
#include "platform/ml/ModelError.h"

namespace platform::ml {

ModelAsset ModelAsset::fromPath(const std::filesystem::path& path) {
    const auto file = detail::modelFile(path);
    const std::string base = file.extension() == ".onnx" ? file.stem().string() : file.filename().string();
    const std::string prefix = base + ".";
    const std::string suffix = ".onnx";

    std::vector<std::string> functions;
    std::error_code ec;
    // A bare file name has an empty parent, which stands for the current directory.
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Requires at least one character between prefix and suffix: for "net" they take 9, so
        // "net.onnx" with 8 is skipped. This also keeps the suffix comparison within the name.
        if (name.size() <= prefix.size() + suffix.size()) continue;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        if (!detail::isUsableModelFile(it->path())) continue;
        functions.push_back(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
    }
    // Directory order is unspecified; sorting makes the list repeatable.
    std::sort(functions.begin(), functions.end());

    // The base file may be absent if at least one function file was found.
    if (functions.empty() && !detail::isUsableModelFile(file)) {
        throw ModelError(ModelError::Code::fileNotFound, "Model file not found: " + file.string());
    }
    return ModelAsset(file, std::move(functions));
}

}  // namespace platform::ml

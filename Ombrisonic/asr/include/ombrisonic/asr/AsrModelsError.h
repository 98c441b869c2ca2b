#pragma once
// Errors of the batch model set. what() is the fixed user-facing description.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace ombrisonic {

class AsrModelsError : public std::runtime_error {
public:
    enum class Code { modelNotFound, downloadFailed, loadingFailed, modelCompilationFailed };

    // "ASR model '<file name>' not found at: <location path>".
    static AsrModelsError modelNotFound(const std::string& fileName, const std::filesystem::path& location);
    // "Failed to download ASR models: " + reason.
    static AsrModelsError downloadFailed(const std::string& reason);
    // "Failed to load ASR models: " + reason.
    static AsrModelsError loadingFailed(const std::string& reason);
    // "Failed to compile ASR models: " + reason + ". Try deleting the models and re-downloading."
    static AsrModelsError modelCompilationFailed(const std::string& reason);

    Code code() const noexcept { return code_; }
    // The reason of the three reason cases.
    const std::optional<std::string>& reason() const noexcept { return reason_; }
    // The file name and location of modelNotFound.
    const std::optional<std::string>& fileName() const noexcept { return fileName_; }
    const std::optional<std::filesystem::path>& location() const noexcept { return location_; }

private:
    AsrModelsError(Code code, const std::string& description);
    Code code_;
    std::optional<std::string> reason_;
    std::optional<std::string> fileName_;
    std::optional<std::filesystem::path> location_;
};

}  // namespace ombrisonic

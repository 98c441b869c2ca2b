/*
 * Builds the exceptions of model handling through one factory per failure kind. Each composes the
 * text for what() and also keeps the raw parts, so callers need not parse the message:
 * modelNotFound stores file name and location, the other three store the reason.
 */
#include "ombrisonic/asr/AsrModelsError.h"

namespace ombrisonic {

AsrModelsError::AsrModelsError(Code code, const std::string& description)
    : std::runtime_error(description), code_(code) {}

AsrModelsError AsrModelsError::modelNotFound(const std::string& fileName, const std::filesystem::path& location) {
    AsrModelsError error(Code::modelNotFound, "ASR model '" + fileName + "' not found at: " + location.string());
    error.fileName_ = fileName;
    error.location_ = location;
    return error;
}

AsrModelsError AsrModelsError::downloadFailed(const std::string& reason) {
    AsrModelsError error(Code::downloadFailed, "Failed to download ASR models: " + reason);
    error.reason_ = reason;
    return error;
}

AsrModelsError AsrModelsError::loadingFailed(const std::string& reason) {
    AsrModelsError error(Code::loadingFailed, "Failed to load ASR models: " + reason);
    error.reason_ = reason;
    return error;
}

AsrModelsError AsrModelsError::modelCompilationFailed(const std::string& reason) {
    // The message adds its own full stop after the reason: "bad file" becomes "Failed to compile
    // ASR models: bad file. Try deleting...". Pass reasons without a closing one.
    AsrModelsError error(Code::modelCompilationFailed,
                         "Failed to compile ASR models: " + reason + ". Try deleting the models and re-downloading.");
    error.reason_ = reason;
    return error;
}

}  // namespace ombrisonic

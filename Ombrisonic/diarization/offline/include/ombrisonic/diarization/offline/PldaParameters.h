#pragma once
// The PLDA psi vector of "plda-parameters.json": tensors.psi.data_base64 holds
// little-endian 32-bit floats, widened to doubles.

#include <filesystem>
#include <string>
#include <vector>

namespace ombrisonic {

// Decodes the document's psi. Throws OfflineDiarizationError::processingFailed
// ("Failed to decode PLDA psi parameters", "PLDA psi tensor is empty") and
// nlohmann::json::parse_error for text that is no JSON.
std::vector<double> decodePldaPsi(const std::string& json);

// Reads psi from root/plda-parameters.json, or from the repository folders
// "speaker-diarization", "speaker-diarization-coreml" and
// "speaker-diarization-offline" below root, the first that exists.
std::vector<double> loadPldaPsi(const std::filesystem::path& root);

}  // namespace ombrisonic

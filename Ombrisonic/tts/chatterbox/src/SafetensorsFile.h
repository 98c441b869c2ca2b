#pragma once
// A safetensors file held in memory; single tensors come out as float or
// int32 arrays. Every failure but a read or JSON syntax error is malformedAsset.

#include "ombrisonic/tts/chatterbox/ChatterboxTables.h"

#include "ombrisonic/tts/frontend/SafetensorsContainer.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ombrisonic {

class SafetensorsFile {
public:
    using Entry = safetensors::TensorEntry;

    static SafetensorsFile open(const std::filesystem::path& path);

    const Entry& entry(const std::string& name) const;
    std::vector<float> floats(const std::string& name) const;
    std::vector<std::int32_t> int32s(const std::string& name) const;
    ChatterboxTables::Table table(const std::string& name) const;

    std::size_t dataStart() const noexcept { return container_.dataStart; }
    const std::map<std::string, Entry>& entries() const noexcept { return container_.entries; }

private:
    explicit SafetensorsFile(safetensors::Container container) : container_(std::move(container)) {}

    std::span<const std::uint8_t> bytesOf(const std::string& name, const Entry& entry) const;

    safetensors::Container container_;
};

}  // namespace ombrisonic

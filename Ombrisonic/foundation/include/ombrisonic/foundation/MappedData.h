#pragma once
// The read-only bytes of a file, memory-mapped where the system allows it
// (read into memory where it does not), or bytes handed over by the caller.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace ombrisonic {

// Immutable; safe to read from any thread at once. Share it through std::shared_ptr.
class MappedData {
public:
    // Throws std::filesystem::filesystem_error naming the file when it cannot be opened or read.
    static std::shared_ptr<const MappedData> mapFile(const std::filesystem::path& path);
    static std::shared_ptr<const MappedData> fromBytes(std::vector<std::uint8_t> bytes);

    ~MappedData();
    MappedData(const MappedData&) = delete;
    MappedData& operator=(const MappedData&) = delete;

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    std::size_t size() const { return size_; }
    // True when the bytes are a mapping of the file rather than a copy.
    bool isMapped() const { return mapped_; }

private:
    MappedData() = default;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::vector<std::uint8_t> owned_;
};

}  // namespace ombrisonic

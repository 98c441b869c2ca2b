/*
 * Loads a whole safetensors file and hands out single tensors as float or int32 vectors. open
 * parses the header and turns its faults into errors that name the file. The readers then share
 * two steps, entry to find a tensor by name and bytesOf to get its bytes from the container, and
 * table builds on floats by adding the shape. The returned vectors are copies that outlive the
 * object, unlike the references from entry.
 */
#include "SafetensorsFile.h"

#include "ombrisonic/tts/chatterbox/ChatterboxError.h"

#include "platform/ml/Float16.h"

#include <cstring>
#include <limits>

namespace ombrisonic {

SafetensorsFile SafetensorsFile::open(const std::filesystem::path& path) {
    const std::string file = path.filename().string();
    auto parsed = safetensors::parseContainer(safetensors::readWholeFile(path.string()));
    if (const auto* problem = std::get_if<safetensors::HeaderProblem>(&parsed)) {
        // Each case throws, so the std::get below meets a Container. A HeaderFault without a case
        // here would fall out of the switch and make std::get throw std::bad_variant_access.
        switch (problem->fault) {
            case safetensors::HeaderFault::truncatedHeader:
                throw ChatterboxError::malformedAsset(file + ": truncated header");
            case safetensors::HeaderFault::badHeader:
                throw ChatterboxError::malformedAsset(file + ": bad JSON header");
            case safetensors::HeaderFault::badEntry:
                throw ChatterboxError::malformedAsset(file + ": entry " + problem->key);
        }
    }
    return SafetensorsFile(std::move(std::get<safetensors::Container>(parsed)));
}

const SafetensorsFile::Entry& SafetensorsFile::entry(const std::string& name) const {
    const auto found = container_.entries.find(name);
    if (found == container_.entries.end()) throw ChatterboxError::malformedAsset("missing tensor '" + name + "'");
    return found->second;
}

std::span<const std::uint8_t> SafetensorsFile::bytesOf(const std::string& name, const Entry& entry) const {
    try {
        // Only std::out_of_range is translated, so that the error can name the tensor; other
        // exceptions pass through.
        return safetensors::tensorBytes(container_, entry);
    } catch (const std::out_of_range&) {
        throw ChatterboxError::malformedAsset("tensor '" + name + "': data out of range");
    }
}

std::vector<float> SafetensorsFile::floats(const std::string& name) const {
    const Entry& found = entry(name);
    const auto bytes = bytesOf(name, found);
    // A dtype other than F32 gets width 2 for now; one that isn't F16 either is refused at the
    // end, or already by this size check.
    const std::size_t width = found.dtype == "F32" ? 4 : 2;
    if (bytes.size() % width != 0) {
        throw ChatterboxError::malformedAsset("tensor '" + name + "': " + std::to_string(bytes.size()) +
                                              " bytes not " + std::to_string(width) + "-aligned");
    }
    if (found.dtype == "F32") {
        std::vector<float> values(bytes.size() / 4);
        // Copied with memcpy because the bytes needn't be aligned for float. An empty vector may
        // hold a null pointer, which memcpy must not be given.
        if (!values.empty()) std::memcpy(values.data(), bytes.data(), bytes.size());
        return values;
    }
    if (found.dtype == "F16") {
        const std::size_t count = bytes.size() / 2;
        std::vector<std::uint16_t> halves(count);
        if (count != 0) std::memcpy(halves.data(), bytes.data(), bytes.size());
        std::vector<float> values(count);
        platform::ml::convertFloat16ToFloat(halves.data(), values.data(), count);
        return values;
    }
    throw ChatterboxError::malformedAsset("tensor '" + name + "': unsupported dtype " + found.dtype);
}

std::vector<std::int32_t> SafetensorsFile::int32s(const std::string& name) const {
    const Entry& found = entry(name);
    if (found.dtype != "I32") {
        throw ChatterboxError::malformedAsset("tensor '" + name + "': expected I32, got " + found.dtype);
    }
    const auto bytes = bytesOf(name, found);
    if (bytes.size() % 4 != 0) {
        throw ChatterboxError::malformedAsset("tensor '" + name + "': " + std::to_string(bytes.size()) +
                                              " bytes not 4-aligned");
    }
    std::vector<std::int32_t> values(bytes.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

ChatterboxTables::Table SafetensorsFile::table(const std::string& name) const {
    const Entry& found = entry(name);
    // The last dimension becomes the columns and those before it are multiplied into rows: {1, 34,
    // 8} gives 34 by 8. An empty shape counts as a single value, 1 by 1.
    std::int64_t cols = found.shape.empty() ? 1 : found.shape.back();
    std::int64_t rows = 1;
    const auto overflow = [&name] { return ChatterboxError::malformedAsset("tensor '" + name + "': shape overflow"); };
    for (std::size_t i = 0; i + 1 < found.shape.size(); ++i) {
        if (__builtin_mul_overflow(rows, found.shape[i], &rows)) throw overflow();
    }
    std::int64_t total = 0;
    if (__builtin_mul_overflow(rows, cols, &total)) throw overflow();
    auto values = floats(name);
    // A negative total turns into a huge unsigned number here and fails the comparison too.
    if (static_cast<std::uint64_t>(total) != values.size()) {
        throw ChatterboxError::malformedAsset("tensor '" + name + "' shape/data mismatch");
    }
    return {rows, cols, std::move(values)};
}

}  // namespace ombrisonic

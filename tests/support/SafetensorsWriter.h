/*
 * Builds the file in memory: tensor bytes are appended to one buffer while a JSON header records
 * each tensor's dtype, shape and byte range. The typed methods turn their values into bytes and
 * pass through raw(), which does not check that shape, dtype and size agree. Output is an 8-byte
 * header length, the header text, then the data. Serialising changes no state, so tensors can be
 * added or the header edited between writes.
 */
#pragma once
// Writes safetensors files for tests: tensors as F32, F16 or I32, or any
// dtype and raw bytes for hostile cases.

#include "platform/ml/Float16.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tvtest {

class SafetensorsWriter {
public:
    SafetensorsWriter& raw(const std::string& name, const std::string& dtype, std::vector<std::int64_t> shape,
                           const std::vector<std::uint8_t>& bytes) {
        const auto begin = data_.size();
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        // Offsets count from the start of the data section, end exclusive: three F32 values give
        // [0, 12], and two F16 values added next give [12, 16]. Reusing a name replaces its entry,
        // but the earlier bytes stay in the buffer.
        header_[name] = {{"dtype", dtype}, {"shape", shape}, {"data_offsets", {begin, data_.size()}}};
        return *this;
    }
    SafetensorsWriter& f32(const std::string& name, std::vector<std::int64_t> shape, const std::vector<float>& values) {
        std::vector<std::uint8_t> bytes(values.size() * 4);
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
        return raw(name, "F32", std::move(shape), bytes);
    }
    SafetensorsWriter& f16(const std::string& name, std::vector<std::int64_t> shape, const std::vector<float>& values) {
        std::vector<std::uint8_t> bytes(values.size() * 2);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto half = platform::ml::floatToFloat16(values[i]);
            // Low byte first: 1.0 is 0x3C00 as a half, stored as 00 3C.
            bytes[2 * i] = static_cast<std::uint8_t>(half & 0xFF);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(half >> 8);
        }
        return raw(name, "F16", std::move(shape), bytes);
    }
    SafetensorsWriter& i32(const std::string& name, std::vector<std::int64_t> shape,
                           const std::vector<std::int32_t>& values) {
        std::vector<std::uint8_t> bytes(values.size() * 4);
        if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
        return raw(name, "I32", std::move(shape), bytes);
    }
    // Floats as F32 or F16 by a switch, for twin files.
    SafetensorsWriter& floats(bool half, const std::string& name, std::vector<std::int64_t> shape,
                              const std::vector<float>& values) {
        return half ? f16(name, std::move(shape), values) : f32(name, std::move(shape), values);
    }
    // Edits made through this reference appear in the next bytes() or write(), with the tensor
    // data unchanged.
    nlohmann::json& header() { return header_; }

    std::vector<std::uint8_t> bytes() const {
        // empty() is also true for a null value, so a header set to null is still written as an
        // empty object.
        const std::string text = header_.empty() ? std::string("{}") : header_.dump();
        return bytesWithHeader(text, data_);
    }
    static std::vector<std::uint8_t> bytesWithHeader(const std::string& header, const std::vector<std::uint8_t>& data,
                                                     std::uint64_t declaredLength = UINT64_MAX) {
        // UINT64_MAX means the header's real size; any other value is written as given, even when
        // it disagrees with the text that follows.
        const std::uint64_t length = declaredLength == UINT64_MAX ? header.size() : declaredLength;
        std::vector<std::uint8_t> out(8);
        // The length is little-endian whatever the host: 300 (0x12C) becomes 2C 01 and six zero
        // bytes.
        for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
    static void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void write(const std::filesystem::path& path) const { writeBytes(path, bytes()); }

private:
    nlohmann::json header_ = nlohmann::json::object();
    std::vector<std::uint8_t> data_;
};

}  // namespace tvtest

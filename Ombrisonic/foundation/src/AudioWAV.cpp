/*
 * Builds a complete mono 16-bit PCM WAV image in memory from float samples. It checks that the
 * sizes fit, finds the peak if normalising, writes a 44-byte little-endian header and then appends
 * the quantised samples.
 */
#include "ombrisonic/foundation/AudioWAV.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ombrisonic::AudioWAV {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
}

void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

std::int16_t quantise(float sample) {
    // NaN becomes full scale, as casting it would be undefined. Elsewhere the cast truncates: 0.5
    // gives 16383, and anything at or below -1 gives -32767.
    if (std::isnan(sample) || sample >= 1.0f) {
        return 32767;
    }
    return static_cast<std::int16_t>(std::max(sample, -1.0f) * 32767.0f);
}

}  // namespace

std::vector<std::uint8_t> data(std::span<const float> samples, double sampleRate, bool normalize) {
    // Both size fields and the byte rate must fit 32 bits.
    if (!(sampleRate >= 0.0 && sampleRate < 2147483648.0)) {
        throw std::invalid_argument(fmt::format("WAV sample rate {} is outside [0, 2147483648)", sampleRate));
    }
    // The RIFF size field holds the data size plus 36, hence the subtraction.
    constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;
    if (std::uint64_t{samples.size()} * 2 > kMaxDataBytes) {
        throw std::invalid_argument(fmt::format("{} samples do not fit one WAV file", samples.size()));
    }
    float scale = 1.0f;
    if (normalize) {
        float peak = 0.0f;
        for (float sample : samples) {
            peak = std::max(peak, std::fabs(sample));  // NaN never wins the comparison
        }
        // Silent or empty input keeps a scale of 1, which avoids a division by zero.
        if (peak > 0.0f) {
            scale = peak;
        }
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + std::size_t{dataBytes});
    putTag(out, "RIFF");
    put32(out, dataBytes + 36);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<std::uint32_t>(sampleRate));
    put32(out, static_cast<std::uint32_t>(sampleRate * 2.0));
    put16(out, 2);   // block align
    put16(out, 16);  // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (float sample : samples) {
        // The unsigned cast keeps the bit pattern: -32767 becomes 0x8001, written as 01 80.
        put16(out, static_cast<std::uint16_t>(quantise(normalize ? sample / scale : sample)));
    }
    return out;
}

}  // namespace ombrisonic::AudioWAV

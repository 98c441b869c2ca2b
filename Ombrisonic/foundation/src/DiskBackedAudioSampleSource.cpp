#include "ombrisonic/foundation/DiskBackedAudioSampleSource.h"

#include "SampleRange.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace ombrisonic {

DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(std::shared_ptr<const MappedData> mappedData,
                                                         Encoding encoding,
                                                         std::optional<std::filesystem::path> temporaryFileURL,
                                                         std::int64_t sampleCount)
    : mappedData_(mappedData ? std::move(mappedData) : MappedData::fromBytes({})),
      encoding_(encoding),
      temporaryFileURL_(std::move(temporaryFileURL)),
      sampleCount_(sampleCount) {
    // copySamples trusts these numbers, so check them once here.
    const auto size = static_cast<std::int64_t>(mappedData_->size());
    const std::int64_t start = std::holds_alternative<Pcm16>(encoding_) ? std::get<Pcm16>(encoding_).dataOffset : 0;
    const std::int64_t width = std::holds_alternative<Pcm16>(encoding_) ? 2 : 4;
    if (sampleCount_ < 0 || start < 0 || start > size || sampleCount_ > (size - start) / width) {
        throw std::invalid_argument(fmt::format("DiskBackedAudioSampleSource: {} samples from byte {} exceed {} bytes",
                                                sampleCount_, start, size));
    }
}

void DiskBackedAudioSampleSource::copySamples(float* destination, std::int64_t offset, std::int64_t count) const {
    const auto range = detail::clampSampleRange(offset, count, sampleCount_);
    if (range.count == 0) return;
    const std::uint8_t* bytes = mappedData_->bytes().data();
    if (const auto* pcm = std::get_if<Pcm16>(&encoding_)) {
        const std::uint8_t* at = bytes + pcm->dataOffset + 2 * range.offset;
        for (std::int64_t i = 0; i < range.count; ++i, at += 2) {
            const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
            destination[i] = static_cast<float>(value) / 32768.0f;
        }
    } else {
        std::memcpy(destination, bytes + 4 * range.offset, static_cast<std::size_t>(range.count) * 4);
    }
}

void DiskBackedAudioSampleSource::removeTemporaryFile() const {
    if (!temporaryFileURL_) return;
    if (::unlink(temporaryFileURL_->c_str()) != 0) {
        throw std::filesystem::filesystem_error("Cannot remove temporary audio file", *temporaryFileURL_,
                                                std::error_code(errno, std::system_category()));
    }
}

}  // namespace ombrisonic

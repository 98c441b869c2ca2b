#pragma once
// Random-access reading of mono float samples, so long recordings need not be
// loaded into memory as one array.

#include <cstdint>

namespace ombrisonic {

// Implementations are immutable and safe to read from any thread at once.
class AudioSampleSource {
public:
    virtual ~AudioSampleSource() = default;

    virtual std::int64_t sampleCount() const = 0;

    // Copies samples offset ... offset + count - 1 to destination. A negative offset
    // counts as 0; samples past the end are not copied and the destination elements
    // from the copied count on are left untouched. May throw when the samples
    // cannot be read (a disk-backed source whose file fails or was cut short).
    virtual void copySamples(float* destination, std::int64_t offset, std::int64_t count) const = 0;

protected:
    AudioSampleSource() = default;
    AudioSampleSource(const AudioSampleSource&) = default;
    AudioSampleSource& operator=(const AudioSampleSource&) = default;
};

}  // namespace ombrisonic

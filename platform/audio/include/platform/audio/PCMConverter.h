#pragma once
// Pull-model PCM converter: sample type, layout, channel count and rate.
// The caller asks for output; the converter asks the input callback for
// blocks as it needs them. Not thread-safe: one owner at a time.

#include "platform/audio/AudioFormat.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::audio {

class AudioPCMBuffer;

// Resampling quality. fast and balanced use swresample's own filter (short and
// default length); best uses the soxr engine when the library has it, else
// swresample's filter at its longest.
enum class ResamplerQuality { fast, balanced, best };

// What the input callback says about the block it returns.
enum class InputStatus {
    haveData,     // the returned buffer holds the next frames
    noDataNow,    // nothing yet; convert() returns inputRanDry
    endOfStream,  // no more input: the converter drains its tail
};

enum class ConvertStatus {
    haveData,     // the output buffer is full; call again for more
    inputRanDry,  // the callback had nothing for now; output holds what was ready
    endOfStream,  // input ended and the tail is drained; output holds the last frames
};

// Called with the number of input frames the converter would like; returns a
// buffer in the converter's input format (every frame of it is consumed; its
// frameLength may differ from the request) and sets the status. The buffer only
// needs to stay valid until the callback is called again or convert() returns.
// Return nullptr with noDataNow or endOfStream. An exception thrown here
// propagates out of convert(); input consumed before it stays buffered.
using InputBlock = std::function<const AudioPCMBuffer*(std::uint32_t frameCount, InputStatus& status)>;

class PCMConverter {
public:
    // Any valid formats with integer sample rates. Channel mapping: equal
    // counts pass through; N -> mono is the equal-weight average of all
    // channels (stereo -> (L + R) / 2); mono -> N copies the channel; other
    // changes use the library's standard layout mixing.
    // Throws AudioError(unsupportedFormat) for formats it cannot handle.
    PCMConverter(const AudioFormat& inputFormat, const AudioFormat& outputFormat,
                 ResamplerQuality quality = ResamplerQuality::balanced);
    ~PCMConverter();
    PCMConverter(PCMConverter&&) noexcept;
    PCMConverter& operator=(PCMConverter&&) noexcept;
    PCMConverter(const PCMConverter&) = delete;
    PCMConverter& operator=(const PCMConverter&) = delete;

    const AudioFormat& inputFormat() const noexcept;
    const AudioFormat& outputFormat() const noexcept;
    ResamplerQuality quality() const noexcept;

    // True when the best quality runs on the soxr engine in this build.
    static bool hasSoxr();

    // Fills `output` (which must have the output format and room for at least
    // one frame; else AudioError(invalidArgument)) from frame 0 up to its capacity and sets its
    // frameLength. After endOfStream every call returns endOfStream with no
    // frames until reset(). Throws AudioError(conversionFailed) on a library
    // error, or AudioError(invalidArgument) for an input buffer of the wrong format.
    ConvertStatus convert(AudioPCMBuffer& output, const InputBlock& input);

    // Drops buffered input and filter state and clears end of stream, so the
    // next convert() starts a new stream with the same formats.
    void reset();

    class Impl;  // internal

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::audio

#pragma once
// The one error type of platform/audio: a case for callers to branch on and a
// message that names the file or the operation.

#include <stdexcept>
#include <string>

namespace platform::audio {

class AudioError : public std::runtime_error {
public:
    enum class Code {
        fileNotFound,       // no file at the path
        openFailed,         // exists but cannot be opened or is not audio
        unsupportedFormat,  // a format or conversion this module does not handle
        corruptFile,        // the data cannot be decoded
        truncatedFile,      // the file ends before its declared length
        readFailed,         // an I/O error while reading
        seekFailed,         // a seek outside the file or refused by the decoder
        writeFailed,        // creating or writing an output file failed
        conversionFailed,   // the resampler reported an error
        invalidArgument,    // a buffer, count or format that does not fit the call
        captureFailed,      // the sound server refused or lost a capture stream
        noAudio,            // a capture stream started, but its source sent no audio
        notLinked,          // the sound server answers, but never connected the stream to its source
    };

    AudioError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}

    Code code() const noexcept { return code_; }

private:
    Code code_;
};

}  // namespace platform::audio

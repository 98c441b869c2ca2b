#pragma once
// Microphone capture behind one interface, so that the recorder and the live
// capture run the same on the sound server and on test buffers.

#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioPCMBuffer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::audio {

// The longest hear() listens, beyond the server's own answers (two listens):
// a caller that bounds its wait for an answer gives a listening one this more.
inline constexpr std::chrono::milliseconds hearingTime{3000};

// Whether this process can record through the sound server now.
enum class CaptureAccess {
    granted,   // the server accepted the connection and has an input source
    noInput,   // the server accepted it but has nothing to record from (no source, or only outputs' monitors)
    denied,    // the server refused access
    noServer,  // no sound server answered
    notAnswering,  // something took the connection but gave no answer in time (a stopped or hung server)
    silent,    // the server has an input, but no sound (no audio, or only zeros) came from it when listened to (hear() only)
    notLinked, // the server answers and has an input, but connects no recording to it (its session manager is not running)
};

// What the sound server answered when asked.
struct CaptureStatus {
    CaptureAccess access = CaptureAccess::noServer;
    // Why it did not grant, in the server's own words ("Connection refused",
    // "Access denied"); empty when it granted or cannot tell.
    std::string failure;
    // The persistent name of the source a start would record from, where
    // the server has one (granted, silent); empty when it cannot be told.
    std::string source{};
};

// A source of input buffers in the device's own rate and channel count,
// interleaved 32-bit float. status may come from any thread; the other
// calls from one thread at a time. The tap and the interruption run on the
// source's threads.
class AudioCaptureSource {
public:
    // Frames in every tap buffer.
    static constexpr std::uint32_t tapFrames = 2048;

    // Receives each buffer (tapFrames frames, inputFormat()); the buffer is
    // reused after the call returns.
    using Tap = std::function<void(const AudioPCMBuffer&)>;
    // The device was unplugged, moved, suspended or the stream failed.
    using Interruption = std::function<void()>;

    virtual ~AudioCaptureSource() = default;

    // Asks now (a server that started or stopped since is seen), so the
    // answer is what a start would find; a server that does not answer is
    // waited for a few seconds at most. Where the server has inputs but no
    // default source (as PipeWire without its session manager), a short
    // stream tells whether it links a recording at all. Any thread.
    virtual CaptureStatus status() = 0;
    CaptureAccess access() { return status().access; }

    // status(), and where it grants, a short listen to the source a start
    // would record from (nothing reaches the tap): `silent` when no audio,
    // or only zeros, arrives within a second or so, twice running, as from
    // a source whose device sends nothing or is muted (the first listen may
    // only wake a source that sends zeros as it starts). Any thread; a call made while
    // another listens takes its answer (the source is opened once). A
    // source that cannot listen answers as status().
    virtual CaptureStatus hear() { return status(); }

    // Records from the source with this persistent name from the next start
    // on. An empty or unknown name keeps the source chosen before, else the
    // default source.
    virtual void selectSource(const std::string& uid) = 0;

    // The format buffers will have; nothing when there is no input source.
    virtual std::optional<AudioFormat> inputFormat() = 0;

    // What a person calls the source the next start records from (the one
    // selected, else the default); empty when there is none or it cannot be told.
    virtual std::string sourceDescription() = 0;

    // Starts streaming and returns once the first buffer has reached `tap`,
    // so nothing said after the return is lost. Throws
    // AudioError(captureFailed) when the stream cannot start, or
    // AudioError(noAudio) when no audio arrives within a second or two, or
    // the server answers but never connects the stream to its source (its
    // session manager is not running); the source is then stopped.
    virtual void start(Tap tap, Interruption interruption) = 0;

    // Ends the stream. When it returns no tap call is running or will run.
    // Does nothing when not started. Never call it from inside the tap.
    virtual void stop() = 0;
};

// Capture through the sound server (PulseAudio, or PipeWire's server for
// its clients). Connections are made on first use and made anew once the
// server is gone or was not there, so a server that starts later is used.
// A start records from the selected source, else the default one, else the
// first input source (a default that is a monitor is no input).
std::unique_ptr<AudioCaptureSource> makeSoundServerCapture(const std::string& clientName);

}  // namespace platform::audio

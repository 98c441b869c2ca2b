#pragma once
// The user's microphone: a private sound server (tests/support/
// SoundServerFixture.h) whose only input is fed as a real microphone is, at
// the pace of real time from a thread of its own: silence, and the speech a
// test plays. Audio nobody records is lost, as a microphone's is (at most a
// few tens of milliseconds wait in the pipe); speech is never lost. The
// sample count lets a test know when a recording holds everything played.
// Thread-safe.
#include "TestSupport.h"

#include "SoundServerFixture.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

class Microphone {
public:
    static constexpr int rate = tvtest::SoundServerFixture::pipeRate;  // samples per second, mono

    Microphone();
    ~Microphone();
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    bool ready() const { return server_.ready() && pipe_ >= 0; }
    // PULSE_SERVER for the programs that use this sound server.
    std::string serverAddress() const { return server_.address(); }
    // The sound server itself (pactl and the like against it).
    const tvtest::SoundServerFixture& server() const { return server_; }

    // Samples handed to the sound server so far.
    std::uint64_t position() const { return written_.load(); }
    // Queues `samples` (at `rate`) after what is queued.
    void play(const std::vector<float>& samples);
    // Everything queued has been handed over.
    bool idle() const;
    // Drops the speech not yet handed over (nobody recorded it: a test
    // stopped waiting), so that it does not come out in a later recording.
    void discardQueued();
    // The position just past the last sample played (once idle).
    std::uint64_t playedEnd() const;

private:
    void run(const std::stop_token& stop);
    // Writes one chunk; speech waits for room, silence is dropped when nobody reads.
    bool write(const std::vector<std::int16_t>& chunk, bool speech, const std::stop_token& stop);

    tvtest::SoundServerFixture server_;
    int pipe_ = -1;
    std::atomic<std::uint64_t> written_{0};
    mutable std::mutex mutex_;
    std::deque<float> queued_;
    bool speaking_ = false;        // a chunk with played samples is on its way
    std::uint64_t playedEnd_ = 0;
    std::jthread feeder_;
};

}  // namespace apptest

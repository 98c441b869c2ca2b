#pragma once
// The user's microphones: a private sound server (tests/support/
// SoundServerFixture.h) whose inputs are fed as real microphones are, at the
// pace of real time from a thread of their own: a quiet room's faint noise
// (never exact zeros, as no working microphone sends), and the speech a
// test plays; or only zeros while they are muted. Audio nobody records is lost, as a microphone's is (at most a
// few tens of milliseconds wait in a pipe); speech is never lost: it waits
// for room, so speak only into a microphone that is recorded (the server
// reads a pipe input only while something records from it). The sample count lets a test know when a
// recording holds everything played. Microphones can be plugged in (each
// sends from the moment the server opens its input) and pulled out, and the server stopped and started again, while the
// application runs. Thread-safe, but the server's changes come from one
// thread.
#include "TestSupport.h"

#include "SoundServerFixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

class Microphone {
public:
    static constexpr int rate = tvtest::SoundServerFixture::pipeRate;  // samples per second, mono

    // One microphone, "pipe", on a PulseAudio server that runs, unless `server` says otherwise.
    explicit Microphone(tvtest::SoundServerOptions server = {});
    ~Microphone();
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    // The server answers with its microphones, and they are fed.
    bool ready() const { return server_.ready() && feeder_.joinable(); }
    // PULSE_SERVER for the programs that use this sound server.
    std::string serverAddress() const { return server_.address(); }
    // The sound server itself (pactl and the like against it).
    const tvtest::SoundServerFixture& server() const { return server_; }

    // --- The computer's sound, changed as a user changes it; each true once the server says so
    bool startServer() { return server_.start(); }
    void stopServer() { server_.stop(); }
    // PipeWire only: the server started again without its session manager
    // (it answers and lists its microphones, but links no recording), then
    // again with it, as a user who follows the way out does.
    bool restartWithoutSessionManager() { return server_.restartWithoutSessionManager(); }
    bool restartWithSessionManager() { return server_.restartWithSessionManager(); }
    // The server stuck (its processes stopped), then going on.
    void freezeServer(bool frozen) { server_.freeze(frozen); }
    // A device may start slowly: it sends zeros for its first `zerosFirst`.
    bool plugIn(const std::string& name, std::chrono::milliseconds zerosFirst = {});
    // The microphone sends zeros for `zerosFirst` from now, as a device
    // woken from suspend may (it is made the default, say).
    void wake(const std::string& name, std::chrono::milliseconds zerosFirst);
    bool unplug(const std::string& name);
    bool setDefaultSource(const std::string& name) { return server_.setDefaultSource(name); }
    // The microphones plugged in (whether or not the server runs).
    std::vector<std::string> plugged() const { return server_.pluggedInputs(); }

    // Every microphone muted (it sends only zeros, speech included), or on
    // again; returns once the feeder does so (the sound a pipe still held
    // from before a mute is gone).
    void mute(bool muted);
    // The same for one microphone only (the others as they were).
    void mute(const std::string& name, bool muted);

    // Speech goes into this microphone only (the others hear silence);
    // nothing: every microphone hears it (where there is one, or all are recorded).
    void speakInto(std::optional<std::string> name);

    // Samples handed to the sound server so far (the pace of real time).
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
    // The feeder's end of a microphone's pipe.
    struct Pipe {
        int fd = -1;
    };

    void run(const std::stop_token& stop);
    // Writes one chunk into a microphone's pipe; speech waits for room,
    // silence is dropped when nobody reads. False when the pipe has no
    // reader any more (the input went, or its server).
    bool write(Pipe& pipe, const std::vector<std::int16_t>& chunk, bool speech, const std::stop_token& stop);
    // Reads out what a pipe holds.
    static void drain(const std::string& path);
    // Opens, closes and reopens the pipes so they match the microphones plugged in.
    void follow(std::map<std::string, Pipe>& pipes) const;

    tvtest::SoundServerFixture server_;
    std::atomic<std::uint64_t> written_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> inputs_;  // the feeder's copy of what is plugged in
    std::optional<std::string> spokenInto_;
    bool muted_ = false;
    std::set<std::string> mutedOnes_;  // muted one by one
    std::map<std::string, std::chrono::steady_clock::time_point> wakes_;  // zeros until then (room noise after)
    std::uint64_t muteAsked_ = 0;    // mute() calls so far
    std::uint64_t muteApplied_ = 0;  // of them, those the feeder has applied
    std::condition_variable muteDone_;
    std::deque<float> queued_;
    bool speaking_ = false;        // a chunk with played samples is on its way
    std::uint64_t playedEnd_ = 0;
    std::jthread feeder_;
};

}  // namespace apptest

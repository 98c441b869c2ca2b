#pragma once
// One connection to the sound server: a threaded main loop and a context.
// Callbacks of libpulse run on the loop's thread with the loop lock held;
// every other use of the context takes that lock (PulseLock).

#include "LibPulse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio::pulse {

// What connecting found out about the server.
enum class ConnectResult { ready, denied, noServer };

class Connection {
public:
    // Connects to the default server (PULSE_SERVER, else the user's), never
    // spawning one. Check result() before using the context. `dropped` runs
    // on the loop thread, lock held, when a ready connection ends (the
    // server went away); it must not destroy the connection.
    explicit Connection(const std::string& clientName, std::function<void()> dropped = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ConnectResult result() const { return result_; }
    // The server's reason when the result is not ready (pa_strerror's text).
    const std::string& failure() const { return failure_; }
    // True while the context is connected; takes the loop lock itself.
    bool alive();

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }

    // Waits (loop lock held) until the operation has ended, then releases
    // it. False when it could not be started or did not complete (the
    // connection ended meanwhile).
    bool wait(pa_operation* operation);
    // Wakes every wait(); for callbacks, which run with the lock held.
    void signal() { libpulse().pa_threaded_mainloop_signal(loop_, 0); }

private:
    static void onContextState(pa_context* context, void* userdata);
    // Records why connecting failed; loop lock held.
    void refused();

    std::function<void()> dropped_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    ConnectResult result_ = ConnectResult::noServer;
    std::string failure_ = "the sound server connection could not be set up";
};

// The loop lock for a scope. Never take it on the loop's own thread.
class PulseLock {
public:
    explicit PulseLock(pa_threaded_mainloop* loop) : loop_(loop) { libpulse().pa_threaded_mainloop_lock(loop_); }
    ~PulseLock() { libpulse().pa_threaded_mainloop_unlock(loop_); }
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// An input source: not a monitor of an output, with one channel or more.
struct SourceSpec {
    std::uint32_t index = 0;  // the server's id for this session
    std::string name;
    pa_sample_spec spec{};
    std::string description;  // what a person reads; the name when the server gives none
};

// The server's input sources in its order, and the name of its default
// source (which may be a monitor, or empty).
struct InputSources {
    std::vector<SourceSpec> inputs;
    std::string defaultName;
};

// Nothing when the server could not be asked (not connected, or it went
// while answering). Takes the loop lock itself.
std::optional<InputSources> readInputSources(Connection& connection);

// What a recording uses: `selected` when it names an input, else the
// default source when it is an input, else the first input; null when the
// server has none.
const SourceSpec* recordingSource(const InputSources& sources, const std::string& selected);

}  // namespace platform::audio::pulse

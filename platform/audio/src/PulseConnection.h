#pragma once
// One connection to the sound server: a threaded main loop and a context.
// Callbacks of libpulse run on the loop's thread with the loop lock held;
// every other use of the context takes that lock (PulseLock).

#include "LibPulse.h"

#include <memory>
#include <string>

namespace platform::audio::pulse {

// What connecting found out about the server.
enum class ConnectResult { ready, denied, noServer };

class Connection {
public:
    // Connects to the default server (PULSE_SERVER, else the user's), never
    // spawning one. Check result() before using the context.
    explicit Connection(const std::string& clientName);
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

    // Waits (loop lock held) until the operation is done, then releases it.
    // False when the operation could not be started.
    bool wait(pa_operation* operation);
    // Wakes every wait(); for callbacks, which run with the lock held.
    void signal() { libpulse().pa_threaded_mainloop_signal(loop_, 0); }

private:
    // Records why connecting failed; loop lock held.
    void refused();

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

// Sample spec and channel count of a source by name ("" = the default
// source); nothing when it does not exist, is a monitor or has no channels.
struct SourceSpec {
    std::string name;
    pa_sample_spec spec;
    std::string description;  // what a person reads; the name when the server gives none
};
std::unique_ptr<SourceSpec> findInputSource(Connection& connection, const std::string& name);

}  // namespace platform::audio::pulse

#pragma once
// One connection to the sound server: a threaded main loop and a context.
// Callbacks of libpulse run on the loop's thread with the loop lock held;
// every other use of the context takes that lock (PulseLock).

#include "LibPulse.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio::pulse {

// What connecting found out about the server. notAnswering: something took
// the connection but gave no answer within answerWait (a stopped or hung server).
enum class ConnectResult { ready, denied, noServer, notAnswering };

// How long any one answer of the server is waited for. A server on this
// machine answers in milliseconds; one silent this long is stuck, and
// waiting longer only holds the caller (libpulse's own limit is 30 s).
inline constexpr std::chrono::milliseconds answerWait{3000};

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
    // The last wait on this connection ran out: the server stopped answering.
    bool unanswered() const { return unanswered_; }
    // A connection whose handshake had no answer (notAnswering) waits for
    // it once more (up to answerWait; or only looks), and takes the outcome.
    void awaitHandshake(bool wait = true);

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }

    // Waits (loop lock held) until the operation has ended, then releases
    // it. False when it could not be started or did not complete (the
    // connection ended meanwhile, or no answer came within answerWait:
    // then it is cancelled and unanswered() is true).
    bool wait(pa_operation* operation);
    // Waits (loop lock held, woken by signal()) until `done` holds, at most
    // answerWait; false when it ran out (unanswered() is then true).
    bool waitUntil(const std::function<bool()>& done) { return waitUntil(done, answerWait); }
    // The same with a bound of its own (no more than answerWait).
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);
    // Loop lock held: whether the server answers one small question (its
    // info) within `bound`; an unanswered one is cancelled.
    bool answersWithin(std::chrono::milliseconds bound);
    // Wakes every wait(); for callbacks, which run with the lock held.
    void signal() { libpulse().pa_threaded_mainloop_signal(loop_, 0); }

private:
    // Loop lock held: waits for the handshake's end, then records it.
    void settleHandshake(bool wait);
    static void onContextState(pa_context* context, void* userdata);
    // Records why connecting failed; loop lock held.
    void refused();

    std::function<void()> dropped_;
    bool unanswered_ = false;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    ConnectResult result_ = ConnectResult::noServer;
    std::string failure_ = "the sound server connection could not be set up";
};

// One connection kept between questions from any thread, made anew only
// once the server dropped or refused it. A stuck server's queue of
// connections not yet taken is short (a handful): a new connection per
// question would fill it, and the next would be refused as if no server
// ran. Hold lock() while using connection().
class KeptConnection {
public:
    explicit KeptConnection(std::string clientName) : clientName_(std::move(clientName)) {}
    std::mutex& lock() { return mutex_; }
    // The kept one when it is connected or still waits for its handshake
    // (given answerWait more), else a new one. Check result() before use.
    Connection& connection();
    // Drops it, so the next question connects anew (it went while answering).
    void drop() { connection_.reset(); }

private:
    std::mutex mutex_;
    std::string clientName_;
    std::unique_ptr<Connection> connection_;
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
    // Whether defaultName is a source the server lists (an input or a
    // monitor): PipeWire without its session manager names a placeholder.
    bool defaultListed = false;
};

// Nothing when the server could not be asked (not connected, it went
// while answering, or it did not answer: see unanswered()). Takes the loop lock itself.
std::optional<InputSources> readInputSources(Connection& connection);

// Who the server is and its default source, in one small question.
struct ServerInfo {
    std::string serverName;     // "pulseaudio", "PulseAudio (on PipeWire 1.0.5)"...
    std::string defaultSource;  // may be empty
};

// Nothing when it could not be asked. Takes the loop lock itself.
std::optional<ServerInfo> readServerInfo(Connection& connection);

// Whether the server is PipeWire's pulse server.
bool isPipeWire(const ServerInfo& info);

// What a recording uses: `selected` when it names an input, else the
// default source when it is an input, else the first input; null when the
// server has none.
const SourceSpec* recordingSource(const InputSources& sources, const std::string& selected);

}  // namespace platform::audio::pulse

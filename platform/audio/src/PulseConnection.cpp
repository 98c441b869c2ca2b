/*
 * Turns libpulse's callback-driven client into questions that block for a bounded time. The
 * constructor starts a loop thread and a context and waits for the handshake; later questions
 * start an operation under the loop lock and sleep in waitUntil until a callback signals or a
 * timer runs out. The free functions use this to read the server's identity and input sources.
 * KeptConnection holds one connection across questions and replaces it when it is no longer
 * usable.
 */
#include "PulseConnection.h"

#include <algorithm>
#include <stdexcept>

namespace platform::audio::pulse {

// Runs on the loop thread. The states between connecting and ready wake nobody, since the
// handshake wait only looks for ready or the end.
void Connection::onContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<Connection*>(userdata);
    switch (libpulse().pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        libpulse().pa_threaded_mainloop_signal(self->loop_, 0);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // Also wakes the waits of operations the end cancelled.
        libpulse().pa_threaded_mainloop_signal(self->loop_, 0);
        // Before the handshake has succeeded an end is a refusal, which settleHandshake records;
        // only a connection already taken as ready counts as dropped.
        if (self->result_ == ConnectResult::ready && self->dropped_) self->dropped_();
        break;
    default:
        break;
    }
}

// An early return leaves result_ at noServer with a failure text, and perhaps a null loop_ or
// context_, which the destructor allows for.
Connection::Connection(const std::string& clientName, std::function<void()> dropped) : dropped_(std::move(dropped)) {
    try {
        libpulse();
    } catch (const std::exception& error) {
        failure_ = error.what();  // no sound server can be reached without it
        return;
    }
    loop_ = libpulse().pa_threaded_mainloop_new();
    if (!loop_) return;
    context_ = libpulse().pa_context_new(libpulse().pa_threaded_mainloop_get_api(loop_), clientName.c_str());
    if (!context_) return;
    // Registered before connecting, so no change of state during the handshake is missed.
    libpulse().pa_context_set_state_callback(context_, &Connection::onContextState, this);
    if (libpulse().pa_threaded_mainloop_start(loop_) < 0) return;

    // The loop thread is running from here on, so the context may only be touched under the lock.
    PulseLock lock(loop_);
    if (libpulse().pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        refused();
        return;
    }
    settleHandshake(true);
}

void Connection::settleHandshake(bool wait) {
    // A stopped server's socket still takes the connection; its handshake never comes.
    const auto ended = [this] {
        // Ready, failed and terminated all end the handshake; the states in between still count as
        // good.
        const auto state = libpulse().pa_context_get_state(context_);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    const bool settled = wait ? waitUntil(ended) : ended();
    if (!settled) {
        // The context is left connecting, so awaitHandshake can still pick up a late answer.
        result_ = ConnectResult::notAnswering;
        failure_ = "the sound server did not answer";
        return;
    }
    if (libpulse().pa_context_get_state(context_) != PA_CONTEXT_READY) {
        refused();
        return;
    }
    result_ = ConnectResult::ready;
    // Removes the text left by the initial value or by an earlier wait that ran out.
    failure_.clear();
}

void Connection::awaitHandshake(bool wait) {
    if (result_ != ConnectResult::notAnswering || !context_) return;
    PulseLock lock(loop_);
    settleHandshake(wait);
}

// A pending handshake gets another wait first, and the connection is kept if it is still pending
// or now alive. One that was refused or has since dropped is replaced. The reference holds until
// the next call of connection() or drop().
Connection& KeptConnection::connection() {
    if (connection_ && connection_->result() == ConnectResult::notAnswering) connection_->awaitHandshake();
    const bool keep = connection_ && (connection_->result() == ConnectResult::notAnswering || connection_->alive());
    if (!keep) connection_ = std::make_unique<Connection>(clientName_);
    return *connection_;
}

void Connection::refused() {
    // Access refused is told apart as denied; other errors count as noServer.
    const int error = libpulse().pa_context_errno(context_);
    result_ = error == PA_ERR_ACCESS ? ConnectResult::denied : ConnectResult::noServer;
    const char* text = libpulse().pa_strerror(error);
    failure_ = text ? text : "unknown error";
}

// The order matters. Stopping the loop joins its thread, so the context can then be used without
// the lock, and this must run neither on that thread nor with the lock held. The callback is
// removed before disconnecting, or the termination would be reported as a drop. The loop is freed
// last because the context uses its API.
Connection::~Connection() {
    if (loop_) libpulse().pa_threaded_mainloop_stop(loop_);
    if (context_) {
        libpulse().pa_context_set_state_callback(context_, nullptr, nullptr);
        libpulse().pa_context_disconnect(context_);
        libpulse().pa_context_unref(context_);
    }
    if (loop_) libpulse().pa_threaded_mainloop_free(loop_);
}

bool Connection::alive() {
    // A ready result also guarantees that loop_ and context_ exist.
    if (result_ != ConnectResult::ready) return false;
    PulseLock lock(loop_);
    return libpulse().pa_context_get_state(context_) == PA_CONTEXT_READY;
}

namespace {

// The bound of one wait: set on the loop thread when answerWait has passed.
struct WaitBound {
    pa_threaded_mainloop* loop;
    bool expired = false;
};

void onWaitBound(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    auto* bound = static_cast<WaitBound*>(userdata);
    // The callback holds the loop lock, as does the waiter whenever it reads the flag, so a plain
    // bool is enough.
    bound->expired = true;
    libpulse().pa_threaded_mainloop_signal(bound->loop, 0);
}

}  // namespace

bool Connection::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // The flag describes the latest wait only. While the loop below sleeps,
    // pa_threaded_mainloop_wait gives up the lock so callbacks can run. A wake-up may belong to
    // something else, so the condition is tested again each time.
    unanswered_ = false;
    if (done()) return true;
    WaitBound bound{loop_};
    // A limit of 500 ms becomes 500000 microseconds; one of 10 s is cut to answerWait, 3000000.
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(std::min(limit, answerWait)).count();
    pa_time_event* timer = libpulse().pa_context_rttime_new(context_, libpulse().pa_rtclock_now() + static_cast<pa_usec_t>(wait),
                                                            &onWaitBound, &bound);
    while (!done() && !bound.expired) libpulse().pa_threaded_mainloop_wait(loop_);
    // The timer points at bound on this stack frame, so it has to go before the function returns.
    if (timer) libpulse().pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    // Tested once more, so an answer that arrived together with the timeout still counts.
    unanswered_ = !done();
    return !unanswered_;
}

bool Connection::wait(pa_operation* operation) {
    if (!operation) return false;
    if (!waitUntil([operation] { return libpulse().pa_operation_get_state(operation) != PA_OPERATION_RUNNING; })) {
        // Its callback never runs now, whatever the server says later.
        libpulse().pa_operation_cancel(operation);
    }
    // A cancelled operation reads as not done here. Done only means the server replied; a callback
    // may still have been told of an error.
    const bool done = libpulse().pa_operation_get_state(operation) == PA_OPERATION_DONE;
    libpulse().pa_operation_unref(operation);
    return done;
}

namespace {

// Lives on the stack of readInputSources. wait cancels an unanswered operation before returning,
// so no callback reaches it afterwards.
struct SourceQuery {
    Connection* connection;
    InputSources sources;
    bool complete = false;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<SourceQuery*>(userdata);
    if (info && info->default_source_name) query->sources.defaultName = info->default_source_name;
    query->connection->signal();
}

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* query = static_cast<SourceQuery*>(userdata);
    // The list arrives one source per call, then a last call without a source: positive eol for a
    // full list, negative for a failure. Only that call wakes the waiter.
    if (eol != 0) {
        query->complete = eol > 0;
        query->connection->signal();
        return;
    }
    // Checked before the filter below, so a default that is a monitor still counts as listed.
    if (info && info->name && query->sources.defaultName == info->name) query->sources.defaultListed = true;
    if (!info || !info->name || info->monitor_of_sink != PA_INVALID_INDEX || info->sample_spec.channels < 1) return;
    query->sources.inputs.push_back(
        SourceSpec{info->index, info->name, info->sample_spec, info->description ? info->description : info->name});
}

}  // namespace

std::optional<InputSources> readInputSources(Connection& connection) {
    if (connection.result() != ConnectResult::ready) return std::nullopt;
    SourceQuery query{&connection, {}};
    PulseLock lock(connection.loop());
    pa_context* context = connection.context();
    // The server info has to come first, because onSourceInfo compares each source with the
    // default name it stored.
    if (!connection.wait(libpulse().pa_context_get_server_info(context, onServerInfo, &query)) ||
        !connection.wait(libpulse().pa_context_get_source_info_list(context, onSourceInfo, &query)) ||
        !query.complete) {
        return std::nullopt;
    }
    return std::move(query.sources);
}

// Returns a pointer into sources.inputs, valid only while that vector is unchanged. If the
// selected name is gone and the default is a monitor, neither is found among the inputs and the
// first input is used.
const SourceSpec* recordingSource(const InputSources& sources, const std::string& selected) {
    const auto named = [&](const std::string& name) -> const SourceSpec* {
        if (name.empty()) return nullptr;
        const auto found = std::find_if(sources.inputs.begin(), sources.inputs.end(),
                                        [&](const SourceSpec& source) { return source.name == name; });
        return found == sources.inputs.end() ? nullptr : &*found;
    };
    if (const SourceSpec* chosen = named(selected)) return chosen;
    if (const SourceSpec* fallback = named(sources.defaultName)) return fallback;
    return sources.inputs.empty() ? nullptr : &sources.inputs.front();
}

std::optional<ServerInfo> readServerInfo(Connection& connection) {
    if (connection.result() != ConnectResult::ready) return std::nullopt;
    struct Query {
        Connection* connection;
        ServerInfo info;
    } query{&connection, {}};
    // Captures nothing, so it converts to the C callback type; the query travels through userdata.
    const auto onInfo = [](pa_context*, const pa_server_info* info, void* userdata) {
        auto* asked = static_cast<Query*>(userdata);
        if (info && info->server_name) asked->info.serverName = info->server_name;
        if (info && info->default_source_name) asked->info.defaultSource = info->default_source_name;
        asked->connection->signal();
    };
    PulseLock lock(connection.loop());
    if (!connection.wait(libpulse().pa_context_get_server_info(connection.context(), onInfo, &query))) return std::nullopt;
    return std::move(query.info);
}

// Looks anywhere in the name, so "PulseAudio (on PipeWire 1.0.5)" matches. Case matters.
bool isPipeWire(const ServerInfo& info) { return info.serverName.find("PipeWire") != std::string::npos; }

// Only the arrival of a reply counts, its content is ignored. waitUntil caps the bound at
// answerWait.
bool Connection::answersWithin(std::chrono::milliseconds bound) {
    auto& pa = libpulse();
    const auto onInfo = [](pa_context*, const pa_server_info*, void* userdata) {
        static_cast<Connection*>(userdata)->signal();
    };
    pa_operation* operation = pa.pa_context_get_server_info(context_, onInfo, this);
    if (!operation) return false;
    const bool done = waitUntil([&] { return pa.pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, bound);
    if (!done) pa.pa_operation_cancel(operation);
    // An operation also stops running when the connection ends, so the wait succeeding is not
    // enough: only the done state counts as an answer.
    const bool answered = pa.pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa.pa_operation_unref(operation);
    return answered;
}

}  // namespace platform::audio::pulse

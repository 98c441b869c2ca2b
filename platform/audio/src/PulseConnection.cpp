#include "PulseConnection.h"

#include <stdexcept>

namespace platform::audio::pulse {

namespace {

void onContextState(pa_context* context, void* userdata) {
    auto* loop = static_cast<pa_threaded_mainloop*>(userdata);
    switch (libpulse().pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        libpulse().pa_threaded_mainloop_signal(loop, 0);
        break;
    default:
        break;
    }
}

}  // namespace

Connection::Connection(const std::string& clientName) {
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
    libpulse().pa_context_set_state_callback(context_, onContextState, loop_);
    if (libpulse().pa_threaded_mainloop_start(loop_) < 0) return;

    PulseLock lock(loop_);
    if (libpulse().pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        refused();
        return;
    }
    for (;;) {
        const auto state = libpulse().pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) {
            result_ = ConnectResult::ready;
            failure_.clear();
            return;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            refused();
            return;
        }
        libpulse().pa_threaded_mainloop_wait(loop_);
    }
}

void Connection::refused() {
    const int error = libpulse().pa_context_errno(context_);
    result_ = error == PA_ERR_ACCESS ? ConnectResult::denied : ConnectResult::noServer;
    const char* text = libpulse().pa_strerror(error);
    failure_ = text ? text : "unknown error";
}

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
    if (result_ != ConnectResult::ready) return false;
    PulseLock lock(loop_);
    return libpulse().pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool Connection::wait(pa_operation* operation) {
    if (!operation) return false;
    while (libpulse().pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        libpulse().pa_threaded_mainloop_wait(loop_);
    }
    libpulse().pa_operation_unref(operation);
    return true;
}

namespace {

struct SourceQuery {
    Connection* connection;
    std::unique_ptr<SourceSpec> found;
};

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* query = static_cast<SourceQuery*>(userdata);
    if (eol == 0 && info && info->monitor_of_sink == PA_INVALID_INDEX && info->sample_spec.channels >= 1) {
        query->found = std::make_unique<SourceSpec>(
            SourceSpec{info->name, info->sample_spec, info->description ? info->description : info->name});
    }
    if (eol != 0) query->connection->signal();
}

}  // namespace

std::unique_ptr<SourceSpec> findInputSource(Connection& connection, const std::string& name) {
    if (connection.result() != ConnectResult::ready) return nullptr;
    SourceQuery query{&connection, nullptr};
    PulseLock lock(connection.loop());
    const char* wanted = name.empty() ? "@DEFAULT_SOURCE@" : name.c_str();
    connection.wait(libpulse().pa_context_get_source_info_by_name(connection.context(), wanted, onSourceInfo, &query));
    return std::move(query.found);
}

}  // namespace platform::audio::pulse

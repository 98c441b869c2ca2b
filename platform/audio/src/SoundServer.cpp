/*
 * Asks a PulseAudio server which input sources it has and whether another process is playing on
 * the default sink. Each question has its own kept connection, locked for the whole call, so
 * callers of the same question take turns. The playback check runs three queries in order, each
 * using what the callbacks stored in PlaybackQuery for the one before. Failures come back as an
 * empty list or false, just like a genuine empty answer.
 */
#include "platform/audio/SoundServer.h"

#include "PulseConnection.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include <unistd.h>

namespace platform::audio {

namespace {

using pulse::Connection;
using pulse::ConnectResult;
using pulse::PulseLock;

struct PlaybackQuery {
    Connection* connection;
    std::string defaultSink;
    // Stays at this value when no sink was reported, which ends the check with false.
    std::uint32_t sinkIndex = PA_INVALID_INDEX;
    bool otherPlaying = false;
};

// Signals even without info, so the waiting caller wakes and finds defaultSink empty.
void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<PlaybackQuery*>(userdata);
    if (info && info->default_sink_name) query->defaultSink = info->default_sink_name;
    query->connection->signal();
}

// Runs once per sink with eol 0, then once more with a nonzero eol at the end or on an error; only
// that last call wakes the caller.
void onDefaultSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<PlaybackQuery*>(userdata);
    if (eol == 0 && info) query->sinkIndex = info->index;
    if (eol != 0) query->connection->signal();
}

// A stream that carries no process id counts as another process.
bool isThisProcess(const pa_proplist* properties) {
    const char* pid = pulse::libpulse().pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID);
    return pid && std::string_view(pid) == std::to_string(::getpid());
}

void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
    auto* query = static_cast<PlaybackQuery*>(userdata);
    if (eol != 0) {
        query->connection->signal();
        return;
    }
    // A corked stream is paused and does not count, nor does one on another sink. The flag is only
    // ever set, so one match decides whatever the order.
    if (info && info->sink == query->sinkIndex && !info->corked && !isThisProcess(info->proplist)) {
        query->otherPlaying = true;
    }
}

}  // namespace

namespace {

// Kept for the process's life, never destroyed: a worker may still ask during the exit.
pulse::KeptConnection& devicesConnection() {
    static auto* const kept = new pulse::KeptConnection("Talvero Vurer devices");
    return *kept;
}
pulse::KeptConnection& playbackConnection() {
    static auto* const kept = new pulse::KeptConnection("Talvero Vurer playback check");
    return *kept;
}

}  // namespace

std::vector<SoundServerSource> listSoundServerSources() {
    pulse::KeptConnection& kept = devicesConnection();
    std::lock_guard lock(kept.lock());
    std::optional<pulse::InputSources> sources;
    for (int attempt = 0; attempt < 2 && !sources; ++attempt) {
        Connection& connection = kept.connection();
        sources = pulse::readInputSources(connection);
        // Only a connection that was ready and then went away earns the second attempt. A server
        // that stayed silent is not asked again, which would double the wait.
        if (sources || connection.result() != ConnectResult::ready || connection.unanswered()) break;
        kept.drop();  // it went while answering: a server started since is asked
    }
    if (!sources) return {};
    std::vector<SoundServerSource> listed;
    for (const auto& source : sources->inputs) {
        listed.push_back(SoundServerSource{source.index, source.name, source.description, source.spec.channels});
    }
    return listed;
}

bool isOtherProcessPlaying() {
    pulse::KeptConnection& kept = playbackConnection();
    std::lock_guard keptLock(kept.lock());
    Connection& connection = kept.connection();
    if (connection.result() != ConnectResult::ready) return false;
    PlaybackQuery query{&connection, {}, PA_INVALID_INDEX, false};
    PulseLock lock(connection.loop());
    pa_context* context = connection.context();
    if (!connection.wait(pulse::libpulse().pa_context_get_server_info(context, onServerInfo, &query)) || query.defaultSink.empty()) {
        return false;
    }
    // The wait can succeed without any sink having been reported, so the index is tested as well.
    if (!connection.wait(pulse::libpulse().pa_context_get_sink_info_by_name(context, query.defaultSink.c_str(), onDefaultSink, &query)) ||
        query.sinkIndex == PA_INVALID_INDEX) {
        return false;
    }
    if (!connection.wait(pulse::libpulse().pa_context_get_sink_input_info_list(context, onSinkInput, &query))) return false;
    return query.otherPlaying;
}

}  // namespace platform::audio

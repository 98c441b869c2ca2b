#include "platform/audio/SoundServer.h"

#include "PulseConnection.h"

#include <cstdlib>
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
    std::uint32_t sinkIndex = PA_INVALID_INDEX;
    bool otherPlaying = false;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<PlaybackQuery*>(userdata);
    if (info && info->default_sink_name) query->defaultSink = info->default_sink_name;
    query->connection->signal();
}

void onDefaultSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<PlaybackQuery*>(userdata);
    if (eol == 0 && info) query->sinkIndex = info->index;
    if (eol != 0) query->connection->signal();
}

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
    if (info && info->sink == query->sinkIndex && !info->corked && !isThisProcess(info->proplist)) {
        query->otherPlaying = true;
    }
}

}  // namespace

std::vector<SoundServerSource> listSoundServerSources() {
    Connection connection("Talvero Vurer devices");
    const auto sources = pulse::readInputSources(connection);
    if (!sources) return {};
    std::vector<SoundServerSource> listed;
    for (const auto& source : sources->inputs) {
        listed.push_back(SoundServerSource{source.index, source.name, source.description, source.spec.channels});
    }
    return listed;
}

bool isOtherProcessPlaying() {
    Connection connection("Talvero Vurer playback check");
    if (connection.result() != ConnectResult::ready) return false;
    PlaybackQuery query{&connection, {}, PA_INVALID_INDEX, false};
    PulseLock lock(connection.loop());
    pa_context* context = connection.context();
    if (!connection.wait(pulse::libpulse().pa_context_get_server_info(context, onServerInfo, &query)) || query.defaultSink.empty()) {
        return false;
    }
    if (!connection.wait(pulse::libpulse().pa_context_get_sink_info_by_name(context, query.defaultSink.c_str(), onDefaultSink, &query)) ||
        query.sinkIndex == PA_INVALID_INDEX) {
        return false;
    }
    if (!connection.wait(pulse::libpulse().pa_context_get_sink_input_info_list(context, onSinkInput, &query))) return false;
    return query.otherPlaying;
}

}  // namespace platform::audio

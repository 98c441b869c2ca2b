#include "platform/audio/SoundServerSourceWatch.h"

#include "PulseConnection.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace platform::audio {

namespace {

using pulse::Connection;
using pulse::ConnectResult;
using pulse::PulseLock;

// How often a server that does not answer is asked again: a failed connect
// costs next to nothing, and a server started meanwhile is seen this soon.
constexpr auto retryInterval = std::chrono::seconds(1);
// How often a connected server is asked whether it still answers: one that
// hangs (its process stopped) sends no event and does not drop the connection.
// The question is small, so it is asked often, and its answer waited for
// less than a read's: the watch tells of the hang itself, so the places
// need not wait a read's bound again before they say so.
constexpr auto heartbeatInterval = std::chrono::seconds(1);
constexpr auto heartbeatWait = std::chrono::milliseconds(2000);
// How many heartbeats after one of PipeWire's own clients came or went ask a
// new connection for the default source (a connection each).
constexpr int defaultAsksAfterClientChange = 3;
constexpr const char* clientName = "Talvero Vurer device watch";

class PulseSourceWatch final : public SoundServerSourceWatch {
public:
    PulseSourceWatch(std::function<void()> changed, std::function<void()> unanswered)
        : changed_(std::move(changed)), unanswered_(std::move(unanswered)), thread_([this](std::stop_token stop) { run(stop); }) {}

    ~PulseSourceWatch() override {
        {
            std::lock_guard lock(mutex_);
            thread_.request_stop();
        }
        wake_.notify_all();
    }

private:
    void run(const std::stop_token& stop) {
        // Whether the server answered at the last attempt; nothing before the first. Each
        // change is told, the first answer too: what was read before the watch began may
        // no longer hold by then.
        std::optional<bool> answered;
        while (!stop.stop_requested()) {
            {
                Connection connection(clientName, [this] { dropped(); });
                // A stuck server's handshake is waited on, not tried anew: its queue of
                // connections not yet taken is short, and the application's questions need it.
                while (connection.result() == ConnectResult::notAnswering && !stop.stop_requested()) {
                    if (answered != false) {
                        answered = false;
                        changed_();  // it is there but does not answer
                    }
                    connection.awaitHandshake();
                }
                if (stop.stop_requested()) return;
                if (subscribe(connection)) {
                    answered = true;
                    // What a new client is told the default is, where a kept one may not be told.
                    std::optional<std::string> defaultSource = pipeWire_ ? askedDefault() : std::nullopt;
                    int defaultAsksLeft = 0;
                    changed_();  // the server is there (again)
                    std::unique_lock lock(mutex_);
                    for (;;) {
                        wake_.wait_for(lock, heartbeatInterval,
                                       [&] { return dropped_ || clientsChanged_ || stop.stop_requested(); });
                        if (dropped_ || stop.stop_requested()) break;
                        // A session manager may take the default with it a moment after its client goes,
                        // or choose one a moment after it comes: asked at a few heartbeats from then.
                        if (clientsChanged_) defaultAsksLeft = defaultAsksAfterClientChange;
                        clientsChanged_ = false;
                        lock.unlock();
                        const bool answers = stillAnswers(connection);
                        if (answers && defaultAsksLeft > 0) {
                            --defaultAsksLeft;
                            const std::optional<std::string> now = askedDefault();
                            if (now && defaultSource && *now != *defaultSource) changed_();
                            if (now) defaultSource = now;
                        }
                        lock.lock();
                        // Hung: left for a new connection, whose handshake is its first answer
                        // (a hung connection may stay slow for long after the server goes on).
                        if (!answers) {
                            lock.unlock();
                            if (unanswered_) unanswered_();
                            lock.lock();
                            break;
                        }
                    }
                    dropped_ = false;
                    lock.unlock();
                    unsubscribe(connection);
                    if (stop.stop_requested()) return;
                    answered = false;
                    changed_();  // it went, or hangs
                } else if (answered != false) {
                    answered = false;
                    changed_();
                }
            }
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, retryInterval, [&] { return stop.stop_requested(); });
        }
    }

    bool subscribe(Connection& connection) {
        if (connection.result() != ConnectResult::ready) return false;
        const auto info = pulse::readServerInfo(connection);
        pipeWire_ = info && pulse::isPipeWire(*info);
        PulseLock lock(connection.loop());
        pa_context* context = connection.context();
        auto& pa = pulse::libpulse();
        pa.pa_context_set_subscribe_callback(context, &PulseSourceWatch::onEvent, this);
        // PipeWire's pulse server sends no event when its session manager ends and the
        // default it chose goes with it (and keeps telling a kept connection the old
        // one), nor always when one starts; but it lists PipeWire's own clients, the
        // session manager's among them, whose coming and going is told.
        const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER |
                                                              (pipeWire_ ? PA_SUBSCRIPTION_MASK_CLIENT : 0));
        SubscribeReply reply{&connection};
        pa_operation* operation = pa.pa_context_subscribe(context, mask, &onSubscribed, &reply);
        if (!connection.wait(operation) || !reply.accepted) return false;
        nativeClients_.clear();
        {
            std::lock_guard guard(mutex_);
            clientsChanged_ = false;
        }
        if (pipeWire_) {
            if (pa_operation* listing = pa.pa_context_get_client_info_list(context, &onClientListed, this)) {
                pa.pa_operation_unref(listing);
            }
        }
        return true;
    }

    // The server's default source as a new client is told it; nothing when none answers.
    static std::optional<std::string> askedDefault() {
        Connection fresh(clientName);
        const auto info = pulse::readServerInfo(fresh);
        return info ? std::optional<std::string>(info->defaultSource) : std::nullopt;
    }

    // Loop thread, loop lock held: whether a client the server lists is one of
    // PipeWire's own not known yet (its pulse server's clients, ours among them, say they are).
    bool keptAsNative(const pa_client_info* info) {
        if (!info) return false;
        auto& pa = pulse::libpulse();
        const char* api = info->proplist ? pa.pa_proplist_gets(info->proplist, "client.api") : nullptr;
        const char* name = info->proplist ? pa.pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME) : nullptr;
        if ((api && std::string_view(api) == "pipewire-pulse") || (name && std::string_view(name) == clientName)) return false;
        return nativeClients_.insert(info->index).second;
    }

    // Loop thread, loop lock held: the clients there when the watch began, and each new one.
    static void onClientListed(pa_context*, const pa_client_info* info, int eol, void* userdata) {
        if (eol == 0) static_cast<PulseSourceWatch*>(userdata)->keptAsNative(info);
    }
    static void onClientCame(pa_context*, const pa_client_info* info, int eol, void* userdata) {
        auto* self = static_cast<PulseSourceWatch*>(userdata);
        if (eol == 0 && self->keptAsNative(info)) self->clientsChanged();
    }

    // Loop thread, loop lock held.
    void clientsChanged() {
        std::lock_guard lock(mutex_);
        clientsChanged_ = true;
        wake_.notify_all();
    }

    // One small question, bounded by heartbeatWait.
    static bool stillAnswers(Connection& connection) {
        PulseLock lock(connection.loop());
        return connection.answersWithin(heartbeatWait);
    }

    struct SubscribeReply {
        Connection* connection;
        bool accepted = false;
    };

    // Loop thread, loop lock held.
    static void onSubscribed(pa_context*, int success, void* userdata) {
        auto* reply = static_cast<SubscribeReply*>(userdata);
        reply->accepted = success != 0;
        reply->connection->signal();
    }

    void unsubscribe(Connection& connection) {
        PulseLock lock(connection.loop());
        pulse::libpulse().pa_context_set_subscribe_callback(connection.context(), nullptr, nullptr);
    }

    // Loop thread, loop lock held.
    void dropped() {
        std::lock_guard lock(mutex_);
        dropped_ = true;
        wake_.notify_all();
    }

    // Loop thread, loop lock held: a source was added, removed or changed,
    // the server's defaults changed, or (on PipeWire) a client came or went.
    static void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
        auto* self = static_cast<PulseSourceWatch*>(userdata);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_CLIENT) {
            const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
                if (self->nativeClients_.erase(index) > 0) self->clientsChanged();
            } else if (kind == PA_SUBSCRIPTION_EVENT_NEW) {
                if (pa_operation* asked = pulse::libpulse().pa_context_get_client_info(context, index, &onClientCame, self)) {
                    pulse::libpulse().pa_operation_unref(asked);
                }
            }
            return;
        }
        if (facility != PA_SUBSCRIPTION_EVENT_SOURCE && facility != PA_SUBSCRIPTION_EVENT_SERVER) return;
        self->changed_();
    }

    std::function<void()> changed_;
    std::function<void()> unanswered_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool dropped_ = false;
    bool clientsChanged_ = false;  // one of PipeWire's own clients came or went
    bool pipeWire_ = false;        // the watch's thread only
    std::set<std::uint32_t> nativeClients_;  // loop thread, loop lock held
    // Last: it stops before the members above go.
    std::jthread thread_;
};

}  // namespace

std::unique_ptr<SoundServerSourceWatch> watchSoundServerSources(std::function<void()> changed,
                                                                std::function<void()> unanswered) {
    return std::make_unique<PulseSourceWatch>(std::move(changed), std::move(unanswered));
}

}  // namespace platform::audio

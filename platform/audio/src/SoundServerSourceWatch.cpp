#include "platform/audio/SoundServerSourceWatch.h"

#include "PulseConnection.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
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
                Connection connection("Talvero Vurer device watch", [this] { dropped(); });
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
                    // PipeWire's pulse server sends no event when its session manager ends and
                    // the default source goes with it, and tells a kept connection the old one:
                    // the default is asked anew at each heartbeat.
                    std::optional<std::string> defaultSource = askedDefault();
                    changed_();  // the server is there (again)
                    std::unique_lock lock(mutex_);
                    while (!wake_.wait_for(lock, heartbeatInterval, [&] { return dropped_ || stop.stop_requested(); })) {
                        lock.unlock();
                        const bool answers = stillAnswers(connection);
                        if (answers) {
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
        PulseLock lock(connection.loop());
        pa_context* context = connection.context();
        pulse::libpulse().pa_context_set_subscribe_callback(context, &PulseSourceWatch::onEvent, this);
        const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
        SubscribeReply reply{&connection};
        pa_operation* operation = pulse::libpulse().pa_context_subscribe(context, mask, &onSubscribed, &reply);
        return connection.wait(operation) && reply.accepted;
    }

    // The server's default source as a new client is told it; nothing when none answers.
    static std::optional<std::string> askedDefault() {
        const auto sources = pulse::readInputSourcesAnew("Talvero Vurer device watch");
        return sources ? std::optional<std::string>(sources->defaultName) : std::nullopt;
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
    // or the server's defaults changed.
    static void onEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* userdata) {
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if (facility != PA_SUBSCRIPTION_EVENT_SOURCE && facility != PA_SUBSCRIPTION_EVENT_SERVER) return;
        static_cast<PulseSourceWatch*>(userdata)->changed_();
    }

    std::function<void()> changed_;
    std::function<void()> unanswered_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool dropped_ = false;
    // Last: it stops before the members above go.
    std::jthread thread_;
};

}  // namespace

std::unique_ptr<SoundServerSourceWatch> watchSoundServerSources(std::function<void()> changed,
                                                                std::function<void()> unanswered) {
    return std::make_unique<PulseSourceWatch>(std::move(changed), std::move(unanswered));
}

}  // namespace platform::audio

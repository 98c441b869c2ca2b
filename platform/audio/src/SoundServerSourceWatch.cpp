#include "platform/audio/SoundServerSourceWatch.h"

#include "PulseConnection.h"

#include <utility>

namespace platform::audio {

namespace {

using pulse::Connection;
using pulse::ConnectResult;
using pulse::PulseLock;

class PulseSourceWatch final : public SoundServerSourceWatch {
public:
    explicit PulseSourceWatch(std::function<void()> changed)
        : changed_(std::move(changed)), connection_("Talvero Vurer device watch") {
        if (connection_.result() != ConnectResult::ready) return;
        PulseLock lock(connection_.loop());
        pa_context* context = connection_.context();
        pulse::libpulse().pa_context_set_subscribe_callback(context, &PulseSourceWatch::onEvent, this);
        pa_operation* operation = pulse::libpulse().pa_context_subscribe(
            context, PA_SUBSCRIPTION_MASK_SOURCE, &PulseSourceWatch::onSubscribed, this);
        subscribed_ = operation != nullptr && connection_.wait(operation) && accepted_;
    }

    ~PulseSourceWatch() override {
        if (connection_.result() != ConnectResult::ready) return;
        PulseLock lock(connection_.loop());
        pulse::libpulse().pa_context_set_subscribe_callback(connection_.context(), nullptr, nullptr);
        // The connection's destructor then stops the loop thread: no event runs after this.
    }

    bool watching() const override { return subscribed_; }

private:
    // Loop thread, loop lock held.
    static void onSubscribed(pa_context*, int success, void* userdata) {
        auto* self = static_cast<PulseSourceWatch*>(userdata);
        self->accepted_ = success != 0;
        self->connection_.signal();
    }

    // Loop thread, loop lock held: a source was added, removed or changed.
    static void onEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* userdata) {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) return;
        static_cast<PulseSourceWatch*>(userdata)->changed_();
    }

    std::function<void()> changed_;
    bool accepted_ = false;  // written on the loop thread while the constructor waits
    bool subscribed_ = false;
    // Last: its loop thread stops before the members above go.
    Connection connection_;
};

}  // namespace

std::unique_ptr<SoundServerSourceWatch> watchSoundServerSources(std::function<void()> changed) {
    return std::make_unique<PulseSourceWatch>(std::move(changed));
}

}  // namespace platform::audio

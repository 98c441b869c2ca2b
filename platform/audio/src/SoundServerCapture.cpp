#include "platform/audio/AudioCapture.h"

#include "platform/audio/AudioError.h"

#include "PulseConnection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace platform::audio {

namespace {

using pulse::Connection;
using pulse::ConnectResult;
using pulse::PulseLock;

// How long start waits for the first buffer before it gives up.
constexpr auto firstBufferTimeout = std::chrono::seconds(2);
// How long a check listens for audio: a working source sends its first
// fragment within tens of milliseconds.
constexpr auto hearingWait = std::chrono::milliseconds(1500);
static_assert(2 * hearingWait <= hearingTime, "two listens fit in what callers allow");
// How long a server whose stream never became ready is given to answer a
// small question: one that does is there but links no stream to a source.
constexpr auto stillThereWait = std::chrono::milliseconds(1000);
// How long a read that checks the link waits for its stream: a server that
// links one does so within tens of milliseconds, and the read with its
// answersQuickly stays well within what a caller allows a read.
constexpr auto linkWait = std::chrono::milliseconds(1000);
constexpr const char* unlinkedFailure =
    "the sound server answers, but it connected the recording to no microphone, so no sound came from it";

// Loop lock held. Whether the server answers a small question within
// stillThereWait (a stream that stays unready on a server that answers is
// one its session manager never linked).
bool answersQuickly(Connection& connection) { return connection.answersWithin(stillThereWait); }

// A question to the server asked by one caller at a time: whoever comes while
// it is out waits for it and takes its answer (the asker's never throws).
class SharedQuestion {
public:
    template <typename Question>
    CaptureStatus ask(Question&& question) {
        std::unique_lock lock(mutex_);
        if (asking_) {
            const std::uint64_t round = rounds_;
            answered_.wait(lock, [&] { return rounds_ != round; });
            return last_;
        }
        asking_ = true;
        lock.unlock();
        CaptureStatus answer = question();
        lock.lock();
        last_ = answer;
        ++rounds_;
        asking_ = false;
        answered_.notify_all();
        return answer;
    }

private:
    std::mutex mutex_;
    std::condition_variable answered_;
    bool asking_ = false;
    std::uint64_t rounds_ = 0;
    CaptureStatus last_;
};

class SoundServerCapture final : public AudioCaptureSource {
public:
    explicit SoundServerCapture(std::string clientName)
        : clientName_(std::move(clientName)),
          probe_(clientName_),
          notifier_([this](std::stop_token stop) { runNotifier(stop); }) {}

    ~SoundServerCapture() override {
        stop();
        {
            std::lock_guard lock(notifyMutex_);
            notifier_.request_stop();
        }
        notifyCondition_.notify_all();
    }

    // One question at a time: a caller that comes while one waits for the
    // server takes its answer rather than queuing behind it for a question
    // of its own (a stuck server would hold each for answerWait in turn).
    CaptureStatus status() override { return asked_.ask([this] { return askServer(); }); }

    // The question itself, on the probe connection.
    CaptureStatus askServer() {
        std::lock_guard lock(probe_.lock());
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A kept connection answers at once; one the server dropped, or
            // that found none, is made anew: the server may have come since.
            Connection& probe = probe_.connection();
            switch (probe.result()) {
            case ConnectResult::denied: return {CaptureAccess::denied, probe.failure()};
            case ConnectResult::noServer: return {CaptureAccess::noServer, probe.failure()};
            case ConnectResult::notAnswering: return {CaptureAccess::notAnswering, probe.failure()};
            case ConnectResult::ready: break;
            }
            // Asked on a connection of its own, made for this read (see freshConnection).
            Connection fresh(clientName_);
            Connection& asked = fresh.result() == ConnectResult::ready ? fresh : probe;
            if (const auto sources = pulse::readInputSources(asked)) {
                if (sources->inputs.empty()) return {CaptureAccess::noInput, {}};
                const pulse::SourceSpec* source = pulse::recordingSource(*sources, selected());
                const std::string name = source ? source->name : std::string();
                // No default source: its session manager may not run, and then
                // nothing links a recording. Where a default exists it does, but
                // for a server found linking nothing since: a session manager
                // started again may link nothing either, whatever default it
                // chose. Checked until a recording is linked again.
                if (source && (!sources->defaultListed || unlinkedSeen_)) {
                    switch (linkOf(asked, *source)) {
                    case Link::unlinked: unlinkedSeen_ = true; return {CaptureAccess::notLinked, unlinkedFailure, name};
                    case Link::linked: unlinkedSeen_ = false; break;
                    case Link::unknown: break;
                    }
                }
                return {CaptureAccess::granted, {}, name};
            }
            // Silent, not gone: it is asked on the same connection next time.
            if (probe.unanswered()) return {CaptureAccess::notAnswering, "the sound server did not answer"};
            probe_.drop();  // it went while answering
        }
        return {CaptureAccess::noServer, "the sound server went away while answering"};
    }

    // One listen at a time in the same way: every place that checks while
    // one listens takes what it heard, and the source is opened once.
    CaptureStatus hear() override { return heard_.ask([this] { return listenToSource(); }); }

    CaptureStatus listenToSource() {
        const CaptureStatus answer = status();
        if (answer.access != CaptureAccess::granted) return answer;
        // Listened to on a connection of its own (see freshConnection).
        Connection listener(clientName_);
        switch (listener.result()) {
        case ConnectResult::denied: return {CaptureAccess::denied, listener.failure()};
        case ConnectResult::notAnswering: return {CaptureAccess::notAnswering, listener.failure()};
        case ConnectResult::noServer: return {CaptureAccess::noServer, "the sound server went away while answering"};
        case ConnectResult::ready: break;
        }
        // A source just plugged in, made default or woken from suspend may
        // send zeros, or nothing, while its device starts, and the first
        // listen is what wakes it: only a second listen, to the source a
        // start would take by then, that finds no sound either tells it silent.
        CaptureStatus heard{CaptureAccess::silent, {}};
        for (int round = 0; round < 2 && heard.access == CaptureAccess::silent; ++round) {
            const auto sources = pulse::readInputSources(listener);
            if (!sources) {
                if (listener.unanswered()) return {CaptureAccess::notAnswering, "the sound server did not answer"};
                return {CaptureAccess::noServer, "the sound server went away while answering"};
            }
            const pulse::SourceSpec* source = pulse::recordingSource(*sources, selected());
            if (!source) return {CaptureAccess::noInput, {}};
            heard = listen(listener, *source);
            heard.source = source->name;
            if (heard.access == CaptureAccess::notLinked) unlinkedSeen_ = true;
            if (heard.access == CaptureAccess::granted) unlinkedSeen_ = false;
        }
        return heard;
    }

    void selectSource(const std::string& uid) override {
        if (uid.empty()) return;
        const auto sources = pulse::readInputSources(connection());
        if (!sources) return;
        if (std::any_of(sources->inputs.begin(), sources->inputs.end(),
                        [&](const pulse::SourceSpec& source) { return source.name == uid; })) {
            std::lock_guard lock(selectedMutex_);
            selected_ = uid;
        }
    }

    std::optional<AudioFormat> inputFormat() override {
        auto source = currentSource();
        if (!source) return std::nullopt;
        return AudioFormat{static_cast<double>(source->spec.rate), source->spec.channels,
                           CommonFormat::float32, true};
    }

    std::string sourceDescription() override {
        auto source = currentSource();
        return source ? source->description : std::string();
    }

    void start(Tap tap, Interruption interruption) override {
        stop();
        freshConnection();
        auto source = currentSource();
        if (!source) throw AudioError(AudioError::Code::captureFailed, "No input source is available");
        format_ = AudioFormat{static_cast<double>(source->spec.rate), source->spec.channels,
                              CommonFormat::float32, true};
        tapBuffer_.emplace(format_, tapFrames);
        tapBuffer_->setFrameLength(tapFrames);
        pending_.clear();
        firstDelivered_ = false;
        {
            std::lock_guard lock(notifyMutex_);
            interruption_ = std::move(interruption);
            interruptionPending_ = false;
        }

        Connection& link = connection();
        std::string failure;
        bool silent = false;
        bool unlinked = false;
        {
            PulseLock lock(link.loop());
            tap_ = std::move(tap);
            pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, source->spec.rate, source->spec.channels};
            stream_ = pulse::libpulse().pa_stream_new(link.context(), "Dictation", &spec, nullptr);
            if (!stream_) {
                failure = pulse::libpulse().pa_strerror(pulse::libpulse().pa_context_errno(link.context()));
            } else {
                pulse::libpulse().pa_stream_set_state_callback(stream_, &SoundServerCapture::onState, this);
                pulse::libpulse().pa_stream_set_read_callback(stream_, &SoundServerCapture::onRead, this);
                pulse::libpulse().pa_stream_set_moved_callback(stream_, &SoundServerCapture::onMoved, this);
                pulse::libpulse().pa_stream_set_suspended_callback(stream_, &SoundServerCapture::onSuspended, this);
                const std::uint32_t frameBytes = 4u * source->spec.channels;
                pa_buffer_attr attr{};
                attr.maxlength = static_cast<std::uint32_t>(-1);
                attr.fragsize = frameBytes * (tapFrames / 2);
                if (pulse::libpulse().pa_stream_connect_record(stream_, source->name.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
                    failure = pulse::libpulse().pa_strerror(pulse::libpulse().pa_context_errno(link.context()));
                } else {
                    if (!link.waitUntil([this] { return pulse::libpulse().pa_stream_get_state(stream_) != PA_STREAM_CREATING; })) {
                        unlinked = answersQuickly(link);
                        if (unlinked) unlinkedSeen_ = true;
                        failure = unlinked ? std::string(unlinkedFailure) : "the sound server did not answer";
                    } else if (pulse::libpulse().pa_stream_get_state(stream_) != PA_STREAM_READY) {
                        failure = pulse::libpulse().pa_strerror(pulse::libpulse().pa_context_errno(link.context()));
                    }
                }
            }
        }
        if (failure.empty()) {
            unlinkedSeen_ = false;
            std::unique_lock lock(firstMutex_);
            if (!firstArrived_.wait_for(lock, firstBufferTimeout, [this] { return firstDelivered_.load(); })) {
                failure = "no audio arrived from the input source";
                silent = true;
            }
        }
        if (!failure.empty()) {
            stop();
            throw AudioError(silent     ? AudioError::Code::noAudio
                             : unlinked ? AudioError::Code::notLinked
                                        : AudioError::Code::captureFailed,
                             failure);
        }
    }

    void stop() override {
        if (connection_) {
            PulseLock lock(connection_->loop());
            if (stream_) {
                pulse::libpulse().pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pulse::libpulse().pa_stream_set_read_callback(stream_, nullptr, nullptr);
                pulse::libpulse().pa_stream_set_moved_callback(stream_, nullptr, nullptr);
                pulse::libpulse().pa_stream_set_suspended_callback(stream_, nullptr, nullptr);
                pulse::libpulse().pa_stream_disconnect(stream_);
                pulse::libpulse().pa_stream_unref(stream_);
                stream_ = nullptr;
            }
            tap_ = nullptr;
        }
        std::lock_guard lock(notifyMutex_);
        interruption_ = nullptr;
        interruptionPending_ = false;
    }

private:
    // The streaming connection, made anew when the server dropped it or it
    // found no server.
    Connection& connection() {
        // One still waiting for its handshake is waited on, not made again (see KeptConnection).
        if (connection_ && connection_->result() == ConnectResult::notAnswering) connection_->awaitHandshake();
        if (!connection_ || (connection_->result() != ConnectResult::notAnswering && !connection_->alive())) {
            stopStreamOnly();
            connection_ = std::make_unique<Connection>(clientName_);
        }
        return *connection_;
    }

    // Each start, read and check asks on a connection made for it: a kept
    // connection may keep telling the default the server had (PipeWire's
    // pulse server does once its session manager ended, taking the default
    // with it), so it would take another source than a read finds. One still
    // waiting for its handshake is kept (see KeptConnection).
    void freshConnection() {
        if (connection_ && connection_->result() == ConnectResult::ready) {
            stopStreamOnly();
            connection_.reset();
        }
    }

    void stopStreamOnly() {
        if (connection_ && stream_) {
            PulseLock lock(connection_->loop());
            pulse::libpulse().pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pulse::libpulse().pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pulse::libpulse().pa_stream_set_moved_callback(stream_, nullptr, nullptr);
            pulse::libpulse().pa_stream_set_suspended_callback(stream_, nullptr, nullptr);
            pulse::libpulse().pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }

    std::string selected() {
        std::lock_guard lock(selectedMutex_);
        return selected_;
    }

    // A short stream on the probe connection, whose data is only looked at.
    // Heard once a start's first buffer would be in and some sample is not
    // zero: a source may hand a few frames over as it resumes and nothing
    // after, and a muted or dead one sends only zeros (PipeWire's sources
    // always send, zeros when their device gives nothing), where a working
    // microphone's noise is never exactly zero for long.
    struct Listening {
        Connection* connection;
        std::size_t bytesWanted = 0;
        std::size_t bytes = 0;
        bool sound = false;
        bool heard = false;
    };

    // What a listen that heard nothing got, for the log: a source that sends
    // nothing is not one that sends zeros.
    static std::string whatCame(const Listening& listening, const pulse::SourceSpec& source) {
        const std::size_t bytesPerSecond = std::size_t{4} * source.spec.channels * std::max<std::uint32_t>(source.spec.rate, 1);
        const std::string took = std::to_string(listening.bytes * 1000 / bytesPerSecond) + " ms";
        if (listening.bytes == 0) return "no audio arrived from the input source";
        if (!listening.sound) return "only zeros arrived from the input source (" + took + ")";
        return "too little audio arrived from the input source (" + took + ")";
    }

    static CaptureStatus listen(Connection& probe, const pulse::SourceSpec& source) {
        auto& pa = pulse::libpulse();
        Listening listening{&probe, std::size_t{tapFrames} * 4u * source.spec.channels};
        PulseLock lock(probe.loop());
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, source.spec.rate, source.spec.channels};
        pa_stream* stream = pa.pa_stream_new(probe.context(), "Microphone check", &spec, nullptr);
        if (!stream) return {CaptureAccess::noServer, pa.pa_strerror(pa.pa_context_errno(probe.context()))};
        const auto onState = [](pa_stream*, void* userdata) { static_cast<Listening*>(userdata)->connection->signal(); };
        const auto onRead = [](pa_stream* read, std::size_t, void* userdata) {
            auto* self = static_cast<Listening*>(userdata);
            const void* data = nullptr;
            std::size_t bytes = 0;
            while (pulse::libpulse().pa_stream_readable_size(read) > 0) {
                if (pulse::libpulse().pa_stream_peek(read, &data, &bytes) < 0 || bytes == 0) break;
                if (data) {  // a hole is no audio
                    self->bytes += bytes;
                    const auto* samples = static_cast<const float*>(data);
                    self->sound = self->sound || std::any_of(samples, samples + bytes / sizeof(float),
                                                             [](float sample) { return sample != 0.0f; });
                }
                pulse::libpulse().pa_stream_drop(read);
            }
            if (self->sound && self->bytes >= self->bytesWanted) {
                self->heard = true;
                self->connection->signal();
            }
        };
        pa.pa_stream_set_state_callback(stream, onState, &listening);
        pa.pa_stream_set_read_callback(stream, onRead, &listening);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = 4u * source.spec.channels * (source.spec.rate / 50);  // 20 ms
        CaptureStatus answer{CaptureAccess::silent, {}};
        if (pa.pa_stream_connect_record(stream, source.name.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
            answer = {CaptureAccess::noServer, pa.pa_strerror(pa.pa_context_errno(probe.context()))};
        } else if (!probe.waitUntil([&] { return pa.pa_stream_get_state(stream) != PA_STREAM_CREATING; })) {
            answer = answersQuickly(probe) ? CaptureStatus{CaptureAccess::notLinked, std::string(unlinkedFailure)}
                                           : CaptureStatus{CaptureAccess::notAnswering, "the sound server did not answer"};
        } else if (pa.pa_stream_get_state(stream) != PA_STREAM_READY) {
            answer = {CaptureAccess::silent, pa.pa_strerror(pa.pa_context_errno(probe.context()))};
        } else if (probe.waitUntil([&] { return listening.heard || pa.pa_stream_get_state(stream) != PA_STREAM_READY; },
                                   hearingWait) &&
                   listening.heard) {
            answer = {CaptureAccess::granted, {}};
        } else {
            answer.failure = whatCame(listening, source);
        }
        pa.pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa.pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa.pa_stream_disconnect(stream);
        pa.pa_stream_unref(stream);
        return answer;
    }

    // Whether a short stream to `source` is linked (it becomes ready), or
    // stays unlinked on a server that answers. Nothing reaches a tap; the
    // stream ends before the return.
    enum class Link { linked, unlinked, unknown };
    static Link linkOf(Connection& probe, const pulse::SourceSpec& source) {
        auto& pa = pulse::libpulse();
        PulseLock lock(probe.loop());
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, source.spec.rate, source.spec.channels};
        pa_stream* stream = pa.pa_stream_new(probe.context(), "Microphone link check", &spec, nullptr);
        if (!stream) return Link::unknown;  // a start tells what is wrong
        Connection* signalled = &probe;
        pa.pa_stream_set_state_callback(
            stream, [](pa_stream*, void* userdata) { static_cast<Connection*>(userdata)->signal(); }, signalled);
        Link link = Link::unknown;
        if (pa.pa_stream_connect_record(stream, source.name.c_str(), nullptr, PA_STREAM_NOFLAGS) >= 0) {
            if (!probe.waitUntil([&] { return pa.pa_stream_get_state(stream) != PA_STREAM_CREATING; }, linkWait)) {
                if (answersQuickly(probe)) link = Link::unlinked;
            } else if (pa.pa_stream_get_state(stream) == PA_STREAM_READY) {
                link = Link::linked;
            }
        }
        pa.pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa.pa_stream_disconnect(stream);
        pa.pa_stream_unref(stream);
        return link;
    }

    std::optional<pulse::SourceSpec> currentSource() {
        const auto sources = pulse::readInputSources(connection());
        const pulse::SourceSpec* source = sources ? pulse::recordingSource(*sources, selected()) : nullptr;
        return source ? std::optional<pulse::SourceSpec>(*source) : std::nullopt;
    }

    // Loop thread, loop lock held.
    static void onRead(pa_stream* stream, std::size_t, void* userdata) {
        auto* self = static_cast<SoundServerCapture*>(userdata);
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pulse::libpulse().pa_stream_readable_size(stream) > 0) {
            if (pulse::libpulse().pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
            if (data) {
                const auto* samples = static_cast<const float*>(data);
                self->pending_.insert(self->pending_.end(), samples, samples + bytes / sizeof(float));
            }
            pulse::libpulse().pa_stream_drop(stream);
        }
        self->deliverWholeBuffers();
    }

    void deliverWholeBuffers() {
        const std::size_t samplesPerTap = std::size_t{tapFrames} * format_.channelCount;
        std::size_t offset = 0;
        while (pending_.size() - offset >= samplesPerTap) {
            std::memcpy(tapBuffer_->bufferData(0), pending_.data() + offset, samplesPerTap * sizeof(float));
            offset += samplesPerTap;
            if (tap_) tap_(*tapBuffer_);
            if (!firstDelivered_.exchange(true)) {
                std::lock_guard lock(firstMutex_);
                firstArrived_.notify_all();
            }
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(offset));
    }

    static void onState(pa_stream* stream, void* userdata) {
        auto* self = static_cast<SoundServerCapture*>(userdata);
        const auto state = pulse::libpulse().pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) self->raiseInterruption();
        pulse::libpulse().pa_threaded_mainloop_signal(self->connection_->loop(), 0);
    }

    static void onMoved(pa_stream*, void* userdata) { static_cast<SoundServerCapture*>(userdata)->raiseInterruption(); }

    static void onSuspended(pa_stream* stream, void* userdata) {
        if (pulse::libpulse().pa_stream_is_suspended(stream) == 1) static_cast<SoundServerCapture*>(userdata)->raiseInterruption();
    }

    void raiseInterruption() {
        std::lock_guard lock(notifyMutex_);
        interruptionPending_ = true;
        notifyCondition_.notify_all();
    }

    void runNotifier(std::stop_token stop) {
        for (;;) {
            Interruption handler;
            {
                std::unique_lock lock(notifyMutex_);
                notifyCondition_.wait(lock, [&] { return interruptionPending_ || stop.stop_requested(); });
                if (stop.stop_requested()) return;
                interruptionPending_ = false;
                handler = interruption_;
            }
            if (handler) handler();
        }
    }

    std::string clientName_;
    std::mutex selectedMutex_;  // hear() reads it on any thread
    std::string selected_;
    std::unique_ptr<Connection> connection_;
    // status() asks on a connection of its own, from any thread.
    pulse::KeptConnection probe_;
    SharedQuestion asked_;  // status()
    SharedQuestion heard_;  // hear()
    // A check, read or start found that the server links no recording, and
    // none was linked since: each read checks the link (see askServer).
    std::atomic<bool> unlinkedSeen_ = false;
    pa_stream* stream_ = nullptr;
    AudioFormat format_;
    std::optional<AudioPCMBuffer> tapBuffer_;
    std::vector<float> pending_;
    Tap tap_;

    std::mutex firstMutex_;
    std::condition_variable firstArrived_;
    std::atomic<bool> firstDelivered_ = false;

    // Interruptions reach their handler on this thread, never on the loop
    // thread, because a handler may stop the capture (which takes the loop lock).
    std::mutex notifyMutex_;
    std::condition_variable notifyCondition_;
    bool interruptionPending_ = false;
    Interruption interruption_;
    std::jthread notifier_;
};

}  // namespace

std::unique_ptr<AudioCaptureSource> makeSoundServerCapture(const std::string& clientName) {
    return std::make_unique<SoundServerCapture>(clientName);
}

}  // namespace platform::audio

/*
 * Plays clips through a PulseAudio server, with at most one stream per key. The first play opens
 * the connection; after that the server pulls samples through onWritable on the loop thread.
 * mutex_ puts play and stop in sequence and is taken before the loop lock, which guards the
 * streams shared with the callbacks. A clip that has played out disconnects its stream, but its
 * entry stays until the key is played or stopped, the connection is replaced or the player is
 * destroyed.
 */
#include "platform/audio/SoundPlayer.h"

#include "PulseConnection.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform::audio {

using pulse::Connection;
using pulse::ConnectResult;
using pulse::PulseLock;

// One playing clip. Lives until its stream ends or is stopped; only touched
// under the loop lock.
struct PlaybackStream {
    pa_stream* stream = nullptr;
    // Shared ownership keeps the samples alive while the callback still reads them.
    std::shared_ptr<const SoundClip> clip;
    // Counts single floats, not frames: a stereo clip of 100 frames is finished at 200.
    std::size_t written = 0;  // samples handed to the server
};

class SoundPlayer::Impl {
public:
    explicit Impl(std::string clientName) : clientName_(std::move(clientName)) {}
    // The write callbacks hold raw pointers into playing_, so the streams are released before the
    // entries go. The lock ends with this body, before connection_ is destroyed.
    ~Impl() {
        if (!connection_) return;
        PulseLock lock(connection_->loop());
        for (auto& [key, playback] : playing_) release(*playback);
        playing_.clear();
    }

    // True means the server connection accepted the stream request, not that sound has been heard.
    bool play(const std::string& key, std::shared_ptr<const SoundClip> clip, double volume) {
        std::lock_guard guard(mutex_);
        if (!clip || clip->samples.empty() || !clip->format.isValid()) return false;
        Connection* link = connection();
        if (!link) return false;
        PulseLock lock(link->loop());
        // The key's earlier sound ends here, even if a later step fails and nothing replaces it.
        stopLocked(key);

        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(clip->format.sampleRate),
                                  static_cast<std::uint8_t>(clip->format.channelCount)};
        if (!pulse::libpulse().pa_sample_spec_valid(&spec)) return false;
        auto playback = std::make_unique<PlaybackStream>();
        playback->clip = std::move(clip);
        playback->stream = pulse::libpulse().pa_stream_new(link->context(), "Cue", &spec, nullptr);
        if (!playback->stream) return false;
        // The raw pointer stays valid when the unique_ptr moves into the map, because the object
        // itself does not move.
        pulse::libpulse().pa_stream_set_write_callback(playback->stream, &Impl::onWritable, playback.get());

        pa_cvolume channelVolumes;
        // Converts a linear factor to PulseAudio's cubic scale: 0.5 becomes about 79 percent of
        // PA_VOLUME_NORM.
        pulse::libpulse().pa_cvolume_set(&channelVolumes, spec.channels, pulse::libpulse().pa_sw_volume_from_linear(std::clamp(volume, 0.0, 1.0)));
        if (pulse::libpulse().pa_stream_connect_playback(playback->stream, nullptr, nullptr, PA_STREAM_NOFLAGS, &channelVolumes,
                                       nullptr) < 0) {
            // PlaybackStream has no destructor to free its stream, and this one is not in the map
            // yet.
            release(*playback);
            return false;
        }
        playing_[key] = std::move(playback);
        return true;
    }

    void stop(const std::string& key) {
        std::lock_guard guard(mutex_);
        if (!connection_) return;
        PulseLock lock(connection_->loop());
        stopLocked(key);
    }

private:
    // Called with mutex_ held. Returns null unless the connection is ready; a pending handshake is
    // kept, so a later play can still use it.
    Connection* connection() {
        // Cues are played from the main thread: a handshake still unanswered is only looked at.
        if (connection_ && connection_->result() == ConnectResult::notAnswering) connection_->awaitHandshake(false);
        if (connection_ && connection_->result() == ConnectResult::notAnswering) return nullptr;
        if (!connection_ || !connection_->alive()) {
            if (connection_) {
                // The old streams belong to the old context and go first. The inner scope gives
                // the lock back before the connection that owns the loop is replaced.
                PulseLock lock(connection_->loop());
                for (auto& [key, playback] : playing_) release(*playback);
                playing_.clear();
            }
            connection_ = std::make_unique<Connection>(clientName_);
        }
        return connection_->result() == ConnectResult::ready ? connection_.get() : nullptr;
    }

    // Needs mutex_ and the loop lock. An unknown key does nothing.
    void stopLocked(const std::string& key) {
        auto found = playing_.find(key);
        if (found == playing_.end()) return;
        release(*found->second);
        playing_.erase(found);
    }

    // The callback is cleared first, so it cannot run on an object about to be freed. Clearing the
    // pointer makes a second call harmless.
    static void release(PlaybackStream& playback) {
        if (!playback.stream) return;
        pulse::libpulse().pa_stream_set_write_callback(playback.stream, nullptr, nullptr);
        pulse::libpulse().pa_stream_disconnect(playback.stream);
        pulse::libpulse().pa_stream_unref(playback.stream);
        playback.stream = nullptr;
    }

    // Loop thread, loop lock held: hand over what the server asks for.
    static void onWritable(pa_stream* stream, std::size_t bytes, void* userdata) {
        auto* playback = static_cast<PlaybackStream*>(userdata);
        const auto& samples = playback->clip->samples;
        const std::size_t remaining = samples.size() - playback->written;
        // The request is in bytes: 4096 allows 1024 samples, but with 300 left only 300 are
        // written.
        const std::size_t count = std::min(remaining, bytes / sizeof(float));
        if (count > 0) {
            pulse::libpulse().pa_stream_write(stream, samples.data() + playback->written, count * sizeof(float), nullptr, 0,
                            PA_SEEK_RELATIVE);
            playback->written += count;
        }
        // Reached in the same call as the last write. Removing the callback keeps a further
        // request from starting a second drain.
        if (playback->written == samples.size()) {
            pulse::libpulse().pa_stream_set_write_callback(stream, nullptr, nullptr);
            // Played out: leave the server; the object goes when its key plays again.
            pa_operation* drain = pulse::libpulse().pa_stream_drain(
                stream, [](pa_stream* drained, int, void*) { pulse::libpulse().pa_stream_disconnect(drained); }, nullptr);
            // Gives up only this reference; the drain still runs to its end.
            if (drain) pulse::libpulse().pa_operation_unref(drain);
        }
    }

    std::mutex mutex_;
    std::string clientName_;
    std::unique_ptr<Connection> connection_;
    std::map<std::string, std::unique_ptr<PlaybackStream>> playing_;
};

SoundPlayer::SoundPlayer(std::string clientName) : impl_(std::make_unique<Impl>(std::move(clientName))) {}
SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::play(const std::string& key, std::shared_ptr<const SoundClip> clip, double volume) {
    return impl_->play(key, std::move(clip), volume);
}

void SoundPlayer::stop(const std::string& key) { impl_->stop(key); }

}  // namespace platform::audio

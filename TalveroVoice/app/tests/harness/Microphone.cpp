#include "Microphone.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace apptest {
namespace {

constexpr std::size_t kChunk = Microphone::rate / 50;  // 20 ms
// Silence is dropped while the pipe holds more than this (nobody reads it).
constexpr int kMostWaiting = static_cast<int>(2 * kChunk * sizeof(std::int16_t));

std::int16_t pcm(float sample) {
    return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

Microphone::Microphone() {
    if (!server_.ready()) return;
    // The server holds the pipe open for reading, so this open does not wait.
    pipe_ = ::open(server_.pipePath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe_ < 0) return;
    feeder_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

Microphone::~Microphone() {
    feeder_ = {};  // joins
    if (pipe_ >= 0) ::close(pipe_);
}

void Microphone::play(const std::vector<float>& samples) {
    std::lock_guard lock(mutex_);
    queued_.insert(queued_.end(), samples.begin(), samples.end());
}

void Microphone::discardQueued() {
    std::lock_guard lock(mutex_);
    queued_.clear();
}

bool Microphone::idle() const {
    std::lock_guard lock(mutex_);
    return queued_.empty() && !speaking_;
}

std::uint64_t Microphone::playedEnd() const {
    std::lock_guard lock(mutex_);
    return playedEnd_;
}

void Microphone::run(const std::stop_token& stop) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    std::uint64_t chunks = 0;
    std::vector<std::int16_t> chunk(kChunk);
    while (!stop.stop_requested()) {
        // Real time: chunk n goes out at n x 20 ms; a late thread catches up.
        std::this_thread::sleep_until(started + chunks * std::chrono::milliseconds(20));
        ++chunks;
        bool speech = false;
        std::size_t played = 0;
        {
            std::lock_guard lock(mutex_);
            speech = !queued_.empty();
            speaking_ = speech;
            played = std::min(kChunk, queued_.size());
            for (std::size_t i = 0; i < kChunk; ++i) {
                if (queued_.empty()) {
                    chunk[i] = 0;
                } else {
                    chunk[i] = pcm(queued_.front());
                    queued_.pop_front();
                }
            }
        }
        const std::uint64_t before = written_.load();
        const bool ok = write(chunk, speech, stop);
        if (speech) {
            std::lock_guard lock(mutex_);
            playedEnd_ = before + played;
            speaking_ = false;
        }
        if (!ok) return;
    }
}

bool Microphone::write(const std::vector<std::int16_t>& chunk, bool speech, const std::stop_token& stop) {
    int waiting = 0;
    if (!speech && ::ioctl(pipe_, FIONREAD, &waiting) == 0 && waiting > kMostWaiting) {
        written_ += chunk.size();  // said into a microphone nobody listens to
        return true;
    }
    const auto* bytes = reinterpret_cast<const char*>(chunk.data());
    std::size_t left = chunk.size() * sizeof(std::int16_t);
    while (left > 0 && !stop.stop_requested()) {
        const ssize_t n = ::write(pipe_, bytes, left);
        if (n > 0) {
            bytes += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    written_ += chunk.size();
    return true;
}

}  // namespace apptest

#include "Microphone.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <random>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace apptest {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kChunk = Microphone::rate / 50;  // 20 ms
// How far speech is written ahead of real time (the pipe holds 0.68 s): a
// feeder late by less than this on a loaded machine leaves no gap in a tone.
constexpr std::chrono::milliseconds kSpeechLead{600};
// Silence is dropped while a pipe holds more than this (nobody reads it).
constexpr int kMostWaiting = static_cast<int>(2 * kChunk * sizeof(std::int16_t));

std::int16_t pcm(float sample) {
    return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

Microphone::Microphone(tvtest::SoundServerOptions server) : server_(std::move(server)) {
    inputs_ = server_.pluggedInputs();
    feeder_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

Microphone::~Microphone() { feeder_ = {}; }  // joins; its pipes close

bool Microphone::plugIn(const std::string& name, std::chrono::milliseconds zerosFirst) {
    {
        // The feeder takes the pipe as soon as the server opens it: a
        // microphone sends from the moment its input exists, before the
        // server has told anyone of it.
        std::lock_guard lock(mutex_);
        if (std::find(inputs_.begin(), inputs_.end(), name) == inputs_.end()) inputs_.push_back(name);
        wakes_[name] = std::chrono::steady_clock::now() + zerosFirst;
    }
    const bool plugged = server_.plugIn(name);
    std::lock_guard lock(mutex_);
    inputs_ = server_.pluggedInputs();
    return plugged;
}

void Microphone::wake(const std::string& name, std::chrono::milliseconds zerosFirst) {
    std::lock_guard lock(mutex_);
    wakes_[name] = std::chrono::steady_clock::now() + zerosFirst;
}

bool Microphone::unplug(const std::string& name) {
    {
        // The feeder lets go of the pipe first, as a cable's end would.
        std::lock_guard lock(mutex_);
        std::erase(inputs_, name);
    }
    const bool gone = server_.unplug(name);
    std::lock_guard lock(mutex_);
    inputs_ = server_.pluggedInputs();
    return gone;
}

void Microphone::mute(bool muted) {
    std::unique_lock lock(mutex_);
    muted_ = muted;
    if (!muted) mutedOnes_.clear();
    const std::uint64_t asked = ++muteAsked_;
    muteDone_.wait(lock, [&] { return muteApplied_ >= asked; });
}

void Microphone::mute(const std::string& name, bool muted) {
    std::unique_lock lock(mutex_);
    if (muted) {
        mutedOnes_.insert(name);
    } else {
        mutedOnes_.erase(name);
    }
    const std::uint64_t asked = ++muteAsked_;
    muteDone_.wait(lock, [&] { return muteApplied_ >= asked; });
}

void Microphone::speakInto(std::optional<std::string> name) {
    std::lock_guard lock(mutex_);
    spokenInto_ = std::move(name);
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

void Microphone::follow(std::map<std::string, Pipe>& pipes) const {
    std::vector<std::string> inputs;
    {
        std::lock_guard lock(mutex_);
        inputs = inputs_;
    }
    for (auto it = pipes.begin(); it != pipes.end();) {
        if (std::find(inputs.begin(), inputs.end(), it->first) == inputs.end()) {
            if (it->second.fd >= 0) ::close(it->second.fd);
            it = pipes.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& name : inputs) {
        Pipe& pipe = pipes.try_emplace(name).first->second;
        // A pipe whose server went is let go, even while nothing was written
        // to it (nobody read it, so its sound was dropped): the next server
        // reads another.
        pollfd end{pipe.fd, POLLOUT, 0};
        if (pipe.fd >= 0 && ::poll(&end, 1, 0) > 0 && (end.revents & (POLLERR | POLLHUP)) != 0) {
            ::close(pipe.fd);
            pipe = {};
        }
        // Fails until the server has the pipe open for reading (it has just started, or the input has just come).
        if (pipe.fd < 0) pipe.fd = ::open(server_.pipePath(name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
}

void Microphone::run(const std::stop_token& stop) {
    // A pipe whose reader went fails its write (EPIPE) instead of ending the test.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    std::uint64_t chunks = 0;
    std::vector<std::int16_t> chunk(kChunk);
    // A quiet room: a microphone's own noise, a sample or two at most.
    std::vector<std::int16_t> roomNoise(kChunk);
    std::minstd_rand noise(7);
    for (auto& sample : roomNoise) sample = static_cast<std::int16_t>(static_cast<int>(noise() % 5) - 2);
    const std::vector<std::int16_t> zeros(kChunk, 0);
    std::map<std::string, Pipe> pipes;
    while (!stop.stop_requested()) {
        // Real time: chunk n goes out at n x 20 ms; a late thread catches up.
        // Speech runs ahead, so a late thread leaves no gap in it: a server on
        // a clock of its own (PipeWire's) would fill one with silence and split a tone.
        bool ahead = false;
        {
            std::lock_guard lock(mutex_);
            ahead = !queued_.empty();
        }
        std::this_thread::sleep_until(started + chunks * std::chrono::milliseconds(20) - (ahead ? kSpeechLead : 0ms));
        ++chunks;
        follow(pipes);
        bool speech = false;
        std::size_t played = 0;
        std::optional<std::string> into;
        bool muted = false;
        std::set<std::string> mutedOnes;
        std::map<std::string, Clock::time_point> wakes;
        {
            std::lock_guard lock(mutex_);
            muted = muted_;
            mutedOnes = mutedOnes_;
            wakes = wakes_;
            if (muteApplied_ != muteAsked_) {
                // What the pipes still hold was said before the mute: nobody hears it now.
                for (const auto& [name, pipe] : pipes) {
                    if (muted || mutedOnes.count(name)) drain(server_.pipePath(name));
                }
                muteApplied_ = muteAsked_;
                muteDone_.notify_all();
            }
            speech = !queued_.empty();
            speaking_ = speech;
            into = spokenInto_;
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
        for (auto& [name, pipe] : pipes) {
            if (pipe.fd < 0) continue;
            const bool hears = speech && (!into || *into == name);
            const auto wakesAt = wakes.find(name);
            const bool waking = wakesAt != wakes.end() && Clock::now() < wakesAt->second;
            const auto& sent = muted || mutedOnes.count(name) ? zeros : hears ? chunk : waking ? zeros : roomNoise;
            if (!write(pipe, sent, hears, stop)) {
                ::close(pipe.fd);
                pipe = {};  // opened again once its input is back
            }
        }
        written_ += kChunk;
        if (speech) {
            std::lock_guard lock(mutex_);
            playedEnd_ = before + played;
            speaking_ = false;
        }
    }
    for (auto& [name, pipe] : pipes) {
        if (pipe.fd >= 0) ::close(pipe.fd);
    }
}

void Microphone::drain(const std::string& path) {
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return;
    char bytes[4096];
    while (::read(reader, bytes, sizeof bytes) > 0) {
    }
    ::close(reader);
}

bool Microphone::write(Pipe& pipe, const std::vector<std::int16_t>& chunk, bool speech, const std::stop_token& stop) {
    int waiting = 0;
    if (!speech && ::ioctl(pipe.fd, FIONREAD, &waiting) == 0 && waiting > kMostWaiting) {
        return true;  // said into a microphone nobody listens to
    }
    const auto* bytes = reinterpret_cast<const char*>(chunk.data());
    std::size_t left = chunk.size() * sizeof(std::int16_t);
    while (left > 0 && !stop.stop_requested()) {
        const ssize_t n = ::write(pipe.fd, bytes, left);
        if (n > 0) {
            bytes += n;
            left -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}

}  // namespace apptest

#pragma once
// Turns a long transcription's progress into a stream of fractions 0...1.

#include "platform/concurrency/Channel.h"

#include <exception>
#include <memory>
#include <mutex>

namespace ombrisonic {

// Thread-safe: operations run one at a time, so fractions arrive in call order.
// A consumer sees 0.0 first, then the reported fractions, then either 1.0
// and the normal end or the error.
class ProgressEmitter {
public:
    using Stream = platform::Channel<double>;

    // The current stream when there is one (nothing else changes); otherwise a
    // new unbounded stream that has already received 0.0.
    std::shared_ptr<Stream> startStream();
    // Sends the progress clamped to 0...1 while active; otherwise nothing.
    void report(double progress);
    // While active: sends 1.0, ends the stream and becomes inactive.
    void finish();
    // Ends the stream with the error, if there is one, and becomes inactive.
    void fail(std::exception_ptr error);

    bool isActive() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Stream> stream_;
    bool isActive_ = false;
};

}  // namespace ombrisonic

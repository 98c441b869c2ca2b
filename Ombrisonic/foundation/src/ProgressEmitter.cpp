/*
 * Feeds progress values to one shared stream that starts at 0.0 and ends with 1.0 on finish or
 * with an error on fail. A mutex guards the stream and the active flag, and both are reset at the
 * end, so the next startStream opens a fresh stream.
 */
#include "ombrisonic/foundation/ProgressEmitter.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {

std::shared_ptr<ProgressEmitter::Stream> ProgressEmitter::startStream() {
    std::lock_guard lock(mutex_);
    // A second call while active joins the running stream, without sending 0.0 again.
    if (stream_) return stream_;
    stream_ = std::make_shared<Stream>();
    isActive_ = true;
    stream_->send(0.0);
    return stream_;
}

void ProgressEmitter::report(double progress) {
    std::lock_guard lock(mutex_);
    if (!isActive_ || !stream_) return;
    // NaN carries no position; report it as no progress rather than passing it on.
    stream_->send(std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0));
}

void ProgressEmitter::finish() {
    std::lock_guard lock(mutex_);
    if (!isActive_) return;
    if (stream_) {
        stream_->send(1.0);
        stream_->close();
    }
    stream_.reset();
    isActive_ = false;
}

void ProgressEmitter::fail(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    if (stream_) stream_->close(std::move(error));
    stream_.reset();
    isActive_ = false;
}

bool ProgressEmitter::isActive() const {
    std::lock_guard lock(mutex_);
    return isActive_;
}

}  // namespace ombrisonic

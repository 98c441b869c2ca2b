/*
 * Cuts the bytes of one connection into newline-ended messages and audio payloads, and hands them
 * to the owner's callbacks. Received bytes wait in buffer_, consumed up to head_; takeOne cuts the
 * next item and work decides whether to go on, read, queue a turn or wait. After the first read,
 * more is read only once the buffer holds no complete item. Step and line budgets set by the owner
 * bound what a connection gets done before others have their turn.
 */
#include "sembrel/LinkSession.h"

#include "sembrel/LinkCodec.h"
#include "sembrel/LinkProtocol.h"

#include <algorithm>
#include <atomic>
#include <string_view>

namespace sembrel {
namespace {

std::uint64_t nextSessionId() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

}  // namespace

std::shared_ptr<LinkSession> LinkSession::make(std::shared_ptr<LinkConnection> connection, Executor turns) {
    return std::shared_ptr<LinkSession>(new LinkSession(std::move(connection), std::move(turns)));
}

LinkSession::LinkSession(std::shared_ptr<LinkConnection> connection, Executor turns)
    : id_(nextSessionId()), connection_(std::move(connection)), turns_(std::move(turns)) {}

void LinkSession::start() {
    // Weak, so the handler does not keep the session alive; a state reported after it is gone is
    // ignored.
    connection_->start([weak = weak_from_this()](LinkConnection::State state) {
        if (auto self = weak.lock()) self->handleState(state);
    });
}

void LinkSession::send(const LinkMessage& message) {
    Bytes line = LinkCodec::encode(message);
    if (line.empty()) return;
    connection_->send(std::move(line));
    // Checked after queueing, so onClosed may already have run when this returns.
    if (unsentLimit_ && connection_->unsentBytes() > *unsentLimit_) close();
}

void LinkSession::sendAudio(const LinkMessage& header, const Bytes& payload) {
    Bytes content = LinkCodec::encode(header);
    if (content.empty()) return;
    content.insert(content.end(), payload.begin(), payload.end());
    connection_->send(std::move(content));
}

void LinkSession::allowSteps(std::optional<std::size_t> steps) {
    steps_ = steps;
    // Only a session parked by work() is restarted. Otherwise a read or turn is already under way
    // and will find the new budget; a second would break the rule in work().
    if (!held_ || (steps_ && *steps_ == 0)) return;
    held_ = false;
    workNextTurn();
}

void LinkSession::close() {
    connection_->cancel();
    markClosed();
}

void LinkSession::markClosed() {
    // The flag is set before onClosed runs, so a cancelled state or a close() from the callback
    // ends here and onClosed runs once.
    if (closed_) return;
    closed_ = true;
    buffer_ = Bytes();
    head_ = 0;
    if (onClosed) onClosed();
}

void LinkSession::handleState(LinkConnection::State state) {
    switch (state) {
        case LinkConnection::State::ready:
            if (closed_) return;
            if (onReady) onReady();
            // onReady may have closed the session, for instance when its reply passed the unsent
            // limit.
            if (!closed_) requestRead();
            break;
        case LinkConnection::State::failed:
        case LinkConnection::State::cancelled:
            markClosed();
            break;
    }
}

void LinkSession::requestRead() {
    // A payload being dropped is read in full-sized reads: it is never kept.
    const bool dropping = pendingAudioBytes_ && droppingPayload_;
    connection_->receive(dropping ? maxReadBytes : std::min(maxReadBytes, lineLimit_),
                         [weak = weak_from_this()](Bytes content, bool isComplete, bool failed) {
                             if (auto self = weak.lock()) self->handleReceive(std::move(content), isComplete, failed);
                         });
}

void LinkSession::handleReceive(Bytes content, bool isComplete, bool failed) {
    if (closed_) return;
    if (!content.empty()) {
        // A read costs a step besides those its lines cost, so a line sent byte by byte uses up
        // the budget too. With 4 steps, a read bringing two lines leaves 1. The test for zero
        // keeps the unsigned count from wrapping.
        if (steps_ && *steps_ > 0 && !(pendingAudioBytes_ && droppingPayload_)) --*steps_;
        if (head_ == buffer_.size()) {
            buffer_ = std::move(content);
            head_ = 0;
        } else {
            buffer_.insert(buffer_.end(), content.begin(), content.end());
        }
    }
    // Only noted here: complete items still in the buffer are handled before work() closes, while
    // steps last.
    peerEnded_ = isComplete || failed;
    if (steps_ && turns_ && linesAtOnce_ && *linesAtOnce_ == 0) {
        workNextTurn();
        return;
    }
    work();
}

void LinkSession::workNextTurn() {
    if (!turns_) {
        work();
        return;
    }
    turns_([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->work();
    });
}

void LinkSession::work() {
    // Exactly one of these is under way between calls: a read, a turn in
    // the queue, a wait for more steps; or the session has closed.
    for (;;) {
        if (closed_) return;
        if (steps_ && *steps_ == 0) {
            // Nobody is left to answer once the peer has gone.
            if (peerEnded_) {
                close();
                return;
            }
            // No read is asked for while held, so the session rests until allowSteps gives it
            // more.
            held_ = true;
            return;
        }
        switch (takeOne()) {
            case Took::closed: return;
            case Took::needsBytes:
                if (peerEnded_) {
                    close();
                } else {
                    requestRead();
                }
                return;
            case Took::payload: continue;
            case Took::line:
                // Looked at again after takeOne, because the callback may have authenticated the
                // client and lifted the budget.
                if (!steps_) continue;
                --*steps_;
                // With 3 lines at once and five in the buffer, the first three go straight on, the
                // fourth is handled and then the fifth waits for a turn.
                if (linesAtOnce_ && *linesAtOnce_ > 0) {
                    --*linesAtOnce_;
                    continue;
                }
                if (turns_) {
                    workNextTurn();
                    return;
                }
                continue;
        }
    }
}

LinkSession::Took LinkSession::takeOne() {
    const std::size_t available = buffer_.size() - head_;
    if (pendingAudioBytes_) {
        const auto wanted = static_cast<std::size_t>(*pendingAudioBytes_);
        if (droppingPayload_) {
            const std::size_t taken = std::min(available, wanted);
            head_ += taken;
            // With 1000 bytes to drop and 300 here, 700 stay pending and the buffer is emptied.
            if (taken < wanted) {
                pendingAudioBytes_ = static_cast<std::int64_t>(wanted - taken);
                buffer_.clear();
                head_ = 0;
                return Took::needsBytes;
            }
            pendingAudioBytes_.reset();
            droppingPayload_ = false;
            if (onAudioDropped) onAudioDropped();
            return Took::payload;
        }
        if (available < wanted) {
            // Consumed bytes go first, so the payload starts at index 0 and the reserve covers all
            // of it.
            if (head_ > 0) {
                buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
                head_ = 0;
            }
            buffer_.reserve(wanted);
            return Took::needsBytes;
        }
        Bytes payload;
        // A buffer holding exactly the payload is moved out instead of copied.
        if (head_ == 0 && available == wanted) {
            payload = std::move(buffer_);
            buffer_.clear();
        } else {
            const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(head_);
            payload.assign(begin, begin + static_cast<std::ptrdiff_t>(wanted));
            head_ += wanted;
        }
        pendingAudioBytes_.reset();
        if (onAudio) onAudio(std::move(payload));
        return Took::payload;
    }

    const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(head_);
    const auto newline = std::find(begin, buffer_.end(), std::uint8_t{'\n'});
    if (newline == buffer_.end()) {
        // Exactly lineLimit_ bytes may still be a valid line whose newline comes next; one more
        // cannot be.
        if (available > lineLimit_) {
            close();
            return Took::closed;
        }
        if (head_ > 0) {
            buffer_.erase(buffer_.begin(), begin);
            head_ = 0;
        }
        return Took::needsBytes;
    }
    const auto lineLength = static_cast<std::size_t>(newline - begin);
    if (lineLength > lineLimit_) {
        close();
        return Took::closed;
    }
    const std::string_view line(reinterpret_cast<const char*>(buffer_.data() + head_), lineLength);
    auto message = LinkCodec::decode(line);
    // Moved past the newline before any callback or close(), which may reset head_ to 0. An
    // undecodable line is skipped but still costs its step.
    head_ += lineLength + 1;
    if (!message) return Took::line;
    if (message->type == "audio") {
        // A missing count becomes 0 and closes the session, as without a valid length the
        // payload's end is unknown.
        const std::int64_t count = message->byteCount.value_or(0);
        if (count < 1 || count > LinkProtocol::maxAudioBytes) {
            close();
            return Took::closed;
        }
        pendingAudioBytes_ = count;
        // Settled once, at the header: a client authenticated midway through the payload still has
        // it dropped.
        droppingPayload_ = keepsPayload && !keepsPayload();
        return Took::line;
    }
    if (onMessage) onMessage(*message);
    return Took::line;
}

}  // namespace sembrel

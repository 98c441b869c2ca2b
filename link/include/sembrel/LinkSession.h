#pragma once
// Framing of one link connection: newline-terminated JSON lines (at most
// 65,536 bytes each) and raw payloads announced by an "audio" line (1 to
// 41,943,040 bytes). A framing violation cancels the connection without a
// reply. Main thread only: every callback runs there, in stream order.

#include "sembrel/Bytes.h"
#include "sembrel/LinkConnection.h"
#include "sembrel/LinkExecutor.h"
#include "sembrel/LinkMessage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace sembrel {

class LinkSession : public std::enable_shared_from_this<LinkSession> {
public:
    static constexpr std::size_t maxReadBytes = 65'536;
    static constexpr std::size_t maxLineBytes = 65'536;

    // Does not start the connection. `turns`, the main thread's queue, takes
    // the rest of a held-back peer's lines (see allowSteps).
    static std::shared_ptr<LinkSession> make(std::shared_ptr<LinkConnection> connection, Executor turns = nullptr);

    std::uint64_t id() const { return id_; }
    const std::shared_ptr<LinkConnection>& connection() const { return connection_; }

    std::function<void()> onReady;
    std::function<void(const LinkMessage&)> onMessage;  // every decoded line but "audio"
    std::function<void(Bytes)> onAudio;                 // each complete payload
    std::function<void()> onClosed;                     // once, however the session ends
    // Asked when an "audio" line announces a payload. False: the payload's
    // bytes are counted and dropped as they arrive (never buffered) and
    // onAudioDropped runs when the last one has gone by. Unset keeps payloads.
    std::function<bool()> keepsPayload;
    std::function<void()> onAudioDropped;

    // Set the callbacks first.
    void start();
    // Encodes and sends one line; a message that does not encode is not sent.
    void send(const LinkMessage& message);
    // The header line and the payload in one send; the header is not checked.
    void sendAudio(const LinkMessage& header, const Bytes& payload);
    // What a peer that has not proved itself may cost; its owner sets these
    // and lifts them once it has.
    // Lines longer than this (at most maxLineBytes) are a framing violation
    // from now on; a line already held past it closes at the next read.
    // Reads take no more than this at a time (but for a payload's bytes
    // that are dropped).
    void setLineLimit(std::size_t bytes) { lineLimit_ = bytes < maxLineBytes ? bytes : maxLineBytes; }
    // A send that leaves more than this unsent (a peer that does not read its
    // replies) closes the connection. Nothing: no bound.
    void setUnsentLimit(std::optional<std::size_t> bytes) { unsentLimit_ = bytes; }
    // Steps taken until the owner allows more: each line is one, and so is
    // each read that brings bytes (but for a payload's that are dropped). With none left nothing more is read or handled,
    // so TCP holds the peer back, until this is called again. While bounded,
    // one line is handled per turn of the `turns` queue, behind whatever else
    // waits there. Nothing: no bound, everything at once.
    void allowSteps(std::optional<std::size_t> steps);
    // While steps are bounded: this many more lines are taken as they arrive,
    // with no turn between them and the next read (a phone's hello and its
    // proof); past them every line waits its turn, the first of a read too,
    // so a read costs the main queue only its arrival. Nothing: the first
    // line of each read is taken at once, later ones a turn each.
    void setLinesAtOnce(std::optional<std::size_t> lines) { linesAtOnce_ = lines; }
    // Cancels the connection; onClosed runs the first time only.
    void close();
    bool isClosed() const { return closed_; }
    // Received bytes held and not yet consumed (a partial line or payload).
    std::size_t bufferedBytes() const { return buffer_.size() - head_; }

private:
    // What handling the front of the buffer did.
    enum class Took { line, payload, needsBytes, closed };

    LinkSession(std::shared_ptr<LinkConnection> connection, Executor turns);
    void handleState(LinkConnection::State state);
    void handleReceive(Bytes content, bool isComplete, bool failed);
    void requestRead();
    // Handles what the buffer holds, as far as the steps allow, then reads on.
    void work();
    void workNextTurn();
    Took takeOne();
    void markClosed();

    const std::uint64_t id_;
    const std::shared_ptr<LinkConnection> connection_;
    const Executor turns_;
    Bytes buffer_;
    std::size_t head_ = 0;  // bytes at the front of buffer_ already consumed
    std::size_t lineLimit_ = maxLineBytes;
    std::optional<std::size_t> unsentLimit_;
    std::optional<std::size_t> steps_;  // left; nothing: no bound
    std::optional<std::size_t> linesAtOnce_;
    bool held_ = false;                 // out of steps: waiting for allowSteps
    bool peerEnded_ = false;            // the stream ended or failed after what the buffer holds
    std::optional<std::int64_t> pendingAudioBytes_;
    bool droppingPayload_ = false;
    bool closed_ = false;
};

}  // namespace sembrel

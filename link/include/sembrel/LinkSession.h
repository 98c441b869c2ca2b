#pragma once
// Framing of one link connection: newline-terminated JSON lines (at most
// 65,536 bytes each) and raw payloads announced by an "audio" line (1 to
// 41,943,040 bytes). A framing violation cancels the connection without a
// reply. Main thread only: every callback runs there, in stream order.

#include "sembrel/Bytes.h"
#include "sembrel/LinkConnection.h"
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

    // Does not start the connection.
    static std::shared_ptr<LinkSession> make(std::shared_ptr<LinkConnection> connection);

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
    // Lines longer than this (at most maxLineBytes) are a framing violation
    // from now on; a line already held past it closes at the next read.
    void setLineLimit(std::size_t bytes) { lineLimit_ = bytes < maxLineBytes ? bytes : maxLineBytes; }
    // Cancels the connection; onClosed runs the first time only.
    void close();
    bool isClosed() const { return closed_; }
    // Received bytes held and not yet consumed (a partial line or payload).
    std::size_t bufferedBytes() const { return buffer_.size() - head_; }

private:
    explicit LinkSession(std::shared_ptr<LinkConnection> connection);
    void handleState(LinkConnection::State state);
    void handleReceive(Bytes content, bool isComplete, bool failed);
    void requestRead();
    bool processBuffer();  // false once it has closed the session
    void markClosed();

    const std::uint64_t id_;
    const std::shared_ptr<LinkConnection> connection_;
    Bytes buffer_;
    std::size_t head_ = 0;  // bytes at the front of buffer_ already consumed
    std::size_t lineLimit_ = maxLineBytes;
    std::optional<std::int64_t> pendingAudioBytes_;
    bool droppingPayload_ = false;
    bool closed_ = false;
};

}  // namespace sembrel

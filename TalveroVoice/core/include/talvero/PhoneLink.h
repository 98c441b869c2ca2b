#pragma once
// The phone-link server as the environment sees it: it hands each recording
// a paired phone sent to the environment's transcription and reports each
// transcript it sent back. The application gives the link library's server
// (makeLinkServerPhoneLink); tests may give fakes. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sembrel {
class LinkServer;
}

namespace talvero {

class PhoneLink {
public:
    // The recording exactly as the phone sealed it (any audio format).
    using Audio = std::vector<std::uint8_t>;
    // Called once: the text for the phone, or nothing when transcription
    // failed (the phone is then told so). May be called from any thread.
    using Reply = std::function<void(std::optional<std::string> text)>;
    // Called on the main thread for each recording.
    using Transcribe = std::function<void(Audio audio, Reply reply)>;
    // Called on the main thread after a transcript was sent to the phone.
    using TranscriptSent = std::function<void(const std::string& text, const std::string& deviceName)>;

    virtual ~PhoneLink() = default;
    virtual void setHandlers(Transcribe transcribe, TranscriptSent onTranscript) = 0;
    // Listens and advertises; nothing while running.
    virtual void start() = 0;
    // Closes the listener and every connection; nothing while stopped.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// The link library's server behind the interface; shares ownership of it.
std::shared_ptr<PhoneLink> makeLinkServerPhoneLink(std::shared_ptr<sembrel::LinkServer> server);

}  // namespace talvero

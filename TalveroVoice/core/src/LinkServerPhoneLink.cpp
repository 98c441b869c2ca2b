// The link library's server behind the environment's PhoneLink.
#include "talvero/PhoneLink.h"

#include "sembrel/LinkServer.h"

#include <stdexcept>
#include <utility>

namespace talvero {

namespace {

class LinkServerPhoneLink final : public PhoneLink {
public:
    explicit LinkServerPhoneLink(std::shared_ptr<sembrel::LinkServer> server) : server_(std::move(server)) {
        if (!server_) throw std::invalid_argument("makeLinkServerPhoneLink: no server");
    }

    void setHandlers(Transcribe transcribe, TranscriptSent onTranscript) override {
        // Bytes and Audio are the same vector type: the audio passes unchanged.
        server_->transcribe = std::move(transcribe);
        server_->onTranscript = std::move(onTranscript);
    }
    void start() override { server_->start(); }
    void stop() override { server_->stop(); }
    bool isRunning() const override { return server_->isRunning().get(); }

private:
    std::shared_ptr<sembrel::LinkServer> server_;
};

}  // namespace

std::shared_ptr<PhoneLink> makeLinkServerPhoneLink(std::shared_ptr<sembrel::LinkServer> server) {
    return std::make_shared<LinkServerPhoneLink>(std::move(server));
}

}  // namespace talvero

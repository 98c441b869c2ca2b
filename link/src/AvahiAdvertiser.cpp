/*
 * Announces a port over DNS-SD through the Avahi daemon; a failure is logged and leaves the
 * listener running. begin sets up the poll and the client, then starts the thread, and from there
 * the callbacks drive the work. onClient publishes once the daemon is running, and onGroup
 * publishes again under another name when the network reports a collision.
 */
#include "sembrel/ServiceAdvertiser.h"

#include "LibAvahi.h"

#include <exception>

namespace sembrel {

namespace {

// Runs Avahi's own thread; every callback below runs there, under its lock.
class AvahiAdvertiser final : public ServiceAdvertiser {
public:
    AvahiAdvertiser(std::string name, std::string type, std::uint16_t port, LinkLog log)
        : name_(std::move(name)), type_(std::move(type)), port_(port), log_(std::move(log)) {}

    // False leaves the object partly built, and the destructor frees whatever was made. The object
    // must stay at its address from here on, since Avahi keeps `this` as the callback context.
    bool begin() {
        try {
            // libavahi() can throw, so its first use is caught here. poll_ and client_ are still
            // null then, which keeps the destructor from calling it again.
            libavahi();
        } catch (const std::exception& error) {
            return fail(error.what());
        }
        poll_ = libavahi().avahi_threaded_poll_new();
        if (!poll_) return fail("could not start the DNS-SD thread");
        int error = 0;
        client_ = libavahi().avahi_client_new(libavahi().avahi_threaded_poll_get(poll_), AvahiClientFlags(0),
                                              &AvahiAdvertiser::onClient, this, &error);
        if (!client_) {
            return fail(std::string("the Avahi daemon is not reachable: ") + libavahi().avahi_strerror(error));
        }
        // Started last, so the thread finds poll_ and client_ already set.
        if (libavahi().avahi_threaded_poll_start(poll_) < 0) return fail("could not start the DNS-SD thread");
        return true;
    }

    ~AvahiAdvertiser() override {
        // Stopping waits for the thread to end, so no callback runs while its objects go. The
        // client is freed before the poll it is attached to.
        if (poll_) libavahi().avahi_threaded_poll_stop(poll_);
        if (client_) libavahi().avahi_client_free(client_);  // frees the entry group too
        if (poll_) libavahi().avahi_threaded_poll_free(poll_);
    }

private:
    bool fail(const std::string& why) {
        log_("phone link: advertisement failed, " + why + "; the link still listens");
        return false;
    }

    // The first call can come from inside avahi_client_new, before begin has its return value.
    // publish reads client_, so it has to be set here first.
    static void onClient(AvahiClient* client, AvahiClientState state, void* context) {
        auto* self = static_cast<AvahiAdvertiser*>(context);
        self->client_ = client;  // also set while avahi_client_new is still running
        switch (state) {
            case AVAHI_CLIENT_S_RUNNING:
                if (!self->group_) self->publish();
                break;
            case AVAHI_CLIENT_S_COLLISION:
            case AVAHI_CLIENT_S_REGISTERING:
                if (self->group_) libavahi().avahi_entry_group_reset(self->group_);
                break;
            case AVAHI_CLIENT_FAILURE:
                self->fail(libavahi().avahi_strerror(libavahi().avahi_client_errno(client)));
                break;
            case AVAHI_CLIENT_CONNECTING:
                break;
        }
    }

    static void onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* context) {
        auto* self = static_cast<AvahiAdvertiser*>(context);
        if (state == AVAHI_ENTRY_GROUP_COLLISION) {
            self->takeAlternativeName();
            self->publish();
        } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
            const LibAvahi& avahi = libavahi();
            self->fail(avahi.avahi_strerror(avahi.avahi_client_errno(avahi.avahi_entry_group_get_client(group))));
        }
    }

    // Avahi counts up: "Desk" becomes "Desk #2", then "Desk #3". The returned string must go back
    // through avahi_free, and name_ stays as it was if there is none.
    void takeAlternativeName() {
        char* alternative = libavahi().avahi_alternative_service_name(name_.c_str());
        if (alternative) {
            name_ = alternative;
            libavahi().avahi_free(alternative);
        }
    }

    void publish() {
        if (!group_) group_ = libavahi().avahi_entry_group_new(client_, &AvahiAdvertiser::onGroup, this);
        if (!group_) {
            fail(libavahi().avahi_strerror(libavahi().avahi_client_errno(client_)));
            return;
        }
        // A name already taken on this host shows at once as an error from the add, and each such
        // collision moves on to the next name, for 16 tries at most. The reset drops what an
        // earlier publish left in the group.
        for (int tries = 0; tries < 16; ++tries) {
            libavahi().avahi_entry_group_reset(group_);
            const int added = libavahi().avahi_entry_group_add_service(
                group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_.c_str(), type_.c_str(),
                nullptr, nullptr, port_, nullptr);
            if (added == AVAHI_ERR_COLLISION) {
                takeAlternativeName();
                continue;
            }
            if (added < 0 || libavahi().avahi_entry_group_commit(group_) < 0) {
                fail(libavahi().avahi_strerror(added < 0 ? added : libavahi().avahi_client_errno(client_)));
            }
            return;
        }
        fail("no free service name");
    }

    std::string name_;
    const std::string type_;
    const std::uint16_t port_;
    const LinkLog log_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
};

// What a failed advertisement leaves: the listener runs on, unadvertised.
class SilentAdvertiser final : public ServiceAdvertiser {};

}  // namespace

std::unique_ptr<ServiceAdvertiser> advertiseWithAvahi(const std::string& name, const std::string& type,
                                                      std::uint16_t port, const LinkLog& log) {
    auto advertiser = std::make_unique<AvahiAdvertiser>(name, type, port, log ? log : LinkLog(logToSystem));
    // The half-made advertiser is destroyed on this return, and the caller gets an object rather
    // than null.
    if (!advertiser->begin()) return std::make_unique<SilentAdvertiser>();
    return advertiser;
}

}  // namespace sembrel

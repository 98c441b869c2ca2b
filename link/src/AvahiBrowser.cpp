/*
 * Finds services of one type through the Avahi daemon and reports them as complete lists. A browse
 * event only starts a resolver; the service enters found_ once onResolve has its address, and each
 * change there sends the whole list to onResults. After begin has started the thread, found_ is
 * touched only on it and needs no lock of its own. The handlers run on that thread too, except for
 * failures during begin, which reach onFailed on the caller's thread.
 */
#include "sembrel/ServiceBrowser.h"

#include "LibAvahi.h"

#include <exception>
#include <map>
#include <utility>

namespace sembrel {
namespace {

// Runs Avahi's own thread; its callbacks run there, under its lock.
class AvahiLinkBrowser final : public ServiceBrowser {
public:
    AvahiLinkBrowser(std::string type, std::function<void(std::vector<BrowseResult>)> onResults,
                        std::function<void(std::string)> onFailed)
        : type_(std::move(type)), onResults_(std::move(onResults)), onFailed_(std::move(onFailed)) {}

    // A failed step reports and stops, and what was already made waits for the destructor.
    // onFailed_ can therefore run before browseWithAvahi has returned the browser.
    void begin() {
        try {
            libavahi();
        } catch (const std::exception& error) {
            return onFailed_(std::string("Service discovery is unavailable: ") + error.what());
        }
        poll_ = libavahi().avahi_threaded_poll_new();
        if (!poll_) return onFailed_("Could not start looking for services.");
        int error = 0;
        client_ = libavahi().avahi_client_new(libavahi().avahi_threaded_poll_get(poll_), AvahiClientFlags(0),
                                              &AvahiLinkBrowser::onClient, this, &error);
        if (!client_) {
            return onFailed_(std::string("Service discovery is unavailable: ") + libavahi().avahi_strerror(error));
        }
        browser_ = libavahi().avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.c_str(),
                                                        nullptr, AvahiLookupFlags(0), &AvahiLinkBrowser::onBrowse,
                                                        this);
        if (!browser_) {
            return onFailed_(std::string("Service discovery failed: ") +
                             libavahi().avahi_strerror(libavahi().avahi_client_errno(client_)));
        }
        if (libavahi().avahi_threaded_poll_start(poll_) < 0) onFailed_("Could not start looking for services.");
    }

    ~AvahiLinkBrowser() override {
        // Waits for a running callback to end, so a handler must not destroy this browser from
        // Avahi's thread: it would wait for itself. Only then may the client go, and after it the
        // poll it is attached to.
        if (poll_) libavahi().avahi_threaded_poll_stop(poll_);
        if (client_) libavahi().avahi_client_free(client_);  // frees the browser and resolvers
        if (poll_) libavahi().avahi_threaded_poll_free(poll_);
    }

private:
    using Key = std::pair<std::string, int>;  // name and interface

    static void onClient(AvahiClient* client, AvahiClientState state, void* context) {
        auto* self = static_cast<AvahiLinkBrowser*>(context);
        if (state == AVAHI_CLIENT_FAILURE) {
            self->onFailed_(std::string("Service discovery failed: ") +
                            libavahi().avahi_strerror(libavahi().avahi_client_errno(client)));
        }
    }

    static void onBrowse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                         AvahiLookupResultFlags, void* context) {
        auto* self = static_cast<AvahiLinkBrowser*>(context);
        switch (event) {
            case AVAHI_BROWSER_NEW:
                // Resolved to an address before it is offered; the resolver frees itself.
                libavahi().avahi_service_resolver_new(self->client_, interface, protocol, name, type, domain,
                                                      AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0),
                                                      &AvahiLinkBrowser::onResolve, self);
                break;
            case AVAHI_BROWSER_REMOVE:
                // A service that never resolved was not offered, so its removal changes nothing
                // and sends no list.
                if (self->found_.erase({name, interface}) > 0) self->publish();
                break;
            case AVAHI_BROWSER_FAILURE:
                self->onFailed_(std::string("Service discovery failed: ") +
                                libavahi().avahi_strerror(libavahi().avahi_client_errno(self->client_)));
                break;
            case AVAHI_BROWSER_ALL_FOR_NOW:
            case AVAHI_BROWSER_CACHE_EXHAUSTED:
                break;
        }
    }

    static void onResolve(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
                          AvahiResolverEvent event, const char* name, const char* type, const char* domain,
                          const char*, const AvahiAddress* address, uint16_t port, AvahiStringList*,
                          AvahiLookupResultFlags, void* context) {
        auto* self = static_cast<AvahiLinkBrowser*>(context);
        // A failed resolve leaves the list as it is. Either way the resolver is freed below, so
        // each one answers once.
        if (event == AVAHI_RESOLVER_FOUND && address) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            libavahi().avahi_address_snprint(text, sizeof text, address);
            BrowseResult result;
            // A service "Desk" of type "_demo._tcp" in "local" on interface 2 gets
            // "Desk._demo._tcp.local%2"; on interface 3 it gets an id of its own.
            result.id = std::string(name) + "." + type + "." + domain + "%" + std::to_string(interface);
            result.name = name;
            result.host = text;
            result.port = port;
            // The key has no protocol: IPv4 and IPv6 answers for one name on one interface share
            // an entry, and the later address replaces the earlier.
            self->found_[{name, interface}] = std::move(result);
            self->publish();
        }
        libavahi().avahi_service_resolver_free(resolver);
    }

    // The list is ordered by name, then interface, and is empty once the last service has gone.
    // Results are copied out, so found_ stays complete for the next change.
    void publish() {
        std::vector<BrowseResult> results;
        for (const auto& [key, result] : found_) results.push_back(result);
        onResults_(std::move(results));
    }

    const std::string type_;
    std::function<void(std::vector<BrowseResult>)> onResults_;
    std::function<void(std::string)> onFailed_;
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiServiceBrowser* browser_ = nullptr;
    std::map<Key, BrowseResult> found_;
};

}  // namespace

std::unique_ptr<ServiceBrowser> browseWithAvahi(const std::string& type,
                                                std::function<void(std::vector<BrowseResult>)> onResults,
                                                std::function<void(std::string)> onFailed) {
    auto browser = std::make_unique<AvahiLinkBrowser>(type, std::move(onResults), std::move(onFailed));
    // The browser is returned even when begin fails; the caller learns of that through onFailed
    // alone.
    browser->begin();
    return browser;
}

}  // namespace sembrel

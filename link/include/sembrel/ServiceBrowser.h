#pragma once
// DNS-SD browsing for the link service, behind a small interface.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sembrel {

struct BrowseResult {
    std::string id;    // stable text of the service endpoint
    std::string name;  // the advertised service name
    std::string host;  // numeric address
    std::uint16_t port = 0;
};

// Browses while it exists. Handlers may run on any thread.
class ServiceBrowser {
public:
    virtual ~ServiceBrowser() = default;
};

// `onResults` receives the complete current set every time it changes;
// `onFailed` a readable reason.
using BrowserFactory = std::function<std::unique_ptr<ServiceBrowser>(
    const std::string& type, std::function<void(std::vector<BrowseResult>)> onResults,
    std::function<void(std::string)> onFailed)>;

// Through the Avahi daemon: services of `type` in the default domain, resolved
// to an address and port.
std::unique_ptr<ServiceBrowser> browseWithAvahi(const std::string& type,
                                                std::function<void(std::vector<BrowseResult>)> onResults,
                                                std::function<void(std::string)> onFailed);

}  // namespace sembrel

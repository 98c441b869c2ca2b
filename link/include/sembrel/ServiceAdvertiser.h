#pragma once
// DNS-SD advertisement of the link service, behind a small interface so that
// tests reach the server by address instead.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sembrel {

using LinkLog = std::function<void(const std::string& line)>;

// Advertises while it exists. Failures are logged; the listener keeps running.
class ServiceAdvertiser {
public:
    virtual ~ServiceAdvertiser() = default;
};

using AdvertiserFactory = std::function<std::unique_ptr<ServiceAdvertiser>(
    const std::string& name, const std::string& type, std::uint16_t port, const LinkLog& log)>;

// Through the Avahi daemon; on a name collision Avahi's alternative name is
// taken. A missing daemon is logged and gives an advertiser that does nothing.
std::unique_ptr<ServiceAdvertiser> advertiseWithAvahi(const std::string& name, const std::string& type,
                                                      std::uint16_t port, const LinkLog& log);

// The journal (through syslog), one line per call; also standard error when
// that is a terminal.
void logToSystem(const std::string& line);

}  // namespace sembrel

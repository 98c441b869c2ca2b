#include "ombrisonic/download/HubSession.h"

#include "CurlTransfer.h"
#include "ombrisonic/download/DownloadError.h"

#include <algorithm>
#include <cctype>

namespace ombrisonic {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void HttpHeaders::set(std::string name, std::string value) {
    remove(name);
    fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const auto& field) { return sameName(field.first, name); });
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
        if (sameName(it->first, name)) return it->second;
    }
    return std::nullopt;
}

SessionConfiguration SessionConfiguration::makeDefault() {
    SessionConfiguration configuration;
    configuration.proxies = ModelRegistry::proxyConfiguration();
    return configuration;
}

HubSession::HubSession(SessionConfiguration configuration) : configuration_(std::move(configuration)) {}

HttpBody HubSession::data(const HttpRequest& request, std::stop_token stop) const {
    HttpBody body;
    detail::TransferCallbacks callbacks;
    callbacks.onData = [&body](std::string_view chunk) {
        body.bytes.append(chunk);
        return true;
    };
    auto result = detail::performTransfer(configuration_, request, callbacks, stop);
    detail::throwUnlessCompleted(result);
    if (!result.response) throw DownloadError::invalidResponse();
    body.response = std::move(*result.response);
    return body;
}

}  // namespace ombrisonic

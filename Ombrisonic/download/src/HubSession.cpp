#include "ombrisonic/download/HubSession.h"

#include "CurlTransfer.h"
#include "StallWatchdog.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/DownloadError.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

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
    // The request's time is only the overall cap; a body that stops moving
    // is caught by the same watchdog as file downloads.
    HttpRequest capped = request;
    if (capped.totalTimeoutSeconds <= 0) capped.totalTimeoutSeconds = request.timeoutSeconds;
    const std::string path = detail::urlPath(request.url).value_or(request.url);
    constexpr DownloadConfig defaults = DownloadConfig::defaultConfig();
    detail::StallWatchdog watchdog(path, defaults.minStallBytes, defaults.stallWindow, DownloadUtils::sleeper());

    const std::size_t cap = configuration_.maxBodyBytes;
    HttpBody body;
    bool tooLarge = false;
    detail::TransferCallbacks callbacks;
    callbacks.onData = [&](std::string_view chunk) {
        if (chunk.size() > cap - body.bytes.size()) {
            tooLarge = true;
            return false;
        }
        body.bytes.append(chunk);
        watchdog.addBytes(static_cast<int64_t>(chunk.size()));
        return true;
    };
    callbacks.onTick = [&watchdog] { return watchdog.check(); };
    auto result = detail::performTransfer(configuration_, capped, callbacks, stop);
    if (watchdog.stalled()) watchdog.throwStalled();
    if (tooLarge) {
        throw DownloadError::downloadFailed(
            path, std::make_exception_ptr(std::length_error("the response body is larger than " +
                                                            std::to_string(cap >> 20) + " MiB")));
    }
    detail::throwUnlessCompleted(result);
    if (!result.response) throw DownloadError::invalidResponse();
    body.response = std::move(*result.response);
    return body;
}

}  // namespace ombrisonic

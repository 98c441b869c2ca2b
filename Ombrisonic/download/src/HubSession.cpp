/*
 * Fetches a response body into memory and can continue one that an earlier call left unfinished.
 * HubSession::data asks for the bytes after those in the caller's PartialBody, and its response
 * callback decides whether the answer extends them, replaces them or is an error page kept apart.
 * The data callback then appends to the chosen buffer under a size cap, while a watchdog ends
 * transfers that stop moving. After a stall or a broken transfer the PartialBody keeps what
 * arrived, together with the validator and total that the next call needs. The header list used on
 * both sides compares names without regard to case.
 */
#include "ombrisonic/download/HubSession.h"

#include "CurlTransfer.h"
#include "StallWatchdog.h"
#include "ombrisonic/download/DownloadConfig.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/DownloadError.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace ombrisonic {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has. The casts matter as well, since std::tolower is undefined for negative char
    // values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

namespace {

std::optional<std::string> rangeValidator(const HttpResponse& response) {
    // A weak tag may not stand in If-Range; the date may.
    if (auto tag = response.header("ETag"); tag && !tag->empty() && tag->rfind("W/", 0) != 0) return tag;
    // May be empty as well, in which case a later resume sends Range without If-Range and relies
    // on continuesHeldBody alone.
    return response.header("Last-Modified");
}

bool continuesHeldBody(const HttpResponse& response, const PartialBody& held) {
    // "bytes first-last/total"
    const auto range = response.header("Content-Range");
    if (!range) return false;
    long long first = -1;
    long long last = -1;
    long long total = -1;
    char end = 0;
    // The trailing %c catches anything after the total: a clean header fills three fields, extra
    // text makes it four, and an unknown total written as "*" stops at two.
    if (std::sscanf(range->c_str(), "bytes %lld-%lld/%lld%c", &first, &last, &total, &end) != 3) return false;
    const auto heldBytes = static_cast<long long>(held.bytes.size());
    // With 100 bytes held, "bytes 100-199/200" fits: it starts right after them and runs to the
    // end. A start at 90 or an end at 150 is refused, as appending would repeat or lose bytes.
    if (first != heldBytes || last != total - 1 || total <= first) return false;
    // A negative held.total means that the first answer gave no length, so there is nothing to
    // compare with.
    if (held.total >= 0 && total != held.total) return false;
    return response.expectedContentLength < 0 || response.expectedContentLength == total - first;
}

}  // namespace

void HttpHeaders::set(std::string name, std::string value) {
    // Every field of that name goes, whatever its case, so exactly one remains afterwards. add()
    // keeps the earlier ones.
    remove(name);
    fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

void HttpHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const auto& field) { return sameName(field.first, name); });
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const {
    // Searched from the back, so the field added last wins when a name occurs more than once.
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
    PartialBody nothingHeld;
    return data(request, nothingHeld, std::move(stop));
}

HttpBody HubSession::data(const HttpRequest& request, PartialBody& held, std::stop_token stop) const {
    // The request's time is only the overall cap; a body that stops moving
    // is caught by the same watchdog as file downloads, and sooner by its
    // idle limit.
    HttpRequest capped = request;
    if (capped.totalTimeoutSeconds <= 0) capped.totalTimeoutSeconds = request.timeoutSeconds;
    const std::string path = detail::urlPath(request.url).value_or(request.url);
    const auto heldBytes = static_cast<int64_t>(held.bytes.size());
    // With 100 bytes held this asks for "bytes=100-". If-Range makes a server send the whole body
    // when its file has changed, instead of a tail that belongs to other content.
    if (heldBytes > 0) {
        capped.headers.set("Range", "bytes=" + std::to_string(heldBytes) + "-");
        if (held.validator) capped.headers.set("If-Range", *held.validator);
    }
    constexpr DownloadConfig defaults = DownloadConfig::defaultConfig();
    detail::StallWatchdog watchdog(path, defaults.minStallBytes, defaults.stallWindow, DownloadUtils::sleeper());

    const std::size_t cap = configuration_.maxBodyBytes;
    std::string errorBody;
    // Points to the error buffer until a 2xx answer has been accepted, so that an error page is
    // never mixed into the held bytes.
    std::string* sink = &errorBody;
    bool tooLarge = false;
    detail::TransferCallbacks callbacks;
    callbacks.onResponse = [&](const HttpResponse& head) {
        watchdog.setExpectedTotal(head.expectedContentLength);
        watchdog.startIdleLimit(kBodyIdleSeconds);
        if (head.statusCode < 200 || head.statusCode > 299) {
            if (heldBytes > 0 && head.statusCode == 416) {
                // Cleared before the throw so that the next attempt starts from the beginning
                // instead of asking for the same refused range again.
                held = PartialBody();
                throw DownloadError::invalidArtifact(path, "the server refused the range after the held bytes");
            }
            return true;  // an error page: returned as it is, the held bytes stay
        }
        // On an accepted 206 the validator and total from the first answer stay in place.
        if (heldBytes > 0 && head.statusCode == 206) {
            if (!continuesHeldBody(head, held)) {
                held = PartialBody();
                throw DownloadError::invalidArtifact(path, "the range answer does not continue the held bytes");
            }
        } else {
            // A whole body: the server ignored the range, or this is the first answer.
            held = PartialBody();
            held.validator = rangeValidator(head);
            held.total = head.expectedContentLength;
        }
        sink = &held.bytes;
        return true;
    };
    callbacks.onData = [&](std::string_view chunk) {
        // Compared by subtraction so that the sum can't overflow; the first test keeps cap -
        // chunk.size() from wrapping. Held bytes count too: with a cap of 100 and 80 held, a chunk
        // of 21 is refused.
        if (chunk.size() > cap || sink->size() > cap - chunk.size()) {
            tooLarge = true;
            return false;
        }
        sink->append(chunk);
        watchdog.addBytes(static_cast<int64_t>(chunk.size()));
        return true;
    };
    callbacks.onTick = [&watchdog] { return watchdog.check(); };
    auto result = detail::performTransfer(configuration_, capped, callbacks, stop);
    // A stall and an oversized body both end the transfer from within a callback. They are tested
    // before the general result so that the caller gets the actual cause.
    if (watchdog.stalled()) watchdog.throwStalled();
    if (tooLarge) {
        // Unlike after a stall, the bytes are dropped: continuing them could only run into the cap
        // again.
        held = PartialBody();
        throw DownloadError::downloadFailed(
            path, std::make_exception_ptr(std::length_error("the response body is larger than " +
                                                            std::to_string(cap >> 20) + " MiB")));
    }
    detail::throwUnlessCompleted(result);
    if (!result.response) throw DownloadError::invalidResponse();
    HttpBody body;
    body.response = std::move(*result.response);
    // The sink tells which buffer was filled. Held bytes are moved out and the state reset, so a
    // finished body can't be taken for a partial one by the next call.
    if (sink == &held.bytes) {
        body.bytes = std::move(held.bytes);
        held = PartialBody();
    } else {
        body.bytes = std::move(errorBody);
    }
    return body;
}

}  // namespace ombrisonic

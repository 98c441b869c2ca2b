/*
 * Builds requests to the model hub, judges the answers and turns bad ones into typed errors. A
 * request from authorisedRequest goes through fetchFileAttempt to HubSession::data, and the answer
 * is then checked in turn for status, content type, emptiness and leading markup before its bytes
 * are handed back. Rate-limit answers leave as an exception that carries the server's requested
 * wait when one can be read. The remaining helpers read paging links, encode paths and spot markup
 * where a file was expected. Apart from the shared session, the functions keep no state between
 * calls; bytes kept for a resume belong to the caller.
 */
#include "ombrisonic/download/HttpHelpers.h"

#include "CurlTransfer.h"
#include "TextUtilities.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/foundation/Environment.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace ombrisonic {

std::optional<std::string> hubAccessToken() {
    // The names are tried in this order and the first one with a value wins, so HF_TOKEN takes
    // precedence over the other two.
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"}) {
        if (auto value = environmentValue(name)) return value;
    }
    return std::nullopt;
}

namespace ModelHub {

const HubSession& session() {
    // Built on the first call, with initialisation that the language makes thread-safe.
    // makeDefault() therefore runs once, and later callers share the configuration it gave.
    static const HubSession shared(SessionConfiguration::makeDefault());
    return shared;
}

HttpRequest authorisedRequest(const std::string& url, double timeoutSeconds) {
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutSeconds;
    if (auto token = hubAccessToken()) {
        const auto target = detail::urlOrigin(url);
        const auto registry = detail::urlOrigin(ModelRegistry::baseURL());
        // The token is attached only when the request goes to the same origin as the registry.
        // Without this test a URL that points to another host would receive the user's
        // credentials. A URL whose origin can't be read gets no header either.
        if (target && registry && *target == *registry) {
            request.headers.set("Authorization", "Bearer " + *token);
        }
    }
    return request;
}

}  // namespace ModelHub

namespace DownloadUtils {

namespace {

std::optional<double> parseWholeNumber(const std::string& text) {
    // strtod skips leading blanks on its own, so " 5" has to be refused here. An empty text would
    // otherwise pass the end test below with the value 0.
    if (text.empty() || detail::isAsciiSpace(text.front())) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // "Whole" concerns the text, not the value: "120" and "1.5" pass, while "120 s" stops at the
    // blank and is refused.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> secondsUntilHttpDate(const std::string& text) {
    std::istringstream stream(text);
    // Day and month names in HTTP dates are English; the classic locale keeps the parse
    // independent of the program's global locale.
    stream.imbue(std::locale::classic());
    std::tm parts{};
    stream >> std::get_time(&parts, "%a, %d %b %Y %H:%M:%S");
    if (stream.fail()) return std::nullopt;
    std::string zone;
    stream >> zone;
    std::string rest;
    stream >> rest;
    // The zone must be the last word. Any text after it makes the value unreadable rather than
    // partly accepted.
    if ((zone != "GMT" && zone != "UTC") || !rest.empty()) return std::nullopt;
    // timegm takes the fields as UTC, as the zone test above requires; mktime would shift the
    // result by the machine's local offset.
    const std::time_t when = timegm(&parts);
    if (when == static_cast<std::time_t>(-1)) return std::nullopt;
    const auto now = std::chrono::system_clock::now();
    const double seconds =
        std::chrono::duration<double>(std::chrono::system_clock::from_time_t(when) - now).count();
    // A moment already past means no wait, not a negative one.
    return seconds > 0 ? seconds : 0.0;
}

}  // namespace

std::optional<double> retryAfterSeconds(const HttpResponse& response) {
    const auto value = response.header("Retry-After");
    if (!value) return std::nullopt;
    // The header may hold seconds or a date. The number is tried first: "120" gives 120, "-5"
    // gives 0, and a text that is not wholly a number falls through to the date parser.
    if (auto number = parseWholeNumber(*value)) {
        return (*number >= 0) ? *number : 0.0;  // NaN fails the comparison and gives 0
    }
    return secondsUntilHttpDate(*value);
}

std::optional<std::string> nextPageURL(const HttpResponse& response) {
    const auto header = response.header("Link");
    if (!header) return std::nullopt;
    // Each turn takes one link and leaves the text after its comma in rest. With `<A>; rel="prev",
    // <B>; rel="next"` the first turn finds "prev" and cuts at the comma, and the second returns
    // B. The comma is sought only after '>', so commas inside a target do no harm.
    std::string rest = *header;
    while (!rest.empty()) {
        const auto open = rest.find('<');
        if (open == std::string::npos) return std::nullopt;
        const auto close = rest.find('>', open + 1);
        if (close == std::string::npos) return std::nullopt;
        const std::string target = rest.substr(open + 1, close - open - 1);
        const std::string afterTarget = rest.substr(close + 1);
        const auto comma = afterTarget.find(',');
        // Only the parameters are lowered, which makes REL="Next" match; the target keeps its case
        // because URL paths can depend on it.
        const std::string params =
            detail::asciiLowerCased(comma == std::string::npos ? afterTarget : afterTarget.substr(0, comma));
        const auto rel = params.find("rel=");
        if (rel != std::string::npos) {
            std::string value = params.substr(rel + 4);
            value = value.substr(0, value.find(';'));
            // Blanks go before quotes, since a blank outside the quotes would shield them from the
            // second trim.
            value = detail::trimmingCharacters(value, " \t");
            value = detail::trimmingCharacters(value, "\"");
            // One rel value may name several relations, as in "last next", so each word is
            // compared.
            for (const auto& piece : detail::splitOnBlanks(value)) {
                if (piece == "next") {
                    // A target without an origin, such as a relative one, ends the paging; it is
                    // not resolved against the request's URL.
                    if (!detail::urlOrigin(target)) return std::nullopt;
                    return target;
                }
            }
        }
        if (comma == std::string::npos) return std::nullopt;
        rest = afterTarget.substr(comma + 1);
    }
    return std::nullopt;
}

bool looksLikeHTML(std::string_view bytes) {
    const std::string head = detail::asciiLowerCased(std::string(detail::trimmingLeadingWhitespace(bytes.substr(0, 512))));
    return head.rfind("<!doctype html", 0) == 0 || head.rfind("<html", 0) == 0 || head.rfind("<?xml", 0) == 0;
}

void ensureNotHTML(std::string_view bytes, const std::string& path) {
    const std::string_view head = bytes.substr(0, 512);
    if (detail::isValidUtf8(head)) {
        const std::string trimmed = detail::trimmingWhitespace(head);
        // Text that is valid UTF-8 is refused for a leading '<' alone, and the error quotes up to
        // 100 characters of it. Other bytes are refused only on a known markup opening, with no
        // excerpt.
        if ((!trimmed.empty() && trimmed.front() == '<') || looksLikeHTML(bytes)) {
            throw DownloadError::htmlErrorResponse(path, detail::prefixCharacters(trimmed, 100));
        }
        return;
    }
    if (looksLikeHTML(bytes)) throw DownloadError::htmlErrorResponse(path, "");
}

std::exception_ptr rateLimitError(const HttpResponse& response, const std::string& verbAndSubject) {
    auto error = std::make_exception_ptr(DownloadError::rateLimited(
        response.statusCode,
        "Rate limited while " + verbAndSubject + " (HTTP " + std::to_string(response.statusCode) + ")"));
    // The hint wraps the rate-limit error instead of replacing it, so the wait and the cause
    // travel together. Without a readable header the plain error is returned.
    if (auto wait = retryAfterSeconds(response)) {
        return std::make_exception_ptr(RetryPolicy::RetryAfterHint(error, *wait));
    }
    return error;
}

std::string fetchFileAttempt(const std::string& description, const HubSession& session, const HttpRequest& request,
                             std::stop_token stop) {
    // This body lives for one call, so whatever arrived before a failure is lost. Callers that
    // want to resume pass their own PartialBody to the other overload.
    PartialBody nothingHeld;
    return fetchFileAttempt(description, session, request, nothingHeld, std::move(stop));
}

std::string fetchFileAttempt(const std::string& description, const HubSession& session, const HttpRequest& request,
                             PartialBody& held, std::stop_token stop) {
    if (isOfflineMode()) throw DownloadError::networkDisabled("fetchFile(" + description + ")");
    HttpBody body = session.data(request, held, stop);
    const int status = body.response.statusCode;
    // These two must be tested before the general range below, which would turn them into
    // downloadFailed and lose the wait.
    if (status == 429 || status == 503) std::rethrow_exception(rateLimitError(body.response, "fetching " + description));
    if (status < 200 || status > 299) {
        throw DownloadError::downloadFailed(description, std::make_exception_ptr(DomainError::httpStatus(status)));
    }
    if (auto type = body.response.header("Content-Type")) {
        const std::string lowered = detail::asciiLowerCased(*type);
        if (lowered.find("text/html") != std::string::npos) {
            throw DownloadError::invalidArtifact(description, "server returned Content-Type: " + lowered);
        }
    }
    // For a 2xx answer the session has already moved the bytes out of held and reset it, so a body
    // refused here or below is not continued by the next attempt.
    if (body.bytes.empty()) throw DownloadError::invalidArtifact(description, "empty file");
    if (looksLikeHTML(body.bytes)) {
        throw DownloadError::invalidArtifact(description, "response body begins with HTML markup");
    }
    // A member of a local is not moved implicitly on return; without std::move the whole body
    // would be copied.
    return std::move(body.bytes);
}

std::string percentEncodedPath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        // '/' stays as the separator. '%' is not in the list, so the path must come unencoded:
        // "a%20b" would turn into "a%2520b".
        const bool allowed = detail::isAsciiAlphanumeric(c) ||
                             std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
        if (allowed) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High four bits first, then the low four: a blank, 0x20, becomes "%20". The loop
            // variable is unsigned so that bytes from 0x80 up give an index within the table.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

}  // namespace DownloadUtils

}  // namespace ombrisonic

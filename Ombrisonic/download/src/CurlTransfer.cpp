#include "CurlTransfer.h"

#include "ombrisonic/download/DownloadError.h"

#include "platform/concurrency/CancellationError.h"
#include "platform/loader/SharedLibrary.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

namespace ombrisonic::detail {

namespace {

constexpr int kTickMilliseconds = 20;
// 128 KiB measured faster over loopback than both 16 KiB and 512 KiB.
constexpr long kReceiveBufferBytes = 128L * 1024;

// libcurl is opened for the first transfer or URL this file reads, so programs
// that never download do not load it (nor the TLS, SSH, LDAP... libraries it
// needs) at start-up. The functions of it that this file calls:
struct LibCurl {
    decltype(&::curl_global_init) curl_global_init;
    decltype(&::curl_easy_init) curl_easy_init;
    decltype(&::curl_easy_cleanup) curl_easy_cleanup;
    decltype(&::curl_easy_setopt) curl_easy_setopt;
    decltype(&::curl_easy_getinfo) curl_easy_getinfo;
    decltype(&::curl_easy_strerror) curl_easy_strerror;
    decltype(&::curl_multi_init) curl_multi_init;
    decltype(&::curl_multi_cleanup) curl_multi_cleanup;
    decltype(&::curl_multi_add_handle) curl_multi_add_handle;
    decltype(&::curl_multi_remove_handle) curl_multi_remove_handle;
    decltype(&::curl_multi_perform) curl_multi_perform;
    decltype(&::curl_multi_poll) curl_multi_poll;
    decltype(&::curl_multi_wakeup) curl_multi_wakeup;
    decltype(&::curl_multi_info_read) curl_multi_info_read;
    decltype(&::curl_slist_append) curl_slist_append;
    decltype(&::curl_slist_free_all) curl_slist_free_all;
    decltype(&::curl_url) curl_url;
    decltype(&::curl_url_cleanup) curl_url_cleanup;
    decltype(&::curl_url_get) curl_url_get;
    decltype(&::curl_url_set) curl_url_set;
    decltype(&::curl_free) curl_free;
};

// Opens and initialises libcurl once; throws TransportError(unknown) when it
// cannot be loaded (a later call tries again).
const LibCurl& libcurl() {
    static const LibCurl functions = [] {
        const auto find = [](auto& function, const char* name) {
            platform::loadFunction(function, "libcurl.so.4", name);
        };
        LibCurl f{};
        try {
            find(f.curl_global_init, "curl_global_init");
            find(f.curl_easy_init, "curl_easy_init");
            find(f.curl_easy_cleanup, "curl_easy_cleanup");
            find(f.curl_easy_setopt, "curl_easy_setopt");
            find(f.curl_easy_getinfo, "curl_easy_getinfo");
            find(f.curl_easy_strerror, "curl_easy_strerror");
            find(f.curl_multi_init, "curl_multi_init");
            find(f.curl_multi_cleanup, "curl_multi_cleanup");
            find(f.curl_multi_add_handle, "curl_multi_add_handle");
            find(f.curl_multi_remove_handle, "curl_multi_remove_handle");
            find(f.curl_multi_perform, "curl_multi_perform");
            find(f.curl_multi_poll, "curl_multi_poll");
            find(f.curl_multi_wakeup, "curl_multi_wakeup");
            find(f.curl_multi_info_read, "curl_multi_info_read");
            find(f.curl_slist_append, "curl_slist_append");
            find(f.curl_slist_free_all, "curl_slist_free_all");
            find(f.curl_url, "curl_url");
            find(f.curl_url_cleanup, "curl_url_cleanup");
            find(f.curl_url_get, "curl_url_get");
            find(f.curl_url_set, "curl_url_set");
            find(f.curl_free, "curl_free");
        } catch (const std::runtime_error& error) {
            throw TransportError(TransportError::Code::unknown, error.what());
        }
        f.curl_global_init(CURL_GLOBAL_DEFAULT);
        return f;
    }();
    return functions;
}

TransportError::Code transportCode(CURLcode code) {
    using C = TransportError::Code;
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return C::cannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return C::cannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return C::timedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_ENGINE_INITFAILED:
            return C::secureConnectionFailed;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return C::networkConnectionLost;
        case CURLE_URL_MALFORMAT:
            return C::badURL;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return C::unsupportedURL;
        case CURLE_TOO_MANY_REDIRECTS:
            return C::httpTooManyRedirects;
        case CURLE_WEIRD_SERVER_REPLY:
            return C::badServerResponse;
        case CURLE_WRITE_ERROR:
            return C::cannotWriteToFile;
        case CURLE_ABORTED_BY_CALLBACK:
            return C::cancelled;
        default:
            return C::unknown;
    }
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

std::string trimmed(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                           text[end - 1] == '\n')) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

struct EasyDeleter {
    void operator()(CURL* handle) const { libcurl().curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { libcurl().curl_multi_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { libcurl().curl_slist_free_all(list); }
};

// State shared with the C callbacks of one transfer.
struct TransferState {
    CURL* easy = nullptr;
    const TransferCallbacks* callbacks = nullptr;
    HttpHeaders pendingHeaders;
    bool headDelivered = false;
    bool abortedByCallback = false;
    std::optional<HttpResponse> response;
    // An exception thrown by a callback, kept until curl is out of the stack.
    std::exception_ptr callbackError;

    // Ends the transfer for the exception being handled; it is rethrown once
    // curl's C frames are off the stack.
    void keepCallbackError() noexcept {
        if (!callbackError) callbackError = std::current_exception();
        abortedByCallback = true;
    }

    // Returns false when the head was refused.
    bool deliverHead() {
        if (headDelivered) return true;
        headDelivered = true;
        long status = 0;
        libcurl().curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status <= 0) return true;
        HttpResponse head;
        head.statusCode = static_cast<int>(status);
        char* url = nullptr;
        if (libcurl().curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) head.url = url;
        head.headers = pendingHeaders;
        curl_off_t length = -1;
        if (libcurl().curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
            head.expectedContentLength = static_cast<int64_t>(length);
        }
        response = head;
        if (callbacks->onResponse && !callbacks->onResponse(*response)) {
            abortedByCallback = true;
            return false;
        }
        return true;
    }
};

size_t headerLine(TransferState* state, char* data, size_t size, size_t count) {
    const size_t length = size * count;
    std::string_view line(data, length);
    if (startsWithNoCase(line, "http/")) {
        // A new response (after a redirect or an interim 1xx) starts afresh.
        state->pendingHeaders = HttpHeaders();
        return length;
    }
    if (line == "\r\n" || line == "\n") {
        // End of a head: hand it over now unless curl is about to follow it.
        long status = 0;
        libcurl().curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &status);
        const bool interim = status >= 100 && status < 200;
        const bool followed = status >= 300 && status < 400 && state->pendingHeaders.value("Location").has_value();
        if (!interim && !followed && !state->deliverHead()) return 0;
        return length;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        state->pendingHeaders.add(std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return length;
}

size_t bodyChunk(TransferState* state, char* data, size_t size, size_t count) {
    const size_t length = size * count;
    if (!state->deliverHead()) return 0;
    if (state->callbacks->onData && !state->callbacks->onData(std::string_view(data, length))) {
        state->abortedByCallback = true;
        return 0;
    }
    return length;
}

// curl's C entry points: nothing may unwind through them.
template <size_t (*Handle)(TransferState*, char*, size_t, size_t)>
size_t curlCallback(char* data, size_t size, size_t count, void* user) noexcept {
    auto* state = static_cast<TransferState*>(user);
    try {
        return Handle(state, data, size, count);
    } catch (...) {
        state->keepCallbackError();
        return 0;
    }
}

std::string proxyFor(const SessionConfiguration& configuration, const std::string& url) {
    if (!configuration.proxies) return {};
    const auto& proxy = startsWithNoCase(url, "https:") ? configuration.proxies->https : configuration.proxies->http;
    if (!proxy) return {};
    return "http://" + proxy->host + ":" + std::to_string(proxy->port);
}

}  // namespace

TransferResult performTransfer(const SessionConfiguration& configuration, const HttpRequest& request,
                               const TransferCallbacks& callbacks, std::stop_token stop) {
    if (stop.stop_requested()) throw platform::CancellationError();

    const LibCurl& curl = libcurl();
    std::unique_ptr<CURL, EasyDeleter> easy(curl.curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl.curl_multi_init());
    if (!easy || !multi) throw TransportError(TransportError::Code::unknown, "Could not start an HTTP transfer");

    TransferState state;
    state.easy = easy.get();
    state.callbacks = &callbacks;

    std::unique_ptr<curl_slist, SlistDeleter> headerList;
    for (const auto& [name, value] : request.headers.fields()) {
        const std::string line = name + ": " + value;
        curl_slist* next = curl.curl_slist_append(headerList.get(), line.c_str());
        if (!next) throw TransportError(TransportError::Code::unknown, "Could not build the request headers");
        headerList.release();
        headerList.reset(next);
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* e = easy.get();
    curl.curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl.curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl.curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl.curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl.curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // Credentials never follow a redirect to another scheme, host or port.
    curl.curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl.curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    curl.curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &curlCallback<headerLine>);
    curl.curl_easy_setopt(e, CURLOPT_HEADERDATA, &state);
    curl.curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &curlCallback<bodyChunk>);
    curl.curl_easy_setopt(e, CURLOPT_WRITEDATA, &state);
    // Large reads mean fewer polls and larger writes to the partial file.
    curl.curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (headerList) curl.curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());
    const std::string proxy = proxyFor(configuration, request.url);
    curl.curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());  // "" also ignores proxy variables
    // A proxy's CONNECT answer is not the server's response head.
    curl.curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (request.timeoutSeconds > 0) {
        const double seconds = std::min(request.timeoutSeconds, 1.0e6);
        curl.curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(seconds * 1000)));
        curl.curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl.curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(seconds))));
    }
    if (request.totalTimeoutSeconds > 0) {
        const double seconds = std::min(request.totalTimeoutSeconds, 1.0e6);
        curl.curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(seconds * 1000)));
    }

    curl.curl_multi_add_handle(multi.get(), e);
    TransferResult result;
    {
        CURLM* m = multi.get();
        std::stop_callback wake(stop, [m, &curl] { curl.curl_multi_wakeup(m); });
        int running = 1;
        while (true) {
            curl.curl_multi_perform(m, &running);
            if (running == 0 || state.abortedByCallback) break;
            if (stop.stop_requested()) {
                result.ending = TransferResult::Ending::stopped;
                break;
            }
            bool keepGoing = true;
            try {
                keepGoing = !callbacks.onTick || callbacks.onTick();
            } catch (...) {
                state.keepCallbackError();
                keepGoing = false;
            }
            if (!keepGoing) {
                result.ending = TransferResult::Ending::abortedByCallback;
                break;
            }
            curl.curl_multi_poll(m, nullptr, 0, kTickMilliseconds, nullptr);
        }
        if (result.ending == TransferResult::Ending::completed) {
            CURLcode code = CURLE_OK;
            int queued = 0;
            while (CURLMsg* message = curl.curl_multi_info_read(m, &queued)) {
                if (message->msg == CURLMSG_DONE) code = message->data.result;
            }
            if (state.abortedByCallback) {
                result.ending = TransferResult::Ending::abortedByCallback;
            } else if (code != CURLE_OK) {
                result.ending = TransferResult::Ending::failed;
                std::string text = curl.curl_easy_strerror(code);
                if (errorBuffer[0] != '\0') text += std::string(" (") + errorBuffer + ")";
                result.error = std::make_exception_ptr(TransportError(transportCode(code), text));
            } else {
                state.deliverHead();
                if (state.abortedByCallback) result.ending = TransferResult::Ending::abortedByCallback;
            }
        }
    }
    curl.curl_multi_remove_handle(multi.get(), e);
    if (state.callbackError) std::rethrow_exception(state.callbackError);
    result.response = state.response;
    return result;
}

void throwUnlessCompleted(const TransferResult& result) {
    switch (result.ending) {
        case TransferResult::Ending::stopped:
        case TransferResult::Ending::abortedByCallback:
            throw TransportError(TransportError::Code::cancelled, "cancelled");
        case TransferResult::Ending::failed:
            std::rethrow_exception(result.error);
        case TransferResult::Ending::completed:
            break;
    }
}

}  // namespace ombrisonic::detail

namespace ombrisonic::detail {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { libcurl().curl_url_cleanup(url); }
};

std::optional<std::string> urlPart(CURLU* url, CURLUPart part, unsigned flags) {
    char* text = nullptr;
    if (libcurl().curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return std::nullopt;
    std::string value(text);
    libcurl().curl_free(text);
    return value;
}

std::unique_ptr<CURLU, UrlDeleter> parsedUrl(const std::string& text) {
    std::unique_ptr<CURLU, UrlDeleter> url(libcurl().curl_url());
    if (!url || libcurl().curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    return url;
}

std::string lowerCased(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<UrlOrigin> urlOrigin(const std::string& text) {
    auto url = parsedUrl(text);
    if (!url) return std::nullopt;
    auto scheme = urlPart(url.get(), CURLUPART_SCHEME, 0);
    auto host = urlPart(url.get(), CURLUPART_HOST, 0);
    auto port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    UrlOrigin origin;
    origin.scheme = lowerCased(*scheme);
    origin.host = lowerCased(*host);
    try {
        origin.port = std::stol(*port);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return origin;
}

std::optional<std::string> urlPath(const std::string& text) {
    auto url = parsedUrl(text);
    if (!url) return std::nullopt;
    return urlPart(url.get(), CURLUPART_PATH, 0);
}

}  // namespace ombrisonic::detail

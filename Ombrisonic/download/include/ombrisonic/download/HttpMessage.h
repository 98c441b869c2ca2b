#pragma once
// Requests and response heads of the hub client. Plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrisonic {

// Header fields in arrival order; names compare without regard to case.
class HttpHeaders {
public:
    void set(std::string name, std::string value);  // replaces every field of that name
    void add(std::string name, std::string value);
    void remove(std::string_view name);
    // The last field of that name (a later field overrides an earlier one).
    std::optional<std::string> value(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// A GET request.
struct HttpRequest {
    std::string url;
    HttpHeaders headers;
    double timeoutSeconds = 60;  // idle time allowed between bytes, and for connecting
    double totalTimeoutSeconds = 0;  // the whole transfer; 0 or less: no cap
};

struct HttpResponse {
    int statusCode = 0;
    std::string url;  // after redirects
    HttpHeaders headers;
    int64_t expectedContentLength = -1;  // -1 when unknown

    std::optional<std::string> header(std::string_view name) const { return headers.value(name); }
};

}  // namespace ombrisonic

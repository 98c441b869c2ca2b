/*
 * Checks URL texts character by character, splits out host and port, and masks credentials,
 * without decoding anything. urlAuthority() accepts only what isWellFormedUrl() accepts, while
 * maskingCredentials() works on malformed text too. Both take the authority from authorityOf(), as
 * a view into the caller's text.
 */
#include "UrlText.h"

#include <cctype>
#include <charconv>

namespace ombrisonic::detail {
namespace {

bool isAsciiAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool isUrlCharacter(char c) {
    // "%" is left out on purpose: isWellFormedUrl() must see it first to check the two digits
    // after it.
    static constexpr std::string_view kOthers = "-._~:/?#[]@!$&'()*+,;=";
    return isAsciiAlpha(c) || isAsciiDigit(c) || kOthers.find(c) != std::string_view::npos;
}

// Length of "scheme:" at the start, or 0 when there is none.
std::size_t schemeLength(std::string_view text) {
    if (text.empty() || !isAsciiAlpha(text.front())) return 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') return i + 1;
        if (!isAsciiAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

// Bounds of the authority after "scheme://", or after the start when there is no "//".
std::string_view authorityOf(std::string_view text) {
    const std::size_t marker = text.find("://");
    const std::size_t start = marker == std::string_view::npos ? 0 : marker + 3;
    const std::size_t end = text.find_first_of("/?#", start);
    // The result must stay a view into the text, since maskingCredentials() computes its offset
    // from the two data pointers.
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

bool isWellFormedUrl(std::string_view text) {
    if (schemeLength(text) == 0) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "a:%41" passes, "a:%4" stops here before
            // reading past the end.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
            i += 2;
        } else if (!isUrlCharacter(c)) {
            return false;
        }
    }
    return true;
}

std::optional<UrlAuthority> urlAuthority(std::string_view text) {
    const std::size_t scheme = schemeLength(text);
    if (scheme == 0 || !isWellFormedUrl(text) || text.substr(scheme, 2) != "//") return std::nullopt;
    std::string_view authority = authorityOf(text);
    // The last "@" ends the user part, so "a@b@h" has the host "h".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    UrlAuthority result;
    std::string_view portText;
    // Brackets are handled first because the colons inside them belong to the address, not to a
    // port.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        result.host = std::string(authority.substr(1, close - 1));
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
            if (portText.empty()) return std::nullopt;
        }
    } else {
        const std::size_t colon = authority.find(':');
        result.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) return std::nullopt;
        }
    }
    if (!portText.empty()) {
        int port = 0;
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // from_chars stops at the first non-digit, so the end check is what refuses "80a"; it also
        // reads a minus sign, hence the test for negative ports.
        if (error != std::errc() || end != portText.data() + portText.size() || port < 0 || port > 65535) {
            return std::nullopt;
        }
        result.port = port;
    }
    return result;
}

std::string maskingCredentials(std::string_view text) {
    const std::string_view authority = authorityOf(text);
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(text);
    const std::size_t start = static_cast<std::size_t>(authority.data() - text.data());
    std::string masked(text.substr(0, start));
    masked += "***";
    masked += text.substr(start + at);
    return masked;
}

}  // namespace ombrisonic::detail

#pragma once
// One control message of the phone link: a JSON object on one line. Only
// `type` is required; an absent field is left out of the encoding.

#include <cstdint>
#include <optional>
#include <string>

namespace sembrel {

struct LinkMessage {
    std::string type;
    std::optional<std::int64_t> version;
    std::optional<std::string> deviceName;
    std::optional<std::string> macName;
    std::optional<std::string> macID;
    std::optional<std::string> salt;       // base64 of 16 bytes
    std::optional<std::string> challenge;  // used as text, never decoded
    std::optional<std::string> proof;      // base64 of an HMAC-SHA256
    std::optional<bool> ok;
    std::optional<std::string> reason;
    std::optional<std::string> text;
    std::optional<double> duration;        // seconds
    std::optional<std::int64_t> byteCount;

    // A message of `type` with version 1 and nothing else: how every sender starts.
    static LinkMessage make(std::string type);

    bool operator==(const LinkMessage&) const = default;
};

}  // namespace sembrel

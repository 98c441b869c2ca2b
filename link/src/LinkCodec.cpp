/*
 * Turns a link message into one line of JSON and back. encode() writes the type and whichever
 * fields are set; decode() ignores keys it does not know but refuses the whole line when a known
 * one has the wrong type. Neither lets a JSON error escape: encode() returns empty bytes and
 * decode() nullopt. decode() checks types only, so the version and the range of values such as
 * byteCount are left to its caller.
 */
#include "sembrel/LinkCodec.h"

#include "sembrel/LinkProtocol.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace sembrel {

LinkMessage LinkMessage::make(std::string type) {
    LinkMessage message;
    message.type = std::move(type);
    message.version = LinkProtocol::version;
    return message;
}

namespace {

using CodecJson = nlohmann::json;

template <typename T>
void codecPut(CodecJson& object, const char* key, const std::optional<T>& value) {
    // An unset field leaves out its key altogether, which decode() reads back as unset.
    if (value) object[key] = *value;
}

// Null and missing both mean absent; any other wrong JSON type fails the line.
bool codecReadString(const CodecJson& object, const char* key, std::optional<std::string>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

bool codecReadInteger(const CodecJson& object, const char* key, std::optional<std::int64_t>& out) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    // The parser stores non-negative integers as unsigned, so they are bounded here:
    // 9223372036854775808, one more than the signed maximum, would turn negative in the cast.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(value);
        return true;
    }
    // What passes here is a negative integer; 3.0 is a floating-point number to the parser and
    // fails.
    if (!it->is_number_integer()) return false;
    out = it->get<std::int64_t>();
    return true;
}

}  // namespace

namespace LinkCodec {

Bytes encode(const LinkMessage& message) {
    // JSON has no NaN or infinity. The library would write null, and the other side would take the
    // duration as absent.
    if (message.duration && !std::isfinite(*message.duration)) return {};
    CodecJson object = CodecJson::object();  // std::map underneath: keys come out sorted
    object["type"] = message.type;
    codecPut(object, "version", message.version);
    codecPut(object, "deviceName", message.deviceName);
    codecPut(object, "macName", message.macName);
    codecPut(object, "macID", message.macID);
    codecPut(object, "salt", message.salt);
    codecPut(object, "challenge", message.challenge);
    codecPut(object, "proof", message.proof);
    codecPut(object, "ok", message.ok);
    codecPut(object, "reason", message.reason);
    codecPut(object, "text", message.text);
    codecPut(object, "duration", message.duration);
    codecPut(object, "byteCount", message.byteCount);
    std::string text;
    try {
        text = object.dump();
    } catch (const CodecJson::exception&) {
        return {};  // text that is not UTF-8
    }
    Bytes line;
    // The 8 spare bytes hold the newline and up to seven escaped slashes; with more, the buffer
    // just grows.
    line.reserve(text.size() + 8);
    // A slash only ever occurs inside a string, where "\/" is a valid escape.
    for (const char c : text) {
        if (c == '/') line.push_back('\\');
        line.push_back(static_cast<std::uint8_t>(c));
    }
    // dump() without indentation puts no line breaks between values and escapes those inside
    // strings, so this is the line's only newline and can mark its end.
    line.push_back('\n');
    return line;
}

std::optional<LinkMessage> decode(std::string_view line) {
    CodecJson object;
    try {
        object = CodecJson::parse(line.begin(), line.end());
    } catch (const CodecJson::exception&) {
        return std::nullopt;
    }
    // An array or a bare value is valid JSON too, but has no keys to look up.
    if (!object.is_object()) return std::nullopt;
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string()) return std::nullopt;

    LinkMessage message;
    message.type = type->get<std::string>();
    bool valid = codecReadInteger(object, "version", message.version) &&
                 codecReadString(object, "deviceName", message.deviceName) &&
                 codecReadString(object, "macName", message.macName) &&
                 codecReadString(object, "macID", message.macID) &&
                 codecReadString(object, "salt", message.salt) &&
                 codecReadString(object, "challenge", message.challenge) &&
                 codecReadString(object, "proof", message.proof) &&
                 codecReadString(object, "reason", message.reason) &&
                 codecReadString(object, "text", message.text) &&
                 codecReadInteger(object, "byteCount", message.byteCount);
    if (!valid) return std::nullopt;
    if (const auto ok = object.find("ok"); ok != object.end() && !ok->is_null()) {
        if (!ok->is_boolean()) return std::nullopt;
        message.ok = ok->get<bool>();
    }
    if (const auto duration = object.find("duration"); duration != object.end() && !duration->is_null()) {
        // Whole numbers pass as well: 3 becomes 3.0 here, while a byteCount of 3.0 is refused.
        if (!duration->is_number()) return std::nullopt;
        message.duration = duration->get<double>();
    }
    return message;
}

}  // namespace LinkCodec
}  // namespace sembrel

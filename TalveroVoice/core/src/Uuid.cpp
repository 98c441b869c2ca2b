#include "talvero/Uuid.h"

#include <cctype>

#include <uuid/uuid.h>

namespace talvero {

Uuid Uuid::random() {
    Uuid id;
    uuid_generate_random(id.bytes.data());
    return id;
}

std::optional<Uuid> Uuid::fromString(std::string_view text) {
    // uuid_parse accepts only the canonical 36-character layout; check the length first
    // because it reads a C string.
    if (text.size() != 36) return std::nullopt;
    const std::string terminated(text);
    Uuid id;
    if (uuid_parse(terminated.c_str(), id.bytes.data()) != 0) return std::nullopt;
    return id;
}

std::string Uuid::uuidString() const {
    char text[37];
    uuid_unparse_upper(bytes.data(), text);
    return std::string(text, 36);
}

}  // namespace talvero

std::size_t std::hash<talvero::Uuid>::operator()(const talvero::Uuid& id) const noexcept {
    std::size_t value = 1469598103934665603ULL;
    for (auto byte : id.bytes) value = (value ^ byte) * 1099511628211ULL;
    return value;
}

#pragma once
// A 128-bit identifier of a stored record. A plain value; thread-safe as any const value.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvero {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A new random (version 4) identifier.
    static Uuid random();
    // Reads the 36-character form in either case ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // anything else gives nothing.
    static std::optional<Uuid> fromString(std::string_view text);
    // The 36-character form in upper case.
    std::string uuidString() const;

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace talvero

template <>
struct std::hash<talvero::Uuid> {
    std::size_t operator()(const talvero::Uuid& id) const noexcept;
};

#pragma once
// Constants both ends of the phone link agree on.

#include <cstdint>
#include <string_view>

namespace sembrel::LinkProtocol {

inline constexpr std::string_view serviceType = "_talverovoice._tcp";
inline constexpr std::int64_t version = 1;
// Limit on a recording (phone side) and on a received payload (desktop side).
inline constexpr std::int64_t maxAudioBytes = 40LL * 1024 * 1024;
inline constexpr std::string_view keychainService = "com.talvero.voice.link";

}  // namespace sembrel::LinkProtocol

#pragma once
// One message <-> the bytes of one line. Stateless; any thread.

#include "sembrel/Bytes.h"
#include "sembrel/LinkMessage.h"

#include <optional>
#include <string_view>

namespace sembrel::LinkCodec {

// Compact JSON with sorted keys, "/" written "\/", then one newline byte.
// Empty (no newline either) when the message cannot be encoded: a duration
// that is not finite, or text that is not UTF-8.
Bytes encode(const LinkMessage& message);

// The message of one line (without its newline), or nothing when the bytes
// are not a JSON object with a string `type` and well-typed known keys.
std::optional<LinkMessage> decode(std::string_view line);

}  // namespace sembrel::LinkCodec

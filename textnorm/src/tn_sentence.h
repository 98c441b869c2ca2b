#pragma once
// The written-to-spoken sentence loop, apart from the chain it runs so that it
// can be driven by any chain. Pure, thread-safe.

#include "textnorm/tn_lib.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm {

using TnChain = std::function<std::optional<TnMatch>(std::string_view span)>;

// Trims, turns backtick pairs into double quotes, tokenizes and at each
// position replaces the longest changed span of at most `max_span_tokens`
// tokens (0 counts as 1; clamped to the token count).
std::string run_tn_sentence(std::string_view text, std::uint64_t max_span_tokens, const TnChain& chain);

}  // namespace textnorm

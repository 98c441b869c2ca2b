#pragma once
// The written-to-spoken sentence loop, apart from the chain it runs so that it
// can be driven by any chain. Pure, thread-safe.

#include "textnorm/tn/tn_class.h"

#include "textnorm/tn_lib.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm {

// Trims, turns backtick pairs into double quotes, tokenizes and at each
// position replaces the longest span of at most `max_span_tokens` tokens (0
// counts as 1; clamped to the token count) that the chain changes. The chain's
// classes are tried in order on a span and the first that reads it answers;
// a class is not offered spans past its reach.
std::string run_tn_sentence(std::string_view text, std::uint64_t max_span_tokens,
                            std::span<const tn::TnClass> chain);

// The same loop over any chain of one span, which is offered every span.
using TnChain = std::function<std::optional<TnMatch>(std::string_view span)>;
std::string run_tn_sentence(std::string_view text, std::uint64_t max_span_tokens, const TnChain& chain);

}  // namespace textnorm

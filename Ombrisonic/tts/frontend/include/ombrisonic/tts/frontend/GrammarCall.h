#pragma once
// The one way the front end reaches the grammar-based text normalizer of
// textnorm. Injectable so tests can stand in for its answers.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ombrisonic {

// The normalized text, or none when the normalizer gives no answer.
using GrammarCall = std::function<std::optional<std::string>(std::string_view text, std::string_view languageCode)>;

// The library's own grammars (ruvo_tn_fst). Thread-safe.
std::optional<std::string> ruvoGrammarCall(std::string_view text, std::string_view languageCode);

}  // namespace ombrisonic

#pragma once
// Grammar driver: classifier -> token text -> verbalized tokens -> final text.
// Keeps no state between calls; safe on any number of threads.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Grammar.h"
#include "Token.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst::driver {

// Cap on the token strings offered to the verbalizer for one token (6! orderings),
// so a group of many unordered fields cannot make one call run without end.
inline constexpr std::size_t kMaxSerializations = 720;

// Orderings of `fields`, those starting with the first field first; at most `limit`.
std::vector<std::vector<const Field*>> orderings(const std::vector<Field>& fields,
                                                 std::size_t limit = kMaxSerializations);

// Token strings for the verbalizer, in the order they are tried; at most kMaxSerializations.
std::vector<std::string> serializations(const std::vector<Field>& fields);

std::optional<std::string> verbalize_token(const Grammar& verbalizer, const Field& token);

// Runs of spaces collapsed to one, leading and trailing White_Space removed.
std::string squeeze_spaces(std::string_view text);

// Alphabetic, Numeric or White_Space character present.
bool has_word_char(std::string_view text);

// Every token taken as plain text passed through.
std::string finish_text(const std::vector<std::string>& spoken, const Grammar* post, std::string_view input,
                        std::string_view separator);
// Input bytes [first, second) that a semiotic class read.
using ByteRange = std::pair<std::size_t, std::size_t>;
// plain[k]: token k is plain text (a `name`) whose punctuation gets the input's spacing;
// punctuation inside other tokens' spoken words is left as the verbalizer wrote it, and
// punctuation of the input inside `classInput` ("-" of "-42") is not matched against the output.
std::string finish_text(const std::vector<std::string>& spoken, const std::vector<bool>& plain,
                        const std::vector<ByteRange>& classInput, const Grammar* post, std::string_view input,
                        std::string_view separator);
// True when a top-level token is plain text rather than a semiotic class.
bool is_plain_token(const Field& token);

std::string normalize(const Grammar& classifier, const Grammar& verbalizer, const Grammar* post,
                      std::string_view input, std::string_view separator);

std::optional<AlignedResult> normalize_aligned(const Grammar& classifier, const Grammar& verbalizer,
                                               const Grammar* post, std::string_view input,
                                               std::string_view separator);

// Class of a top-level token field whose input text is `input`.
SpanClass class_of(const Field& token, std::string_view input);

}  // namespace textnorm::fst::driver

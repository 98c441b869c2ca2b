#pragma once
// Runs one grammar over one text and returns its best path. Stateless: any
// number of threads may run it at once on the same grammars.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BestPathSearch.h"
#include "Grammar.h"

namespace textnorm::fst::engine {

// Longest text the engine composes. Composition materialises a machine that
// grows with the text, so a longer text gives no result instead of unbounded memory.
inline constexpr std::size_t kMaxTextBytes = 32 * 1024;


// (input label, output label) of each arc of the best path, or none.
std::optional<LabelPath> best_path(const Grammar& grammar, std::string_view bytes);

// The same search over the library's composition, trimmed and with epsilons
// removed: what best_path does for grammars `LinearComposition` cannot take,
// and the reference it is held to.
std::optional<LabelPath> best_path_by_library(const Grammar& grammar, std::string_view bytes);

// Whether best_path composes texts with this grammar itself: no arc of it reads
// and writes nothing, and every state's arcs are sorted by input label.
bool composes_directly(const Grammar& grammar);

// Output of the best path; invalid UTF-8 is replaced by U+FFFD. None for no path or an empty output.
std::optional<std::string> apply(const Grammar& grammar, std::string_view text);

struct AlignedOutput {
    std::string text;
    // Entry k: input bytes consumed when output byte k+1 is about to be written; size = text bytes + 1.
    std::vector<std::size_t> byte_map;
};

// As apply, with the byte map; none for output that is not valid UTF-8.
std::optional<AlignedOutput> apply_aligned(const Grammar& grammar, std::string_view text);

}  // namespace textnorm::fst::engine

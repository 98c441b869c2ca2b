#pragma once
// Token id to token text of a Parakeet model set.
#include <unordered_map>
#include <string>

namespace ombrisonic {

using AsrVocabulary = std::unordered_map<int, std::string>;

}  // namespace ombrisonic

#pragma once
// The symbol texts of the bopomofo map's initials and encoding finals, for
// the custom lexicon's vocabulary check.

#include <string_view>
#include <vector>

namespace ombrisonic::MandarinBopomofoMap {

std::vector<std::string_view> encodingSymbols();

}  // namespace ombrisonic::MandarinBopomofoMap

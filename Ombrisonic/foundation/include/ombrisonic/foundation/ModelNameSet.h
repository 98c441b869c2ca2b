#pragma once
// A set of model file names, each relative to a repository's local folder
// with "/" as separator. A compiled model is its single ".onnx" file.

#include <set>
#include <string>

namespace ombrisonic {

using ModelNameSet = std::set<std::string>;

}  // namespace ombrisonic

#pragma once
// The XDG rule for a folder variable, shared by the folder functions.

#include <filesystem>
#include <optional>
#include <string>

namespace ombrisonic::detail {

// An absolute, non-empty value of the variable, as the XDG rules require.
std::optional<std::filesystem::path> absoluteVariable(const std::string& name);

}  // namespace ombrisonic::detail

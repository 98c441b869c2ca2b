#pragma once
// The "Data" card's two folders, from the roots the model package and the
// store use. Nothing is created. Both throw std::runtime_error when there is
// no home folder. Any thread.

#include <filesystem>

namespace talvero::pages {

// applicationSupportDirectory()/Ombrisonic/Models: revealed by "Show".
std::filesystem::path modelFilesFolder();
// applicationSupportDirectory(): opened by "Show".
std::filesystem::path applicationDataFolder();

}  // namespace talvero::pages

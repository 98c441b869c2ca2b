#pragma once
// A shared library opened when a symbol of it is first needed, so programs
// that may never use it do not load it (and what it needs) at start-up.

#include <string>

namespace platform {

// The address of `symbol` in the shared library at `path` (a file path, or a
// name the dynamic loader looks up). The library is opened on the first call
// for it, with every symbol bound at once and none made visible to libraries
// loaded later, and stays loaded until exit: objects it made may outlive any
// owner. The libraries it needs are searched too. Thread-safe. Throws
// std::runtime_error naming the library and the loader's reason when it
// cannot be opened or lacks the symbol.
void* sharedLibrarySymbol(const std::string& path, const char* symbol);

// Sets `function` to `symbol` of the library at `path`, with the type the
// library's header gives it; throws as sharedLibrarySymbol. A file that calls
// a library this way keeps a table of the functions it calls:
//   decltype(&::sf_open) sf_open;
//   loadFunction(table.sf_open, "libsndfile.so.1", "sf_open");
template <class Function>
void loadFunction(Function& function, const std::string& path, const char* symbol) {
    function = reinterpret_cast<Function>(sharedLibrarySymbol(path, symbol));
}

}  // namespace platform

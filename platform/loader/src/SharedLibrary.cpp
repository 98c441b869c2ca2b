#include "platform/loader/SharedLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace platform {

namespace {

// The loader keeps its last error per thread.
std::string loaderReason() {
    const char* reason = ::dlerror();
    return reason ? reason : "unknown reason";
}

}  // namespace

void* sharedLibrarySymbol(const std::string& path, const char* symbol) {
    // Opening an open library only counts a reference; it is never closed.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error("Cannot load the library " + path + ": " + loaderReason());
    ::dlerror();
    void* address = ::dlsym(library, symbol);
    if (!address) {
        throw std::runtime_error("The library " + path + " has no symbol " + symbol + ": " + loaderReason());
    }
    return address;
}

}  // namespace platform

#include "SeededWalk.h"

#include <cstdlib>

namespace apptest {

unsigned long long walkVariable(const char* name, unsigned long long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

}  // namespace apptest

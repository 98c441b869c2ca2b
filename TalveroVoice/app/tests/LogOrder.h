#pragma once
// The order the application told things in: where a text last stands in
// its log (a copy read once, so that two places compare within one read).
#include <cstddef>
#include <string>

namespace apptest {

// Where `text` last stands in `log` past `from`; -1 when it does not.
inline long long lastAt(const std::string& log, std::size_t from, const char* text) {
    const std::size_t at = log.rfind(text);
    return at == std::string::npos || at < from ? -1 : static_cast<long long>(at);
}

}  // namespace apptest

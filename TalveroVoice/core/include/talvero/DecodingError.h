#pragma once
// The error of reading a stored value (a settings JSON value, a raw value text)
// that is missing, of the wrong type or unknown. what() names the key or the text.

#include <stdexcept>
#include <string>

namespace talvero {

class DecodingError : public std::runtime_error {
public:
    explicit DecodingError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace talvero

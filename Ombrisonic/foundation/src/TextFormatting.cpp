#include "ombrisonic/foundation/TextFormatting.h"

#include <fmt/format.h>
#include <uuid/uuid.h>

#include <array>

namespace ombrisonic {

namespace {

template <typename Float>
std::string shortestDecimalText(Float value) {
    std::string text = fmt::format("{}", value);
    // "inf" and "nan" carry an 'n'; every other text without a point or exponent gets ".0".
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

}  // namespace

std::string decimalText(double value) { return shortestDecimalText(value); }
std::string decimalText(float value) { return shortestDecimalText(value); }

std::string newUUIDText() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    std::array<char, 37> text{};
    uuid_unparse_upper(uuid, text.data());
    return text.data();
}

}  // namespace ombrisonic

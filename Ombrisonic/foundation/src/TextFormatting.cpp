#include "ombrisonic/foundation/TextFormatting.h"

#include <fmt/format.h>
#include <uuid/uuid.h>

#include <array>

namespace ombrisonic {

std::string decimalText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string newUUIDText() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    std::array<char, 37> text{};
    uuid_unparse_upper(uuid, text.data());
    return text.data();
}

}  // namespace ombrisonic

#include "IcsText.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <climits>
#include <optional>
#include <vector>

namespace talvero {

namespace {

bool isUtf8(const std::string& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // Only the length is asked for: the preflight still checks every byte.
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

// `bytes` from `codePage` to UTF-8; empty when the converter refused.
std::optional<std::string> fromCodePage(const std::string& bytes, const char* codePage) {
    UErrorCode status = U_ZERO_ERROR;
    const auto size = static_cast<int32_t>(bytes.size());
    const int32_t needed = ucnv_convert("UTF-8", codePage, nullptr, 0, bytes.data(), size, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    status = U_ZERO_ERROR;
    const int32_t written =
        ucnv_convert("UTF-8", codePage, out.data(), static_cast<int32_t>(out.size()), bytes.data(), size, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(written));
    return out;
}

}  // namespace

IcsText icsTextAsUtf8(std::string bytes) {
    if (isUtf8(bytes)) return {std::move(bytes), false};
    // Windows-1252 leaves five bytes undefined; Latin-1 maps every byte.
    for (const char* codePage : {"windows-1252", "ISO-8859-1"}) {
        if (auto text = fromCodePage(bytes, codePage)) return {std::move(*text), true};
    }
    return {std::move(bytes), false};
}

}  // namespace talvero

/*
 * Finds international phone numbers in running text and passes their digit groups to the caller's
 * said function, whose words replace the number.
 */
#include "ombrisonic/tts/frontend/TelephonesAbroad.h"

#include "FrontendText.h"

#include <memory>
#include <optional>

namespace ombrisonic::TelephonesAbroad {

std::string speak(std::string_view text, const std::function<std::string(const std::vector<std::string>& groups)>& said) {
    // Static, so the pattern is compiled on the first call and kept.
    static const std::unique_ptr<icu::RegexPattern> pattern = detail::compilePattern(
        uR"((?<![0-9A-Za-z+])\+([0-9]{1,3})([ .\-])([0-9]{1,8}(?:\2[0-9]{1,8}){0,5})(?![0-9A-Za-z]|[.\-][0-9]))");
    const auto out = detail::replaceMatches(*pattern, detail::toUnicode(text), [&said](const std::vector<std::string>& g) {
        // g[1] is the country code and g[3] the rest, split here at its separators: "+49 30
        // 1234567" gives 49, 30 and 1234567, 11 digits in all.
        std::vector<std::string> groups{g[1], ""};
        std::size_t digits = g[1].size();
        for (const char c : g[3]) {
            if (c >= '0' && c <= '9') {
                groups.back() += c;
                ++digits;
            } else {
                groups.emplace_back();
            }
        }
        // Fewer or more digits than such a number has: a sum, a list, a code.
        if (digits < 8 || digits > 15) return std::optional<std::string>();
        return std::optional<std::string>(said(groups));
    });
    return detail::toUtf8(out);
}

}  // namespace ombrisonic::TelephonesAbroad

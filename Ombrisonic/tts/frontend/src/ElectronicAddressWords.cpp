#include "ElectronicAddressWords.h"

#include "FrontendText.h"

#include <array>
#include <memory>
#include <string_view>
#include <utility>

namespace ombrisonic::detail {
namespace {

struct AddressPatterns {
    std::unique_ptr<icu::RegexPattern> email =
        compilePattern(uR"((?<![A-Za-z0-9._%+-])[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+(?![A-Za-z0-9-]))");
    std::unique_ptr<icu::RegexPattern> url = compilePattern(
        uR"((?<![A-Za-z0-9])(?:[Hh][Tt][Tt][Pp][Ss]?://|[Ww][Ww][Ww]\.)[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*(?:/[A-Za-z0-9._~%/?=&#+-]*)?)");
};

const AddressPatterns& addressPatterns() {
    static const AddressPatterns patterns;
    return patterns;
}

constexpr std::array<std::pair<char, std::string_view>, 12> kSymbolWords{{{'@', "at"},
                                                                          {'.', "dot"},
                                                                          {'/', "slash"},
                                                                          {':', "colon"},
                                                                          {'-', "dash"},
                                                                          {'_', "underscore"},
                                                                          {'%', "percent"},
                                                                          {'+', "plus"},
                                                                          {'~', "tilde"},
                                                                          {'=', "equals"},
                                                                          {'?', "question mark"},
                                                                          {'&', "and"}}};

// Letters and digits stay together; every symbol becomes its word between spaces.
std::string addressWords(std::string_view address) {
    std::string out;
    std::string piece;
    const auto flush = [&] {
        if (piece.empty()) return;
        if (!out.empty()) out += ' ';
        out += piece;
        piece.clear();
    };
    for (const char c : address) {
        const auto* symbol = [&]() -> const std::string_view* {
            for (const auto& [mark, word] : kSymbolWords) {
                if (mark == c) return &word;
            }
            return nullptr;
        }();
        if (!symbol) {
            piece += c;
            continue;
        }
        flush();
        piece = *symbol;
        flush();
    }
    flush();
    return out;
}

std::string urlWords(std::string_view url) {
    while (url.ends_with('/')) url.remove_suffix(1);  // a closing slash is not said
    std::string out;
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
        out = uppercased(url.substr(0, scheme)) + " colon slash slash ";
        url.remove_prefix(scheme + 3);
    }
    if (url.size() > 4 && lowercased(url.substr(0, 4)) == "www.") {
        out += "WWW dot ";
        url.remove_prefix(4);
    }
    return out + addressWords(url);
}

}  // namespace

icu::UnicodeString speakElectronicAddresses(const icu::UnicodeString& text) {
    const auto& p = addressPatterns();
    const auto spokenUrls = replaceMatches(*p.url, text, [](const std::vector<std::string>& g) {
        return std::optional<std::string>(urlWords(g[0]));
    });
    return replaceMatches(*p.email, spokenUrls, [](const std::vector<std::string>& g) {
        return std::optional<std::string>(addressWords(g[0]));
    });
}

}  // namespace ombrisonic::detail

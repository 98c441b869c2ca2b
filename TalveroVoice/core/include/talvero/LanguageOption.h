#pragma once
// One choice of recognition language on the settings page, and the fixed list
// of them. The languageCode setting is not held to this list.
// A plain value; thread-safe as any const value.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace talvero {

class LanguageOption {
public:
    LanguageOption(std::string code, std::string name) : code_(std::move(code)), name_(std::move(name)) {}

    // The setting's value ("auto", "en", ...); also the option's identity.
    const std::string& code() const { return code_; }
    const std::string& id() const { return code_; }
    // What the page shows ("Automatic", "English", ...).
    const std::string& name() const { return name_; }

    // Automatic first, then English, German, French, Spanish, Italian,
    // Portuguese, Dutch, Polish, Russian, Ukrainian and Swedish.
    static const std::vector<LanguageOption>& all();

    friend bool operator==(const LanguageOption&, const LanguageOption&) = default;

private:
    std::string code_;
    std::string name_;
};

}  // namespace talvero

template <>
struct std::hash<talvero::LanguageOption> {
    std::size_t operator()(const talvero::LanguageOption& option) const noexcept {
        const std::size_t code = std::hash<std::string>{}(option.code());
        return code ^ (std::hash<std::string>{}(option.name()) + 0x9e3779b97f4a7c15ULL + (code << 6) + (code >> 2));
    }
};

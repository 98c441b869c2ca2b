#pragma once
// Mobile numbers written in their groups, spaced, joined by "-" or together,
// in sentence templates ("#" is the number), from a seed. The voice property
// tests' settings: TV_VOICE_PROPERTIES_SEED picks the seed (fixed by default),
// TV_VOICE_PROPERTIES_COUNT the sentences.

#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::generated_mobiles {

inline unsigned long setting(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoul(value, nullptr, 10) : fallback;
}

inline unsigned long seed() { return setting("TV_VOICE_PROPERTIES_SEED", 20261229); }
inline unsigned long count() { return setting("TV_VOICE_PROPERTIES_COUNT", 150); }

struct Mobile {
    std::string sentence;
    std::vector<std::string> groups;  // three, four and four digits
};

// `prefixes` are the first three digits' choices; `separators` how the groups
// are written apart ("" for together).
inline Mobile generate(std::mt19937& random, std::span<const std::string_view> templates,
                       std::span<const std::string_view> prefixes, std::span<const std::string_view> separators) {
    const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    Mobile out;
    out.groups.emplace_back(prefixes[below(prefixes.size())]);
    for (int group = 0; group < 2; ++group) {
        std::string digits;
        for (int i = 0; i < 4; ++i) digits += static_cast<char>('0' + below(10));
        out.groups.push_back(digits);
    }
    const std::string_view separator = separators[below(separators.size())];
    const std::string number = out.groups[0] + std::string(separator) + out.groups[1] + std::string(separator) + out.groups[2];
    out.sentence = std::string(templates[below(templates.size())]);
    out.sentence.replace(out.sentence.find('#'), 1, number);
    return out;
}

}  // namespace ombrisonic::generated_mobiles

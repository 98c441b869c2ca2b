#pragma once
// The tables beside the Morvane G2P model ("morvane_g2p.json"): input symbol
// ids, output classes, number words and lexicons per language code. An
// immutable value once loaded; read it from any thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

using MorvaneStringTable = std::unordered_map<std::string, std::string>;

struct MorvaneG2PLexicon {
    MorvaneStringTable words;
    // word TAB left TAB right -> phonemes.
    MorvaneStringTable inContext;
};

struct MorvaneG2PData {
    // One-scalar input symbols and the rest; the later position wins.
    std::unordered_map<char32_t, std::int32_t> inputs;
    std::unordered_map<std::string, std::int32_t> specials;
    std::vector<std::string> outputs;
    std::unordered_map<std::string, MorvaneStringTable> numbers;
    std::unordered_map<std::string, MorvaneG2PLexicon> lexicon;
    // "en-us" and "en-gb" only: lower-cased word -> phonemes, an entry
    // written in lower case first, else the first key in NFC scalar order.
    std::unordered_map<std::string, MorvaneStringTable> englishLowercased;

    // The nine multi-scalar symbols every table must hold, in checking order.
    static const std::vector<std::string>& requiredSymbols();

    // Throws MorvaneError::corruptedModel(file name, reason) for an unreadable
    // file, malformed JSON, a missing key or wrong type, or a missing symbol.
    static MorvaneG2PData load(const std::filesystem::path& url);
    static MorvaneG2PData parse(std::string_view document, const std::string& fileName);
};

}  // namespace ombrisonic

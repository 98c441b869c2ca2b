/*
 * Reads a JSON document into the symbol, number and lexicon tables that word prediction looks
 * things up in. Opening the file and interpreting its text are separate steps, so a document
 * already in memory takes the same path as one on disk. Malformed JSON, missing keys, wrong types
 * and absent required symbols are all reported as a corruptedModel error carrying the file name,
 * and the data is returned only after the last check has passed.
 */
#include "ombrisonic/tts/morvane/MorvaneG2PData.h"

#include "MorvaneScalars.h"
#include "ombrisonic/tts/morvane/MorvaneTypes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ombrisonic {

namespace {

using morvane_detail::nfcScalars;

MorvaneStringTable morvaneStringTable(const nlohmann::json& value) {
    return value.get<MorvaneStringTable>();
}

}  // namespace

const std::vector<std::string>& MorvaneG2PData::requiredSymbols() {
    static const std::vector<std::string> symbols{"<en-us>", "<en-gb>", "<hi>", "<fr>", "<es>",
                                                  "<pad>",   "<s1>",    "<s2>", "<unk>"};
    return symbols;
}

MorvaneG2PData MorvaneG2PData::load(const std::filesystem::path& url) {
    const std::string name = url.filename().string();
    std::ifstream in(url, std::ios::binary);
    if (!in) throw MorvaneError::corruptedModel(name, std::strerror(errno));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file is not caught here: it yields an empty string, which the JSON parser then
    // rejects in parse.
    if (in.bad()) throw MorvaneError::corruptedModel(name, "the file could not be read");
    return parse(bytes.str(), name);
}

MorvaneG2PData MorvaneG2PData::parse(std::string_view document, const std::string& fileName) {
    MorvaneG2PData data;
    std::vector<std::string> inputSymbols;
    try {
        const auto json = nlohmann::json::parse(document);
        const auto& vocab = json.at("vocab");
        inputSymbols = vocab.at("in").get<std::vector<std::string>>();
        data.outputs = vocab.at("out").get<std::vector<std::string>>();
        const auto& numbers = json.at("numbers");
        const auto& lexicon = json.at("lexicon");
        // items() also walks arrays, handing out indices as keys, so without this test an array
        // could be stored under codes such as "0".
        if (!numbers.is_object()) throw MorvaneError::corruptedModel(fileName, "\"numbers\" is not an object");
        if (!lexicon.is_object()) throw MorvaneError::corruptedModel(fileName, "\"lexicon\" is not an object");
        for (const auto& [code, table] : numbers.items()) data.numbers[code] = morvaneStringTable(table);
        for (const auto& [code, entry] : lexicon.items()) {
            data.lexicon[code] = {morvaneStringTable(entry.at("w")), morvaneStringTable(entry.at("c"))};
        }
    } catch (const nlohmann::json::exception& e) {
        throw MorvaneError::corruptedModel(fileName, e.what());
    }

    // A symbol's position in the list is its id. Symbols of one scalar go to inputs, longer or
    // empty ones to specials, and a repeated symbol keeps its last position.
    for (std::size_t position = 0; position < inputSymbols.size(); ++position) {
        const auto id = static_cast<std::int32_t>(position);
        const auto scalars = morvane_detail::scalarsOf(inputSymbols[position]);
        if (scalars.size() == 1) {
            data.inputs[scalars.front()] = id;
        } else {
            data.specials[inputSymbols[position]] = id;
        }
    }
    for (const auto& symbol : requiredSymbols()) {
        if (!data.specials.contains(symbol)) throw MorvaneError::corruptedModel(fileName, "symbol " + symbol + " missing");
    }

    for (const std::string code : {"en-us", "en-gb"}) {
        const auto entry = data.lexicon.find(code);
        if (entry == data.lexicon.end()) continue;
        const auto& words = entry->second.words;
        std::vector<std::pair<std::u32string, const std::pair<const std::string, std::string>*>> sorted;
        sorted.reserve(words.size());
        for (const auto& pair : words) sorted.emplace_back(nfcScalars(pair.first), &pair);
        // Sorting by normalized key keeps the table's own iteration order from deciding which of
        // several keys that fold alike wins.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto& folded = data.englishLowercased[code];
        for (const auto& [key, pair] : sorted) {
            const auto lower = morvane_detail::lowercased(pair->first);
            if (folded.contains(lower)) continue;
            // A key already in lower case beats its capitalized variants; otherwise the first in
            // sort order wins. With "US" and "Us" but no "us", "US" sorts first and supplies the
            // value for "us".
            const auto exact = words.find(lower);
            folded[lower] = exact != words.end() ? exact->second : pair->second;
        }
    }
    return data;
}

}  // namespace ombrisonic

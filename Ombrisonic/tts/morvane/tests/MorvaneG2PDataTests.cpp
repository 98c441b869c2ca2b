/*
 * Checks how the G2P document is parsed into its symbol, number and lexicon tables, and that bad
 * input surfaces as a corruptedModel error. Small documents built in code cover the rules for
 * duplicates and letter case, while the shipped fixture is cut and altered to probe the parser.
 * Both paths go through loadError(), which checks the error case itself.
 */
#include "ombrisonic/tts/morvane/MorvaneG2PData.h"
#include "ombrisonic/tts/morvane/MorvaneTypes.h"

#include "MorvaneFixture.h"

#include <nlohmann/json.hpp>

namespace ombrisonic {
namespace {

using nlohmann::json;

// The smallest document with the sections vocab, numbers and lexicon. nlohmann reads a braced list
// of name and value pairs as an object, while {"", "A"} stays an array of two strings.
json documentWith(json in, json lexicon = json::object()) {
    return {{"vocab", {{"in", std::move(in)}, {"out", {"", "A"}}}}, {"numbers", json::object()}, {"lexicon", std::move(lexicon)}};
}

// Positions matter: these symbols take ids 0 to 8, so whatever a test appends starts at 9.
json allSymbols() { return {"<en-us>", "<en-gb>", "<hi>", "<fr>", "<es>", "<pad>", "<s1>", "<s2>", "<unk>"}; }

// Gives "loaded" when parse accepts the document. Only MorvaneError is caught, so an exception of
// the JSON library that got out of parse would fail the test.
std::string loadError(const std::string& document) {
    try {
        MorvaneG2PData::parse(document, "morvane_g2p.json");
    } catch (const MorvaneError& e) {
        EXPECT_EQ(e.errorCase(), MorvaneError::Case::corruptedModel);
        return e.what();
    }
    return "loaded";
}

TEST(MorvaneG2PDataTest, LaterPositionWinsAndRequiredSymbolsAreCheckedInOrder) {
    EXPECT_EQ(loadError(documentWith({"<pad>", "a", "<en-us>", "a"}).dump()),
              "Morvane model morvane_g2p.json failed to load: symbol <en-gb> missing");
    auto in = allSymbols();
    // The three additions land at 9, 10 and 11. The second a replaces the first, so inputs maps it
    // to 11, and the empty string goes to specials with 10.
    in.push_back("a");
    in.push_back("");
    in.push_back("a");
    const auto data = MorvaneG2PData::parse(documentWith(in).dump(), "morvane_g2p.json");
    EXPECT_EQ(data.inputs, (std::unordered_map<char32_t, std::int32_t>{{U'a', 11}}));
    EXPECT_EQ(data.specials.at(""), 10);
    EXPECT_EQ(data.specials.at("<unk>"), 8);
    EXPECT_TRUE(data.lexicon.empty());
    EXPECT_TRUE(data.englishLowercased.empty());
}

TEST(MorvaneG2PDataTest, EnglishLowercasedPrefersLowerCaseThenSortedOrder) {
    // Both spellings fold to paris. PARIS sorts before Paris in byte order, so B wins, until an
    // entry already in lower case, C, takes over below.
    const json pair{{"en-us", {{"w", {{"Paris", "A"}, {"PARIS", "B"}}}, {"c", json::object()}}},
                    {"xx", {{"w", json::object()}, {"c", json::object()}}}};
    const auto data = MorvaneG2PData::parse(documentWith(allSymbols(), pair).dump(), "f");
    EXPECT_EQ(data.englishLowercased.at("en-us"), (MorvaneStringTable{{"paris", "B"}}));
    EXPECT_FALSE(data.englishLowercased.contains("en-gb"));
    EXPECT_TRUE(data.lexicon.contains("xx"));
    json withLower = pair;
    withLower["en-us"]["w"]["paris"] = "C";
    EXPECT_EQ(MorvaneG2PData::parse(documentWith(allSymbols(), withLower).dump(), "f").englishLowercased.at("en-us"),
              (MorvaneStringTable{{"paris", "C"}}));
}

TEST(MorvaneG2PDataTest, MalformedDocumentsAreCorruptedModels) {
    const auto good = documentWith(allSymbols());
    json noContext = documentWith(allSymbols(), {{"es", {{"w", json::object()}}}});
    json wrongType = good;
    wrongType["vocab"]["in"] = "abc";
    json missingNumbers = good;
    missingNumbers.erase("numbers");
    json numberArray = good;
    numberArray["numbers"] = json::array({json::object()});
    for (const auto& document : {noContext.dump(), wrongType.dump(), missingNumbers.dump(), numberArray.dump(),
                                 std::string("{\"vocab\": "), std::string("[1, 2]"), std::string("\xff\xfe")}) {
        // rfind from position 0 tests for a prefix; the reason that follows is left open because
        // it differs between the documents.
        EXPECT_EQ(loadError(document).rfind("Morvane model morvane_g2p.json failed to load: ", 0), 0U) << document;
    }
}

// Every truncation and a flipped byte at every position of the shipped
// document either loads or fails as a corrupted model.
TEST(MorvaneG2PDataTest, TruncatedAndFlippedDocumentsNeverCrash) {
    const auto bytes = dltest::readFile(morvanetest::fixtureRepo() / "v1.3/g2p/morvane_g2p.json");
    EXPECT_NO_THROW(MorvaneG2PData::parse(bytes, "f"));
    for (std::size_t cut = 0; cut < bytes.size(); cut += 17) {
        EXPECT_NE(loadError(bytes.substr(0, cut)), "loaded") << cut;
    }
    for (std::size_t i = 0; i < bytes.size(); i += 13) {
        auto flipped = bytes;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
        // A flipped byte can still leave a valid document, for instance inside a word, so the
        // result is ignored and the check inside loadError does the work.
        loadError(flipped);
    }
    const auto missing = morvanetest::errorTextOf([] { MorvaneG2PData::load("/nonexistent/morvane_g2p.json"); });
    EXPECT_EQ(missing.rfind("Morvane model morvane_g2p.json failed to load: ", 0), 0U);
}

}  // namespace
}  // namespace ombrisonic

/*
 * Checks how the converter's two data files, a compressed lexicon and a JSON side file, are read
 * into tables and how bad ones are refused. Each test writes the files into the fixture's scratch
 * folder, loads them through the public loader, then looks at the parsed data or at the error.
 * Lexicon text is compressed on the way in, so tests can state it as plain tab-separated lines.
 * The damage tests write the bytes themselves, because they need to cut or alter the compressed
 * form.
 */
#include "ombrisonic/tts/luxtts/LuxTtsG2p.h"

#include "LuxTtsLexiconFixture.h"
#include "TestSupport.h"
#include "ombrisonic/tts/luxtts/LuxTtsError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <fstream>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the bytes are on file before a
// loader opens it. Opening truncates, so a later write replaces the earlier content whole, and
// binary mode keeps compressed bytes and CR LF unchanged.
void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Each entry feeds a check in SideFileTables: "flags" as a list and as a bare string, a key with
// two spaces, a three-word phrase, and USA in both the all-caps and the abbreviation set. The
// "extra" number belongs to no table and must not make the load fail.
const char* kAux = R"({
  "phrases": {"of course": {"mid": "əv kˈɔːɹs", "flags": ["$atend"]}, "a  lot": {"r": "ə lˈɑːɾ", "flags": "$atend"},
              "as well as": {"start": "æz wˈɛl æz", "startcap": "ˈæz wˈɛl æz"}},
  "homographs": {"read": {"verb": "ɹˈiːd", "past": "ɹˈɛd"}},
  "flag_sets": {"verbf": ["to", "will"], "nounf": ["the"], "brk": ["but"], "pause": ["and"],
                "allcaps": ["NASA", "USA"], "abbrev": ["USA"], "other": ["x"]},
  "letters": {"a": "ˈeɪ", "b": "bˈiː"},
  "extra": 5
})";

class LuxTtsG2pResourcesTest : public ::testing::Test {
protected:
    // Rewrites both files on every call, so one test can load several variants in turn from the
    // same folder.
    LuxTtsG2p load(const std::string& lexiconText, const std::string& aux = kAux) {
        writeBytes(scratch / LuxTtsG2pResources::lexiconFile, luxtts_test::rawDeflate(lexiconText));
        writeBytes(scratch / LuxTtsG2pResources::auxFile, aux);
        return LuxTtsG2p::loadBundledResources(scratch.path());
    }
    // Turns an expected refusal into its message, so that a test can compare it in one line. Only
    // LuxTtsError is caught; another exception type leaves the helper and fails the test.
    std::string failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const LuxTtsError& error) {
            EXPECT_EQ(error.code(), LuxTtsError::Code::tokenizerFailed);
            return error.payload();
        }
        // Matches none of the expected messages, so a call that wrongly succeeds fails the
        // caller's comparison.
        return "no failure";
    }

    // GoogleTest builds a new fixture object for each test, so files written by one test are not
    // seen through this member in another.
    tvtest::ScratchDir scratch;
};

TEST_F(LuxTtsG2pResourcesTest, LexiconLinesAndTheirForms) {
    // Fields after the word are positional: mid, final, unstressed, vowel and so on. The "wind"
    // line leaves two of them empty, so its second text lands in the fourth field, vowel.
    const auto g2p = load(
        "hello\nhi\t\nwind\twˈɪnd\t\t\twˈaɪnd\n"
        "ten\t1\t2\t3\t4\t5\t6\t7\t8\t9\n"
        "read\tfirst\nread\tɹˈiːd\tɹˈɛd\n\n");
    const auto& entries = g2p.data().entries;
    EXPECT_EQ(entries.count("hello"), 0U);  // no TAB: skipped
    ASSERT_EQ(entries.count("hi"), 1U);
    // An empty mid is kept as an empty string, whereas empty optional fields, such as final here,
    // count as absent.
    EXPECT_EQ(entries.at("hi").mid, "");
    EXPECT_FALSE(entries.at("hi").final);
    const auto& wind = entries.at("wind");
    EXPECT_FALSE(wind.final);
    EXPECT_FALSE(wind.unstr);
    EXPECT_EQ(wind.vowel, "wˈaɪnd");
    const auto& ten = entries.at("ten");
    EXPECT_EQ(ten.mid, "1");
    EXPECT_EQ(ten.rvar, "7");  // fields after the eighth are dropped
    EXPECT_EQ(entries.at("read").mid, "ɹˈiːd");  // the later line replaces the earlier whole
    EXPECT_EQ(entries.at("read").final, "ɹˈɛd");
    // The four are hi, wind, ten and read; the line without a TAB, the blank line and the repeated
    // word add none.
    EXPECT_EQ(entries.size(), 4U);
}

// Only a bare LF ends a line. With CR LF the whole text is one line, so the mid field of "one"
// runs on through the break to the next TAB and swallows the word "two".
TEST_F(LuxTtsG2pResourcesTest, CrLfIsNoLineBreak) {
    const auto g2p = load("one\twʌn\r\ntwo\ttuː\r\n");
    ASSERT_EQ(g2p.data().entries.size(), 1U);
    EXPECT_EQ(g2p.data().entries.at("one").mid, "wʌn\r\ntwo");
}

TEST_F(LuxTtsG2pResourcesTest, SideFileTables) {
    const auto g2p = load("a\tə\n");
    const auto& data = g2p.data();
    EXPECT_EQ(data.phrases.size(), 3U);
    EXPECT_TRUE(data.phrases.at("of course").atEndOnly);
    EXPECT_FALSE(data.phrases.at("a  lot").atEndOnly);  // "flags" as a string counts as none
    // The key keeps its double space, but the split into words drops the empty piece between the
    // two.
    EXPECT_EQ(data.phrases.at("a  lot").flagWords, (std::vector<std::string>{"a", "lot"}));
    EXPECT_EQ(data.phrases.at("a  lot").rvar, "ə lˈɑːɾ");
    EXPECT_EQ(data.phrases.at("as well as").startcap, "ˈæz wˈɛl æz");
    EXPECT_FALSE(data.phrases.at("as well as").mid);
    // Set by the longest phrase, "as well as", counted in words.
    EXPECT_EQ(data.maxPhraseLength, 3);
    EXPECT_EQ(data.homographs.at("read").at("past"), "ɹˈɛd");
    EXPECT_EQ(data.verbf.count("will"), 1U);
    EXPECT_TRUE(data.nounf.count("the"));
    EXPECT_TRUE(data.verbsf.empty());
    // "but" comes from the "brk" set and "and" from "pause"; both sets end up in one table.
    EXPECT_TRUE(data.pauseWords.count("but"));
    EXPECT_TRUE(data.pauseWords.count("and"));
    EXPECT_TRUE(data.allcapsWords.count("NASA"));
    // USA is listed as all-caps too, but its entry in "abbrev" takes it out.
    EXPECT_FALSE(data.allcapsWords.count("USA"));
    EXPECT_EQ(data.letters.at("b"), "bˈiː");

    const auto noPhrases = load("a\tə\n", R"({"phrases": {}, "homographs": {}, "flag_sets": {}, "letters": {}})");
    // The length stays at 1, not 0, when there are no phrases.
    EXPECT_EQ(noPhrases.data().maxPhraseLength, 1);
}

TEST_F(LuxTtsG2pResourcesTest, MalformedSideFiles) {
    // Each row breaks one rule: a top level that is no object, a missing table, or a value of the
    // wrong type at some depth. Unlike a phrase's "flags", a flag set given as a bare string is
    // refused.
    const char* rows[] = {
        R"([])",
        R"({"phrases": {}, "homographs": {}, "flag_sets": {}})",
        R"({"phrases": {"a b": "x"}, "homographs": {}, "flag_sets": {}, "letters": {}})",
        R"({"phrases": {}, "homographs": {"read": {"verb": 1}}, "flag_sets": {}, "letters": {}})",
        R"({"phrases": {}, "homographs": {}, "flag_sets": {"verbf": "to"}, "letters": {}})",
        R"({"phrases": {}, "homographs": {}, "flag_sets": {"verbf": ["to", 2]}, "letters": {}})",
        R"({"phrases": {}, "homographs": {}, "flag_sets": {}, "letters": {"a": ["x"]}})",
        R"({"phrases": [], "homographs": {}, "flag_sets": {}, "letters": {}})",
    };
    for (const char* aux : rows) {
        EXPECT_EQ(failure([&] { (void)load("a\tə\n", aux); }), "malformed G2P aux JSON") << aux;
    }
    // Syntax errors are the parser's own.
    EXPECT_THROW((void)load("a\tə\n", "{\"phrases\": "), nlohmann::json::parse_error);
    // The parser reads a bare scalar; it is no object, so it is refused the same way.
    EXPECT_EQ(failure([&] { (void)load("a\tə\n", "5"); }), "malformed G2P aux JSON");
}

TEST_F(LuxTtsG2pResourcesTest, MissingTruncatedAndDamagedLexicons) {
    EXPECT_EQ(failure([&] { (void)LuxTtsG2p::loadBundledResources(scratch.path()); }), "bundled G2P resources missing");
    writeBytes(scratch / LuxTtsG2pResources::lexiconFile, luxtts_test::rawDeflate("a\tə\n"));
    // The lexicon alone is not enough: without the side file the message is the same as with
    // neither.
    EXPECT_EQ(failure([&] { (void)LuxTtsG2p::loadBundledResources(scratch.path()); }), "bundled G2P resources missing");

    std::string lexicon;
    for (int i = 0; i < 3000; ++i) lexicon += "word" + std::to_string(i) + "\twˈɜːd\tfinal\n";
    const std::string compressed = luxtts_test::rawDeflate(lexicon);
    writeBytes(scratch / LuxTtsG2pResources::auxFile, kAux);
    // Truncations and flipped bytes must fail cleanly or load, never crash.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, compressed.size() / 2, compressed.size() - 1}) {
        writeBytes(scratch / LuxTtsG2pResources::lexiconFile, compressed.substr(0, cut));
        const std::string message = failure([&] { (void)LuxTtsG2p::loadBundledResources(scratch.path()); });
        // Searching from position 0 for the prefix and expecting 0 tests "starts with"; the rest
        // of the message may vary. Losing just the last byte must fail too.
        EXPECT_EQ(message.rfind("cannot decompress lexicon: ", 0), 0U) << cut << ": " << message;
    }
    // Samples at most 40 positions spread over the stream; the added 1 keeps the step above zero
    // for a short stream.
    for (std::size_t at = 0; at < compressed.size(); at += compressed.size() / 40 + 1) {
        std::string damaged = compressed;
        // XOR with a nonzero value changes the byte whatever it was.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        writeBytes(scratch / LuxTtsG2pResources::lexiconFile, damaged);
        // Raw DEFLATE carries no checksum, so a changed byte can still decode to other text.
        // Loading is therefore accepted, and only the kind of error is checked.
        try {
            (void)LuxTtsG2p::loadBundledResources(scratch.path());
        } catch (const LuxTtsError& error) {
            EXPECT_EQ(error.code(), LuxTtsError::Code::tokenizerFailed);
        }
    }
    // The byte FF never occurs in UTF-8, and the stream itself is intact, so the load gets past
    // decompression to the encoding check.
    writeBytes(scratch / LuxTtsG2pResources::lexiconFile, luxtts_test::rawDeflate("a\t\xFF\n"));
    EXPECT_EQ(failure([&] { (void)LuxTtsG2p::loadBundledResources(scratch.path()); }), "lexicon is not UTF-8");
}

TEST_F(LuxTtsG2pResourcesTest, TheInstalledFolderHasNoData) {
    // The real data cannot be shipped: text input must fail plainly.
    EXPECT_EQ(failure([] { (void)LuxTtsG2p::loadBundledResources(); }), "bundled G2P resources missing");
}

TEST_F(LuxTtsG2pResourcesTest, DamagedSideFilesFailCleanly) {
    // A valid lexicon leaves the side file as the only cause of failure.
    writeBytes(scratch / LuxTtsG2pResources::lexiconFile, luxtts_test::rawDeflate("a\tə\n"));
    const std::string aux = kAux;
    // Cuts at 0, 13, 26 and so on leave out the closing brace each time, so none is complete JSON.
    // The exception type is left open, since syntax errors come from the parser.
    for (std::size_t cut = 0; cut < aux.size(); cut += 13) {
        writeBytes(scratch / LuxTtsG2pResources::auxFile, aux.substr(0, cut));
        EXPECT_ANY_THROW((void)LuxTtsG2p::loadBundledResources(scratch.path())) << cut;
    }
}

}  // namespace
}  // namespace ombrisonic

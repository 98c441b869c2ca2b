/*
 * Tests the manager from text or IPA to samples, mostly by comparing its audio with that of a
 * synthesizer fed the same symbols directly. The manager cuts long input into chunks, gives each
 * chunk its own seed, and joins the results with silence whose length depends on the chunk's last
 * mark. The fixture model adds seeded noise, so a wrong seed, symbol or pause shows up as
 * different audio. A lexicon of a few words stands behind the text path and must be on disk before
 * initialize().
 */
#include "ombrisonic/tts/cobrant/CobrantManager.h"
#include "ombrisonic/tts/cobrant/CobrantModelStore.h"
#include "ombrisonic/tts/cobrant/CobrantSynthesizer.h"

#include "CobrantFixture.h"
#include "LogCapture.h"

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::int32_t>;
using Floats = std::vector<float>;
using platform::ml::ComputeUnits;

TEST(CobrantSymbolsTest, TableMapsScalars) {
    // Ids run from 0 to 177, and the map has one key fewer than the table has entries. "_" is id
    // 0, the blank that intersperseBlanks puts before, between and after the symbols; scalars
    // without a symbol, such as digits, are dropped.
    EXPECT_EQ(CobrantManager::symbols().size(), 178u);
    EXPECT_EQ(CobrantManager::symbolMap().size(), 177u);
    EXPECT_EQ(CobrantManager::allowedTokens().size(), 177u);
    EXPECT_EQ(CobrantManager::symbolIds(", .'\u1D7B_"), (Ids{3, 16, 4, 176, 177, 0}));
    EXPECT_EQ(CobrantManager::symbolIds("123"), Ids{});
    // Even an empty list yields one blank: n ids become 2n + 1.
    EXPECT_EQ(CobrantManager::intersperseBlanks({}), Ids{0});
    EXPECT_EQ(CobrantManager::intersperseBlanks({7, 9}), (Ids{0, 7, 0, 9, 0}));

    // At 24000 samples a second, 6720 is 280 ms after "?" and 1920 is the 80 ms given to endings
    // without a longer pause. The last row shows that trailing white space does not hide the mark.
    const std::pair<const char*, std::size_t> pauses[] = {
        {"a?", 6720}, {"a!", 5760}, {"a.", 5280}, {"a;", 3840}, {"a:", 3120}, {"a,", 2160},
        {"a\u2026", 1920}, {"a\u2014", 1920}, {"a/", 1920}, {"ab", 1920}, {"", 1920}, {" a? \n", 6720}};
    for (const auto& [chunk, samples] : pauses) EXPECT_EQ(CobrantManager::pauseSamples(chunk), samples) << chunk;
}

class CobrantManagerTest : public cobranttest::CobrantHubTest {
protected:
    void SetUp() override {
        CobrantHubTest::SetUp();
        // The noise model is installed under the plain "micro" name, so the store loads it like
        // the ordinary one.
        install("micro_noise", "micro");
        fs::create_directories(models / "kokoro");
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("g2p/english/kokoro"))) {
            fs::copy_file(entry.path(), models / "kokoro" / entry.path().filename());
        }
        // Written after the copy, so this one-word lexicon is the one in effect.
        dltest::writeFile(models / "kokoro/us_lexicon_cache.json",
                          R"({"lower": {"hello": ["h", "ə", "l", "ˈ", "O"]}, "caseSensitive": {}})");
    }

    // The chunk as the manager sends it, straight to a synthesizer.
    Floats direct(const std::string& chunk, std::uint64_t seed) {
        // Skips chunking and pauses. Noise scale 0.667 and speed 1 have to match what the manager
        // uses when given only a seed, or the comparisons fail.
        auto store = std::make_shared<CobrantModelStore>(CobrantVariant::micro, models, ComputeUnits::cpuOnly);
        store->loadIfNeeded();
        return CobrantSynthesizer(store, CobrantVariant::micro)
            .synthesize(CobrantManager::intersperseBlanks(CobrantManager::symbolIds(chunk)), seed, 0.667f, 1.0f);
    }

    // Constructed before SetUp fills the folder, so files are read only once a test calls
    // initialize().
    CobrantManager manager{CobrantVariant::micro, models, ComputeUnits::cpuOnly};
};

TEST_F(CobrantManagerTest, SpeaksTextAndPhonemes) {
    dltest::LogCapture logs;
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_TRUE(logs.contains("Cobrant micro ready \u2014 lexicon 1 entries, compute cpuOnly"));
    // The lexicon spells the last sound of "hello" as "O", and the text path must turn it into the
    // two scalars "oʊ" to match this audio.
    const auto expected = direct("h\u0259l\u02C8o\u028A", 4);
    EXPECT_EQ(manager.synthesizeIpa("h\u0259l\u02C8o\u028A", 4), expected);
    EXPECT_EQ(manager.synthesize("hello", 4), expected);
    EXPECT_EQ(CobrantManager::sampleRate, 24000);
}

TEST_F(CobrantManagerTest, ChunksJoinWithPausesAndTheirOwnSeeds) {
    manager.initialize();
    std::string first;
    // Each round adds 7 scalars: 33 × 7 = 231, and "hə?" makes 234. With the space and the 10
    // scalars of the second part that is 245, over the 240 a chunk may hold.
    for (int i = 0; i < 33; ++i) first += "h\u0259\u02C8lo\u028A ";
    first += "h\u0259?";
    // 245 scalars: the only cut that fits is the space after "?".
    const std::string second = "\u02C8lo\u028Ah\u0259\u02C8lo\u028A";
    const auto audio = manager.synthesizeIpa(first + " " + second, 7);
    Floats expected = direct(first, 7);
    // The first chunk's "?" sets the gap, chunk 1 speaks with seed 7 + 1, and no pause follows the
    // last chunk.
    expected.insert(expected.end(), 6720, 0.0f);
    const auto tail = direct(second, 8);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(audio, expected);

    // The seed wraps: chunk 1 of seed 2^64 - 1 is seed 0.
    const auto wrapped = manager.synthesizeIpa(first + " " + second, std::numeric_limits<std::uint64_t>::max());
    const auto zero = direct(second, 0);
    // Must stop the test here, since the next line steps back zero.size() samples from the end.
    ASSERT_GT(wrapped.size(), zero.size());
    EXPECT_TRUE(std::equal(zero.begin(), zero.end(), wrapped.end() - static_cast<std::ptrdiff_t>(zero.size())));
}

TEST_F(CobrantManagerTest, ChunksWithoutSymbolsOnlyLeaveTheirPause) {
    manager.initialize();
    // Digits and "/" have no symbol; "/" is still a cut point.
    const std::string silent = std::string(238, '1') + "/";
    // 239 scalars and " hə" make 242, which forces a cut after "/". The first chunk yields no
    // speech but keeps its 1920-sample pause and still uses up seed 3, so "hə" is spoken with seed
    // 4.
    const auto audio = manager.synthesizeIpa(silent + " h\u0259", 3);
    Floats expected(1920, 0.0f);
    const auto spoken = direct("h\u0259", 4);
    expected.insert(expected.end(), spoken.begin(), spoken.end());
    EXPECT_EQ(audio, expected);

    // Both inputs are refused under the same case, so the messages tell them apart: digits are
    // accepted as input but give no audio, while white space leaves nothing to speak.
    try {
        manager.synthesizeIpa("123", 0);
        FAIL();
    } catch (const CobrantError& e) {
        EXPECT_STREQ(e.what(), "Cobrant input processing failed: synthesis produced no audio");
    }
    try {
        manager.synthesizeIpa("  \n", 0);
        FAIL();
    } catch (const CobrantError& e) {
        EXPECT_STREQ(e.what(), "Cobrant input processing failed: no speakable phonemes in input");
    }
}

// The voice's text step says signs, addresses, versions, fractions and
// hashtags in words: each written form sounds exactly as its words do.
TEST_F(CobrantManagerTest, WrittenFormsSoundAsTheirWords) {
    const char* words[] = {"minus", "twelve", "degrees", "celsius", "open",  "localhost", "colon", "five",
                           "zero",  "version", "four",   "point",   "two",   "one",       "add",   "half",
                           "cup",   "follow",  "hashtag", "talvero", "voice"};
    nlohmann::json lower = nlohmann::json::object();
    for (const std::string word : words) {
        // Spelling each word as its own letters gives different words different phonemes, so a
        // wrong reading cannot sound the same by chance.
        nlohmann::json letters = nlohmann::json::array();
        for (const char letter : word) letters.push_back(std::string(1, letter));
        lower[word] = letters;
    }
    dltest::writeFile(models / "kokoro/us_lexicon_cache.json",
                      nlohmann::json{{"lower", lower}, {"caseSensitive", nlohmann::json::object()}}.dump());
    // Comes after the write because the lexicon is read here.
    manager.initialize();

    const std::pair<const char*, const char*> rows[] = {
        {"-12\u00B0C", "minus twelve degrees Celsius"},
        {"Open localhost:5000", "Open localhost colon five zero zero zero"},
        {"Version 4.2.1", "Version four point two point one"},
        {"Add \u00BD cup", "Add one half cup"},
        {"Follow #TalveroVoice", "Follow hashtag Talvero Voice"},
    };
    for (const auto& [written, spoken] : rows) {
        // Both sides use seed 5, so the noise is equal and only a difference in wording can change
        // the samples.
        EXPECT_EQ(manager.synthesize(written, 5), manager.synthesize(spoken, 5)) << written;
    }
}

TEST_F(CobrantManagerTest, FrontEndFailureStillSpeaksPhonemes) {
    // Without the lexicon the English front end cannot load. That is logged once and not thrown,
    // because IPA input does not need it.
    fs::remove(models / "kokoro/us_lexicon_cache.json");
    dltest::LogCapture logs;
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(logs.countStartingWith("English frontend load failed ("), 1u);
    EXPECT_EQ(manager.synthesizeIpa("h\u0259", 4), direct("h\u0259", 4));
}

// Both entry points refuse to run before initialize(), cleanup() brings that state back, and a
// second initialize() makes the same manager usable again.
TEST_F(CobrantManagerTest, NotInitializedBeforeAndAfter) {
    using C = CobrantError::Case;
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(cobranttest::errorCaseOf([&] { manager.synthesizeIpa("h\u0259", 0); }), C::notInitialized);
    EXPECT_EQ(cobranttest::errorCaseOf([&] { manager.synthesize("hello", 0); }), C::notInitialized);
    manager.initialize();
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(cobranttest::errorCaseOf([&] { manager.synthesizeIpa("h\u0259", 0); }), C::notInitialized);
    manager.initialize();
    EXPECT_FALSE(manager.synthesizeIpa("h\u0259", 0).empty());
}

}  // namespace
}  // namespace ombrisonic

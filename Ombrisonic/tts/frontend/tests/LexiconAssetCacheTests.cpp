/*
 * Loads small JSON lexicons from a scratch folder through LexiconAssetCache and follows where the
 * data came from: the JSON itself, or the binary file derived from it on an earlier load.
 * Instances share nothing but the folder, so a second instance shows whether the derived file
 * works. Log messages and lastSource() reveal the path taken, since the maps are equal either way.
 * The failure tests compare error texts, which are therefore part of the behaviour kept here.
 */
#include "ombrisonic/tts/frontend/LexiconAssetCache.h"

#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/tts/frontend/TTSError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace {

// Each part serves an assertion: "xyz" has a token outside kAllowed, "US" fills the case-sensitive
// map so that a load is remembered, and the unknown key "extra" must be tolerated.
const char* const kLexiconJson = R"({
  "lower": {"read": ["ɹ", "ˈɛ", "d"], "cat": ["k", "æ", "t"], "xyz": ["q"]},
  "caseSensitive": {"US": ["j", "u", "ɛ", "s"]},
  "extra": 1
})";

// Holds the tokens of "read", "cat" and "US" but not "q", so filtering leaves "xyz" with an empty
// list.
const std::unordered_set<std::string> kAllowed{"ɹ", "ˈɛ", "d", "k", "æ", "t", "j", "u", "ɛ", "s"};

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// load. Binary mode keeps the bytes exactly as given.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Directory order is unspecified, so taking front() of the result is meaningful only where one
// derived file is expected.
std::vector<fs::path> derivedFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".bin") found.push_back(entry.path());
    }
    return found;
}

// Turns the expected exception into its message so that tests can compare text. A load that
// succeeds returns "loaded", which matches none of the expected messages and so fails the caller's
// comparison. Exceptions other than TTSError pass through and fail the test.
std::string loadFailure(LexiconAssetCache& cache, const fs::path& folder, const std::string& name,
                        const std::unordered_set<std::string>& allowed = kAllowed) {
    try {
        cache.ensureLoaded(folder, allowed, name);
    } catch (const TTSError& error) {
        EXPECT_EQ(error.code(), TTSError::Code::processingFailed);
        return error.what();
    }
    return "loaded";
}

TEST(LexiconAssetCacheTest, FileNames) {
    EXPECT_EQ(LexiconAssetCache::englishFileName(true), "gb_lexicon_cache.json");
    EXPECT_EQ(LexiconAssetCache::englishFileName(false), "us_lexicon_cache.json");
}

TEST(LexiconAssetCacheTest, JsonThenDerivedFile) {
    tvtest::ScratchDir scratch;
    dltest::LogCapture log;
    const std::string name = LexiconAssetCache::englishFileName(false);
    writeText(scratch / name, kLexiconJson);

    LexiconAssetCache first;
    EXPECT_FALSE(first.isLoaded());
    // The map pointers can be dereferenced before a load; they lead to empty maps, not null.
    EXPECT_TRUE(first.lexicons().word->empty());
    first.ensureLoaded(scratch.path(), kAllowed, name);
    EXPECT_EQ(first.lastSource(), LexiconAssetCache::Source::json);
    const auto lexicons = first.lexicons();
    EXPECT_EQ(lexicons.word->at("read"), (std::vector<std::string>{"ɹ", "ˈɛ", "d"}));
    // A word whose tokens are all filtered out stays in the map with an empty list.
    EXPECT_TRUE(lexicons.word->at("xyz").empty());
    EXPECT_EQ(lexicons.caseSensitive->at("US").size(), 4u);
    // The count covers the "lower" words only: read, cat and xyz make 3, and "US" is not added.
    EXPECT_TRUE(log.contains("Loaded lexicon cache: 3 entries"));
    ASSERT_EQ(derivedFiles(scratch.path()).size(), 1u);
    const auto derived = derivedFiles(scratch.path()).front();
    EXPECT_EQ(derived.filename().string().rfind("us_lexicon_cache.derived-", 0), 0u);

    // A new instance has nothing in memory, so it must go to the folder, where the derived file
    // now matches the JSON and the token set.
    LexiconAssetCache second;
    second.ensureLoaded(scratch.path(), kAllowed, name);
    EXPECT_EQ(second.lastSource(), LexiconAssetCache::Source::derivedCache);
    EXPECT_EQ(*second.lexicons().word, *lexicons.word);
    EXPECT_EQ(*second.lexicons().caseSensitive, *lexicons.caseSensitive);
    EXPECT_TRUE(log.contains("Loaded lexicon cache: 3 entries (derived " + derived.filename().string() + ")"));

    // Once loaded with case-sensitive words, later calls touch nothing, whatever they pass.
    fs::remove(scratch / name);
    EXPECT_NO_THROW(second.ensureLoaded(scratch / "elsewhere", {}, "other.json"));
    EXPECT_EQ(second.lastSource(), LexiconAssetCache::Source::derivedCache);

    // Without the derived file the next instance reads the JSON again and rewrites it.
    writeText(scratch / name, kLexiconJson);
    fs::remove(derived);
    LexiconAssetCache third;
    third.ensureLoaded(scratch.path(), kAllowed, name);
    EXPECT_EQ(third.lastSource(), LexiconAssetCache::Source::json);
    EXPECT_TRUE(fs::exists(derived));
}

TEST(LexiconAssetCacheTest, CorruptDerivedFileFallsBackToJson) {
    tvtest::ScratchDir scratch;
    dltest::LogCapture log;
    writeText(scratch / "lex.json", kLexiconJson);
    LexiconAssetCache().ensureLoaded(scratch.path(), kAllowed, "lex.json");
    const auto derived = derivedFiles(scratch.path()).front();
    // Starts with the right magic but is only 8 bytes long, so the file must be refused for
    // something other than its first four bytes.
    writeText(derived, "OSLXjunk");
    LexiconAssetCache cache;
    cache.ensureLoaded(scratch.path(), kAllowed, "lex.json");
    EXPECT_EQ(cache.lastSource(), LexiconAssetCache::Source::json);
    EXPECT_EQ(log.countStartingWith("Ignoring derived lexicon cache "), 1u);
    // More than the 8 junk bytes means the fallback to JSON also replaced the bad file.
    EXPECT_GT(fs::file_size(derived), 8u);
}

// An empty case-sensitive map does not count as loaded for the early return. The same instance
// therefore goes back to the folder on its second call, and finds the derived file written by the
// first.
TEST(LexiconAssetCacheTest, EmptyCaseSensitiveMapLoadsEveryTime) {
    tvtest::ScratchDir scratch;
    writeText(scratch / "lex.json", R"({"lower": {"a": ["k"]}, "caseSensitive": {}})");
    LexiconAssetCache cache;
    cache.ensureLoaded(scratch.path(), {"k"}, "lex.json");
    EXPECT_EQ(cache.lastSource(), LexiconAssetCache::Source::json);
    cache.ensureLoaded(scratch.path(), {"k"}, "lex.json");
    EXPECT_EQ(cache.lastSource(), LexiconAssetCache::Source::derivedCache);
    fs::remove(scratch / "lex.json");
    // The derived file is still there, yet the load fails: the JSON has to exist even when its
    // contents would come from the derived file.
    EXPECT_EQ(loadFailure(cache, scratch.path(), "lex.json"), "Processing failed: Missing lexicon cache (expected lex.json)");
}

TEST(LexiconAssetCacheTest, NoSharedTokensStillLoads) {
    tvtest::ScratchDir scratch;
    writeText(scratch / "lex.json", kLexiconJson);
    LexiconAssetCache cache;
    // No token survives this filter, but the three words remain as entries, so this is not the "no
    // entries" failure.
    cache.ensureLoaded(scratch.path(), {"zz"}, "lex.json");
    const auto lexicons = cache.lexicons();
    EXPECT_EQ(lexicons.word->size(), 3u);
    for (const auto& [word, tokens] : *lexicons.word) EXPECT_TRUE(tokens.empty()) << word;
}

TEST(LexiconAssetCacheTest, ConcurrentCallersShareOneLoad) {
    tvtest::ScratchDir scratch;
    dltest::LogCapture log;
    writeText(scratch / "lex.json", kLexiconJson);
    LexiconAssetCache cache;
    std::vector<std::thread> callers;
    for (int k = 0; k < 6; ++k) {
        // Whichever thread loads first, every caller must see the full map once its own call
        // returns. The lexicon has a case-sensitive word, so the callers that come later can use
        // the finished load.
        callers.emplace_back([&] {
            cache.ensureLoaded(scratch.path(), kAllowed, "lex.json");
            EXPECT_EQ(cache.lexicons().word->size(), 3u);
        });
    }
    // All threads must be joined before the log is counted; otherwise a second load could still be
    // running.
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(log.countStartingWith("Loaded lexicon cache: "), 1u);
    EXPECT_EQ(log.countStartingWith("Wrote derived lexicon cache "), 1u);
}

TEST(LexiconAssetCacheTest, Failures) {
    tvtest::ScratchDir scratch;
    LexiconAssetCache cache;
    EXPECT_EQ(loadFailure(cache, scratch.path(), "us_lexicon_cache.json"),
              "Processing failed: Missing lexicon cache (expected us_lexicon_cache.json)");

    // The case-sensitive entry does not help: an empty "lower" map alone makes the load fail.
    writeText(scratch / "us_lexicon_cache.json", R"({"lower": {}, "caseSensitive": {"US": ["j"]}})");
    EXPECT_EQ(loadFailure(cache, scratch.path(), "us_lexicon_cache.json"),
              "Processing failed: us_lexicon_cache.json had no entries within the allowed token set");
    EXPECT_FALSE(cache.isLoaded());
    EXPECT_TRUE(derivedFiles(scratch.path()).empty());

    // A good load, then a broken one: the maps are emptied, the last source kept.
    writeText(scratch / "good.json", R"({"lower": {"a": ["k"]}, "caseSensitive": {}})");
    cache.ensureLoaded(scratch.path(), {"k"}, "good.json");
    ASSERT_TRUE(cache.isLoaded());
    // Leaving out "caseSensitive" is an error, whereas an empty object for it is accepted.
    writeText(scratch / "missing.json", R"({"lower": {"a": ["k"]}})");
    const auto message = loadFailure(cache, scratch.path(), "missing.json", {"k"});
    EXPECT_EQ(message.rfind("Processing failed: Failed to load lexicon cache: ", 0), 0u) << message;
    EXPECT_FALSE(cache.isLoaded());
    EXPECT_TRUE(cache.lexicons().word->empty());
    EXPECT_EQ(cache.lastSource(), LexiconAssetCache::Source::json);

    // In turn: text that is not JSON, a string in place of the token list, a number in place of a
    // token, and an array at the top level.
    for (const char* broken : {"{not json", R"({"lower": {"a": "k"}, "caseSensitive": {}})",
                               R"({"lower": {"a": [1]}, "caseSensitive": {}})", "[]"}) {
        writeText(scratch / "broken.json", broken);
        const auto failure = loadFailure(cache, scratch.path(), "broken.json", {"k"});
        EXPECT_EQ(failure.rfind("Processing failed: Failed to load lexicon cache: ", 0), 0u) << broken;
    }
}

}  // namespace
}  // namespace ombrisonic

/*
 * Runs G2PModel against small fixture folders and scratch folders built on the spot. The word
 * tests lean on phonemize loading the models itself on first use; the loading tests call
 * loadModels directly and read the outcome from isLoaded, captured log lines or the error text.
 * The registry tests compare the pointers that shared returns for different spellings of a folder.
 * Several tests fix the environment first, because both the default folder and the reaction to
 * missing files depend on it.
 */
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/g2p/G2PModel.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace g2p_model_tests {

using ombrisonic::G2PModel;
using ombrisonic::G2PModelError;
using Symbols = std::vector<std::string>;

// Returns a models root, not the folder with the files: the model looks for them one level down,
// in "kokoro".
std::filesystem::path root(const std::string& name) { return tvtest::fixturePath("g2p/" + name); }

struct WordCase {
    const char* root;
    std::string word;
    // nullopt stands for a word without any output symbol; an empty list is not used for that.
    std::optional<Symbols> expected;
};

TEST(G2PModel, DecodesFixtureWords) {
    // In this environment a failed load throws, as MissingFilesThrowUnlessCi shows, so a nullopt
    // row cannot pass merely because its files did not load.
    ombrisonic::ScopedEnvironment environment({});
    // The row that never ends pins the output cap: decoding stops after 64 symbols and returns
    // them instead of failing.
    const std::vector<WordCase> cases = {
        {"english", "cat", Symbols{"k", "æ", "t"}},
        {"english", "aZb", Symbols{"æ", "b"}},  // Z is unknown: id 3, never output
        {"english", "e\u0301d", Symbols{"e", "d"}},  // decomposed é finds the composed key
        {"english", "", std::nullopt},            // [bos, eos]: the end comes first
        {"english", "ZZ", std::nullopt},          // only unknown ids
        {"english_ends_first", "cat", std::nullopt},
        {"english_never_ends", "cat", Symbols(64, "æ")},
        {"english_tie_nan", "ab", Symbols{"æ", "b"}},  // the lower of equal ids, NaN at 0 and 4 never wins
        {"english_tie_nan", "d", Symbols{"k"}},        // 13 ties with 12: 12 wins
    };
    for (const auto& c : cases) {
        // A new model for each row, since a model is bound to one root for its whole life.
        G2PModel model(root(c.root));
        EXPECT_EQ(model.phonemize(c.word), c.expected) << c.root << " " << c.word;
    }
}

TEST(G2PModel, LoadsOnceAndLogs) {
    dltest::LogCapture logs;
    G2PModel model(root("english"));
    EXPECT_FALSE(model.isLoaded());
    model.loadModels();
    // The second call must find the models in place; loading again would raise both log counts
    // below to 2.
    model.loadModels();
    EXPECT_TRUE(model.isLoaded());
    // "a".."d", "t", "é" (the two-character and empty keys are skipped); id "x" skipped, "+13" kept.
    EXPECT_EQ(logs.countStartingWith("Loaded G2P vocab (6 graphemes, 7 phonemes)"), 1u);
    EXPECT_EQ(logs.countStartingWith("Loaded G2P CoreML models"), 1u);
}

TEST(G2PModel, ConcurrentFirstCallsLoadOnce) {
    dltest::LogCapture logs;
    const auto model = std::make_shared<G2PModel>(root("english"));
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and nothing is
    // reallocated under them.
    std::vector<std::optional<Symbols>> results(4);
    for (std::size_t i = 0; i < results.size(); ++i) {
        // i is captured by value because the loop changes it while earlier threads may still be
        // reading it.
        threads.emplace_back([&, i] { results[i] = model->phonemize("cab"); });
    }
    // All threads must be joined before the results are read, and before the vector goes, as
    // destroying a joinable std::thread ends the process.
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, (Symbols{"k", "æ", "b"}));
    EXPECT_EQ(logs.countStartingWith("Loaded G2P CoreML models"), 1u);
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    // An ofstream does not create missing folders. The temporary stream closes at the end of its
    // statement, so the text is on disk when a model reads it.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(G2PModel, MissingFilesThrowUnlessCi) {
    tvtest::ScratchDir dir;
    // The folder holds none of the files, so an error that names the vocabulary shows that it is
    // looked for before the models.
    const std::string vocabPath = (dir.path() / "kokoro" / "g2p_vocab.json").string();
    {
        ombrisonic::ScopedEnvironment environment({});
        G2PModel model(dir.path());
        try {
            model.phonemize("cat");
            FAIL();
        } catch (const G2PModelError& e) {
            EXPECT_EQ(e.code(), G2PModelError::Code::vocabLoadFailed);
            EXPECT_EQ(std::string(e.what()), "Failed to load G2P g2p_vocab.json: g2p_vocab.json not found at " + vocabPath);
        }
    }
    {
        // CI counts as set even with an empty value; its presence decides, not its content.
        ombrisonic::ScopedEnvironment environment({{"CI", ""}});
        dltest::LogCapture logs;
        G2PModel model(dir.path());
        EXPECT_EQ(model.phonemize("cat"), std::nullopt);
        const auto warning = logs.find("G2P unavailable in CI, returning nil for word: cat");
        // Fatal, because the next line dereferences the result.
        ASSERT_TRUE(warning);
        EXPECT_EQ(warning->level, ombrisonic::AppLogger::Level::warning);
        // Only phonemize turns the failure into nullopt in CI; an explicit load still throws.
        EXPECT_THROW(model.loadModels(), G2PModelError);
    }
}

TEST(G2PModel, MissingModelAndBadVocabulary) {
    tvtest::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "kokoro");
    std::filesystem::copy_file(root("english") / "kokoro" / "g2p_vocab.json", dir.path() / "kokoro" / "g2p_vocab.json");
    // With vocabulary and encoder present, the decoder is the first file found missing.
    std::filesystem::copy_file(root("english") / "kokoro" / "G2PEncoder.onnx", dir.path() / "kokoro" / "G2PEncoder.onnx");
    G2PModel model(dir.path());
    try {
        model.loadModels();
        FAIL();
    } catch (const G2PModelError& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to load G2P CoreML model: G2PDecoder.onnx not found at " +
                                             (dir.path() / "kokoro" / "G2PDecoder.onnx").string());
    }

    // One fault each: a root that is no object, a string as id, a number as phoneme, 2^32 (one
    // more than 32 unsigned bits hold) and a missing table. A wrong value rejects the whole
    // vocabulary, whereas the unusable keys in LoadsOnceAndLogs are just skipped.
    const std::vector<std::string> invalid = {
        "[]",
        R"({"grapheme_to_id": {"a": 1, "b": "2"}, "id_to_phoneme": {}})",
        R"({"grapheme_to_id": {"a": 1}, "id_to_phoneme": {"1": 5}})",
        R"({"grapheme_to_id": {"a": 4294967296}, "id_to_phoneme": {}})",
        R"({"id_to_phoneme": {}})",
    };
    for (const auto& text : invalid) {
        writeFile(dir.path() / "kokoro" / "g2p_vocab.json", text);
        try {
            // The decoder is still absent here, so getting the vocabulary message also shows that
            // the vocabulary is parsed before that model is reported.
            G2PModel(dir.path()).loadModels();
            FAIL() << text;
        } catch (const G2PModelError& e) {
            EXPECT_STREQ(e.what(), "Failed to load G2P g2p_vocab.json: invalid JSON structure") << text;
        }
    }
}

TEST(G2PModel, RegistrySharesOneInstancePerFolder) {
    tvtest::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "models" / "sub");
    std::filesystem::create_directory_symlink(dir.path() / "models", dir.path() / "link");
    // Kept in a variable for the whole test: the registry does not keep an instance alive, so a
    // dropped one would be created anew and the comparisons would mean nothing.
    const auto first = G2PModel::shared(dir.path() / "models");
    EXPECT_EQ(G2PModel::shared(std::filesystem::path((dir.path() / "models").string() + "/")), first);
    EXPECT_EQ(G2PModel::shared(dir.path() / "models" / "sub" / ".." / "."), first);
    EXPECT_EQ(G2PModel::shared(dir.path() / "link"), first);
    EXPECT_NE(G2PModel::shared(dir.path() / "models" / "sub"), first);
    // Lookups through the link and the other spellings leave the path as the first caller gave it;
    // only the key is canonical.
    EXPECT_EQ(first->modelsDirectory(), dir.path() / "models");
    EXPECT_EQ(G2PModel::canonicalModelsDirectoryKey(dir.path() / "link" / ""),
              std::filesystem::weakly_canonical(dir.path() / "models").string());

    std::weak_ptr<G2PModel> released;
    {
        const auto loaded = G2PModel::shared(root("english"));
        loaded->loadModels();
        // A weak pointer watches the instance without owning it, so leaving the block drops the
        // last owner and unloads the models.
        released = loaded;
    }
    EXPECT_TRUE(released.expired());
    EXPECT_FALSE(G2PModel::shared(root("english"))->isLoaded());
}

TEST(G2PModel, DefaultRootIsModelsInTheSpeechCache) {
    tvtest::ScratchDir cache;
    ombrisonic::ScopedEnvironment environment({{"XDG_CACHE_HOME", cache.path().string()}});
    const auto byDefault = G2PModel::shared();
    const std::filesystem::path models = cache.path() / "ombrisonic" / "Models";
    // Resolving the default root has already created the cache folder, before anything is loaded.
    EXPECT_TRUE(std::filesystem::is_directory(cache.path() / "ombrisonic"));
    EXPECT_EQ(G2PModel::shared(models), byDefault);
    EXPECT_EQ(byDefault->modelsDirectory(), std::nullopt);  // keeps the form it was created with
    try {
        byDefault->loadModels();
        FAIL();
    } catch (const G2PModelError& e) {
        EXPECT_EQ(std::string(e.what()), "Failed to load G2P g2p_vocab.json: g2p_vocab.json not found at " +
                                             (models / "kokoro" / "g2p_vocab.json").string());
    }
}

TEST(G2PModel, UnusableDefaultRootGivesTheEmptyKey) {
    tvtest::ScratchDir cache;
    // A plain file with the folder's name makes creating the folder fail.
    std::ofstream(cache.path() / "ombrisonic") << "a file where the folder should be";
    ombrisonic::ScopedEnvironment environment({{"XDG_CACHE_HOME", cache.path().string()}});
    EXPECT_EQ(G2PModel::canonicalModelsDirectoryKey(std::nullopt), "");
    // Getting the instance still works; the filesystem error comes out only when the models are
    // loaded.
    const auto model = G2PModel::shared();
    EXPECT_THROW(model->loadModels(), std::filesystem::filesystem_error);
}

}  // namespace g2p_model_tests

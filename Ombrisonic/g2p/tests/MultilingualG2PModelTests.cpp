/*
 * Runs the multilingual G2P model on fixture folders that provoke different decoding results, then
 * checks how a missing model is reported and how the shared instance is reused. A model is built
 * from a folder path alone. Its files are looked for in the "kokoro" subfolder, and a missing one
 * shows up at the first call that needs it, not in the constructor. The last test covers language
 * codes, prefixes and voice names and needs no model.
 */
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/g2p/MultilingualG2PModel.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace multilingual_g2p_model_tests {

using namespace ombrisonic;
using Symbols = std::vector<std::string>;

std::filesystem::path root(const std::string& name) { return tvtest::fixturePath("g2p/" + name); }

TEST(MultilingualG2PModel, DecodesFixtureWords) {
    // CI must not be set here: a fixture that failed to load would then return nullopt, and the
    // rows that expect nullopt would pass for the wrong reason.
    ScopedEnvironment environment({});
    struct Case {
        const char* root;
        std::string word;
        std::optional<Symbols> expected;
    };
    // nullopt and an empty list are different results: the multilingual_spaces row expects a list
    // that is present but has no symbols. In the multilingual_no_end row decoding stops at 128
    // symbols.
    const std::vector<Case> cases = {
        {"multilingual", "été", Symbols{"é", "t", "é"}},  // the word's bytes come back after "<fra>: "
        {"multilingual", "", std::nullopt},               // the prefix alone: the end comes first
        {"multilingual_invalid_utf8", "été", std::nullopt},
        {"multilingual_spaces", "x", Symbols{}},
        {"multilingual_letter_space", "x", Symbols{"a", "b"}},
        {"multilingual_dropped_ids", "x", Symbols{"x"}},
        {"multilingual_no_end", "x", Symbols(128, "a")},
    };
    for (const auto& c : cases) {
        MultilingualG2PModel model(root(c.root));
        EXPECT_EQ(model.phonemize(c.word, MultilingualG2PLanguage::french), c.expected) << c.root << " " << c.word;
    }
}

TEST(MultilingualG2PModel, LineBreaksAreKept) {
    MultilingualG2PModel model(root("multilingual"));
    // The tab only separates symbols and disappears, while the newline comes back as a symbol of
    // its own: five characters give four symbols.
    EXPECT_EQ(model.phonemize("a\tb\nc", MultilingualG2PLanguage::spanish), (Symbols{"a", "b", "\n", "c"}));
}

TEST(MultilingualG2PModel, MissingFilesThrowUnlessCi) {
    tvtest::ScratchDir dir;
    {
        ScopedEnvironment environment({});
        MultilingualG2PModel model(dir.path());
        try {
            model.phonemize("été", MultilingualG2PLanguage::french);
            FAIL();
        } catch (const MultilingualG2PError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Failed to load multilingual G2P CoreML model: MultilingualG2PEncoder.onnx not found at " +
                          (dir.path() / "kokoro" / "MultilingualG2PEncoder.onnx").string());
        }
    }
    // The block above has closed, so the two environment overrides do not overlap.
    ScopedEnvironment environment({{"CI", "true"}});
    dltest::LogCapture logs;
    MultilingualG2PModel model(dir.path());
    EXPECT_EQ(model.phonemize("été", MultilingualG2PLanguage::french), std::nullopt);
    EXPECT_TRUE(logs.find("Multilingual G2P unavailable in CI, returning nil for word: été"));
    // The leniency under CI belongs to phonemize alone; asking for the models directly still
    // throws.
    EXPECT_THROW(model.ensureModelsAvailable(), MultilingualG2PError);
}

TEST(MultilingualG2PModel, LoadsOnceAndSharesTheEnglishKey) {
    dltest::LogCapture logs;
    const auto shared = MultilingualG2PModel::shared(root("multilingual"));
    // A trailing slash must not create a second instance for the same folder.
    EXPECT_EQ(MultilingualG2PModel::shared(std::filesystem::path(root("multilingual").string() + "/")), shared);
    // Two load requests in a row may leave just one "Loaded" line, which is counted below.
    shared->ensureModelsAvailable();
    shared->loadModels();
    EXPECT_TRUE(shared->isLoaded());
    EXPECT_EQ(logs.countStartingWith("Loaded multilingual G2P CoreML models from " +
                                     (root("multilingual") / "kokoro").string()),
              1u);
}

TEST(MultilingualG2PLanguage, CodesPrefixesAndVoices) {
    using namespace MultilingualG2PLanguages;
    EXPECT_EQ(allCases().size(), 9u);
    EXPECT_EQ(allCases().front(), MultilingualG2PLanguage::americanEnglish);
    EXPECT_EQ(prefix(MultilingualG2PLanguage::brazilianPortuguese), "<por-bz>: ");
    EXPECT_EQ(charsiuCode(MultilingualG2PLanguage::mandarinChinese), "cmn");
    EXPECT_EQ(fromRawValue("eng-us"), MultilingualG2PLanguage::americanEnglish);
    for (const char* other : {"ENG-US", "en", "eng-us ", ""}) EXPECT_EQ(fromRawValue(other), std::nullopt) << other;
    // A known first letter is not enough: "a" and "fx" give nothing, and neither does the
    // upper-case "Ff_siwis".
    const std::vector<std::pair<std::string, std::optional<MultilingualG2PLanguage>>> voices = {
        {"ff_siwis", MultilingualG2PLanguage::french}, {"zf_001", MultilingualG2PLanguage::mandarinChinese},
        {"bm_george", MultilingualG2PLanguage::britishEnglish}, {"a", std::nullopt}, {"xf_1", std::nullopt},
        {"Ff_siwis", std::nullopt}, {"fx", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [voice, language] : voices) EXPECT_EQ(fromKokoroVoice(voice), language) << voice;
}

}  // namespace multilingual_g2p_model_tests

/*
 * Runs a MorvaneManager from initialization through phonemes to audio, on small fixture models in
 * a local folder. The test class prepares the English front-end files, and its manager() helper
 * installs a release's model set and returns a manager that is not yet initialized, so a test has
 * to call initialize before asking for phonemes or audio. Audio is checked by value: the fixture
 * models put token id, voice and noise into the samples, so the first sample of a chunk tells
 * which voice and seed reached it. The hub's request list shows whether anything was fetched.
 */
#include "ombrisonic/tts/morvane/MorvaneManager.h"

#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/tts/frontend/SplitMix64Gaussian.h"
#include "platform/concurrency/CancellationError.h"

#include "MorvaneFixture.h"

#include <limits>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using platform::ml::ComputeUnits;
using Texts = std::vector<std::string>;

class MorvaneManagerTest : public morvanetest::MorvaneHubTest {
protected:
    // The base set-up goes first because the inherited models path is used right after it.
    void SetUp() override {
        MorvaneHubTest::SetUp();
        fs::create_directories(models / "kokoro");
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("g2p/english/kokoro"))) {
            fs::copy_file(entry.path(), models / "kokoro" / entry.path().filename());
        }
        // Written after the copies, since copy_file throws when its target already exists. The
        // lexicon has no entry for "world", so that word has to go through the fallback.
        dltest::writeFile(models / "kokoro/us_lexicon_cache.json",
                          R"({"lower": {"hello": ["h", "ə", "l", "ˈ", "O"], "water": ["w", "ˈ", "ɑ", "ɾ", "ə"],
                              "button": ["b", "ˈ", "ə", "ʔ", "n"]}, "caseSensitive": {}})");
    }

    // The fixture's release 1.2 set is fp32, the others int8.
    std::unique_ptr<MorvaneManager> manager(MorvaneVersion version) {
        // The variant picks the folder to install, so it must match what the release offers: 1.2
        // gives v1.2/fp32, while 1.3 gives v1.3/int8 and 1.0 plain int8.
        const auto variant = version == MorvaneVersion::v12 ? MorvaneVariant::fp32 : MorvaneVariant::int8;
        install(MorvaneVariants::repo(variant, version).subPath().value());
        // The G2P of release 1.3 sits in its own folder beside the model set and has to be
        // installed separately.
        if (version == MorvaneVersion::v13) install("v1.3/g2p");
        return std::make_unique<MorvaneManager>(version, variant, models, ComputeUnits::cpuOnly);
    }

    // Asks for the shared model by the same models folder the manager was given, so the answer
    // reflects what initialize loaded.
    bool englishModelLoaded() const { return G2PModel::shared(models)->isLoaded(); }

    // First sample of a chunk: its boundary id 0, the voice / 100 and the seed's first noise value.
    static float chunkStart(std::uint64_t seed, int voice) {
        // A fresh generator is needed, as only its first value belongs to sample 0. Voice 7 with
        // seed 9 gives 0.07 plus the first value of seed 9.
        SplitMix64SpareGaussian noise(seed);
        return float(voice) / 100.0f + noise.next();
    }
};

TEST_F(MorvaneManagerTest, ReleaseOnePointTwoLoadsEnglishVoicesWithoutTheG2P) {
    auto m = manager(MorvaneVersion::v12);
    // The refused voice comes first to show that a failed initialize leaves the manager
    // unavailable yet usable: the plain call on the same object then succeeds.
    EXPECT_EQ(morvanetest::errorTextOf([&] { m->initialize(std::vector{MorvaneVoice::hfAlpha}); }),
              "Morvane 1.2 has no voice hf_alpha; its voices are af_heart, bf_isabella, am_puck, bm_fable.");
    EXPECT_FALSE(m->isAvailable());
    m->initialize();
    EXPECT_TRUE(m->isAvailable());
    EXPECT_TRUE(englishModelLoaded());
    EXPECT_TRUE(hub.requests().empty());
    // The lexicon symbols are rewritten on the way out: the tap in "water" becomes T and the
    // glottal stop in "button" becomes t.
    EXPECT_EQ(m->phonemes("hello water button", MorvaneVoice::afHeart), "h\u0259l\u02C8O w\u02C8\u0251T\u0259 b\u02C8\u0259tn");
    EXPECT_EQ(m->voices().size(), 4U);
}

TEST_F(MorvaneManagerTest, ReleaseOnePointThreeFrenchOnlyLeavesTheEnglishFrontEndAlone) {
    auto m = manager(MorvaneVersion::v13);
    m->initialize(std::vector{MorvaneVoice::ffSiwis});
    EXPECT_TRUE(m->isAvailable());
    EXPECT_FALSE(englishModelLoaded());
    // Brackets and comma stay attached to the word, in their places around its phonemes.
    EXPECT_EQ(m->phonemes("(bonjour),", MorvaneVoice::ffSiwis), "(b\u0254\u0303\u0292u\u0281),");
    // Spanish needs no further loading; its phonemes pass unchanged.
    EXPECT_EQ(m->phonemes("la casa", MorvaneVoice::emAlex), "la \u02C8kaza");
    // Seed 9 and voice index 7 are the two numbers the first sample is compared with below.
    const auto audio = m->synthesize("la casa", MorvaneVoice::emAlex, 1.0f, 9);
    EXPECT_EQ(audio.size() % 600, 0U);
    EXPECT_NEAR(audio[0], chunkStart(9, 7), 1e-4);
}

TEST_F(MorvaneManagerTest, EnglishFallbackAsksTheMorvaneG2PFirst) {
    auto m = manager(MorvaneVersion::v13);
    m->initialize(std::vector{MorvaneVoice::afHeart});
    EXPECT_TRUE(englishModelLoaded());
    // "hello" comes from the lexicon. "world" is not in it, so the G2P is asked, and the fixture
    // G2P answers in capitals, which makes its answer easy to recognise.
    EXPECT_EQ(m->phonemes("hello world", MorvaneVoice::afHeart), "h\u0259l\u02C8O WORLD");
    // Without the Morvane G2P the English model answers.
    const auto fallback = MorvaneManager::wordFallback(nullptr, false, G2PModel::shared(models));
    const auto answer = fallback("world");
    // Has to stop the test on an empty answer, because the following checks dereference it.
    ASSERT_TRUE(answer);
    EXPECT_NE(*answer, Texts{"WORLD"});
    // With the flag set, the same answer comes back as a single piece: the symbols are joined
    // first and then normalized as one string.
    EXPECT_EQ(*MorvaneManager::wordFallback(nullptr, true, G2PModel::shared(models))("world"),
              Texts{KokoroAneEnglishPhonemizer::normalizePhonemeSymbols([&] {
                  std::string joined;
                  for (const auto& p : *answer) joined += p;
                  return joined;
              }())});
}

TEST_F(MorvaneManagerTest, NothingSpeakableFailsAndReleaseOneSendsNoVoice) {
    auto m = manager(MorvaneVersion::v10);
    m->initialize();
    // Empty text and text of whitespace only end in the same error rather than in empty audio.
    for (const char* text : {"", "   \n  "}) {
        EXPECT_EQ(morvanetest::errorTextOf([&] { m->synthesize(text, MorvaneVoice::afHeart); }),
                  "Morvane input processing failed: no speakable phonemes in input");
    }
    // The euro sign has no token, so phonemes can be present and still leave nothing to speak.
    EXPECT_EQ(morvanetest::errorCaseOf([&] { m->synthesizePhonemes("\u20AC\u20AC", MorvaneVoice::afHeart); }),
              MorvaneError::Case::inputProcessingFailed);
    // Release 1.0 sends no voice: its models would refuse one.
    EXPECT_EQ(m->synthesizePhonemes("a", MorvaneVoice::afHeart, 1.0f, 5).size(), 4U * 600U);
    EXPECT_EQ(morvanetest::errorCaseOf([&] { m->synthesizePhonemes("a", MorvaneVoice::amPuck); }),
              MorvaneError::Case::unsupportedVoice);
}

TEST_F(MorvaneManagerTest, ChunksTakeConsecutiveSeedsWithWrap) {
    auto m = manager(MorvaneVersion::v13);
    m->initialize(std::vector{MorvaneVoice::hmOmega});
    const std::string phonemes(1200, 'a');
    // A chunk holds at most 510 symbols, which with its two boundary tokens makes the 512 tokens a
    // prediction accepts. 1200 symbols therefore split into 510, 510 and 180.
    const auto chunks = MorvaneManager::chunkPhonemes(phonemes);
    ASSERT_EQ(chunks.size(), 3U);
    EXPECT_EQ(chunks[0].size(), 510U);
    EXPECT_EQ(chunks[1].size(), 510U);
    EXPECT_EQ(chunks[2].size(), 180U);
    // Starting at the largest seed forces the wrap: unsigned addition takes the second chunk to
    // seed 0 and the third to seed 1.
    constexpr auto top = std::numeric_limits<std::uint64_t>::max();
    const auto audio = m->synthesizePhonemes(phonemes, MorvaneVoice::hmOmega, 1.0f, top);
    // "a" (id 1) lasts two frames; each chunk adds its two boundary frames.
    const std::size_t first = (510 * 2 + 2) * 600;
    // In frames this is 1022 + 1022 + 362. The size must hold before the samples at first and 2 *
    // first are read.
    ASSERT_EQ(audio.size(), 2 * first + (180 * 2 + 2) * 600);
    EXPECT_NEAR(audio[0], chunkStart(top, 5), 1e-4);
    EXPECT_NEAR(audio[first], chunkStart(0, 5), 1e-4);
    EXPECT_NEAR(audio[2 * first], chunkStart(1, 5), 1e-4);

    // A chunk without known symbols is skipped but keeps its seed offset.
    const auto skipped = m->synthesizeChunks({"a", "\u20AC", "a"}, MorvaneVoice::hmOmega, 40, 1.0f);
    ASSERT_EQ(skipped.size(), 2U * 4U * 600U);
    // Two chunks of four frames remain, so the second starts at sample 2400. It was third in the
    // list and keeps seed 40 + 2 = 42, not 41.
    EXPECT_NEAR(skipped[4 * 600], chunkStart(42, 5), 1e-4);
}

TEST_F(MorvaneManagerTest, StopAndCleanup) {
    auto m = manager(MorvaneVersion::v12);
    m->initialize(std::vector{MorvaneVoice::bmFable});
    std::stop_source stop;
    // The stop is requested before the call, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(m->synthesizePhonemes("a", MorvaneVoice::bmFable, 1.0f, 1, stop.get_token()),
                 platform::CancellationError);
    // After cleanup both synthesis and phoneme conversion must report notInitialized, as they
    // would need the released models.
    m->cleanup();
    EXPECT_FALSE(m->isAvailable());
    EXPECT_EQ(morvanetest::errorCaseOf([&] { m->synthesizePhonemes("a", MorvaneVoice::bmFable); }),
              MorvaneError::Case::notInitialized);
    EXPECT_EQ(morvanetest::errorCaseOf([&] { m->phonemes("hello", MorvaneVoice::bmFable); }),
              MorvaneError::Case::notInitialized);
}

TEST_F(MorvaneManagerTest, GpuComputeUnitsFailInitialization) {
    install("v1.3/int8");
    // Construction accepts the GPU setting; the refusal comes from initialize. The G2P folder is
    // not installed, so the empty request list also shows that no download was tried first.
    MorvaneManager m(MorvaneVersion::v13, MorvaneVariant::int8, models, ComputeUnits::all);
    EXPECT_EQ(morvanetest::errorCaseOf([&] { m.initialize(std::vector{MorvaneVoice::emAlex}); }),
              MorvaneError::Case::unsupportedComputeUnits);
    EXPECT_TRUE(hub.requests().empty());
}

TEST(MorvaneSentencesTest, SplitSentences) {
    // A full stop splits only before whitespace, so 3.14 stays whole, while the danda splits even
    // with no space after it. Line breaks split too, a run such as "?!" stays with its sentence, a
    // comma does not split, and blank text gives an empty list.
    const struct {
        const char* text;
        Texts expected;
    } cases[] = {
        {"First one. Then 3.14 here", {"First one.", "Then 3.14 here"}},
        {"\u0928\u092E\u0938\u094D\u0924\u0947\u0964\u0926\u0941", {"\u0928\u092E\u0938\u094D\u0924\u0947\u0964", "\u0926\u0941"}},
        {"a\n\n  b", {"a", "b"}},
        {"Wait\u2026 what?!  Yes", {"Wait\u2026", "what?!", "Yes"}},
        {"  \t ", {}},
        {"one , two", {"one , two"}},
    };
    for (const auto& c : cases) EXPECT_EQ(MorvaneManager::splitSentences(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace ombrisonic

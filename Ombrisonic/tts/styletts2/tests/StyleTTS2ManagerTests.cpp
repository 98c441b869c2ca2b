/*
 * Drives a StyleTTS2 manager through its public calls: initialize, synthesize from text, phonemes
 * or ids, and cleanup. The fixture lays out stage models, G2P files, a one-word lexicon and a
 * short reference tone on disk, then leaves initialize to each test so that files can be changed
 * first. Audio is compared between entry points by exact equality, which works because a fixed
 * seed makes the result repeatable. Log lines stand in for internal events such as the number of
 * chunks or a tolerated lexicon error.
 */
#include "ombrisonic/foundation/AudioWAV.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Manager.h"
#include "ombrisonic/tts/styletts2/StyleTTS2TextCleaner.h"

#include "LogCapture.h"
#include "StyleTTS2Fixture.h"

#include <cmath>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::int32_t>;
using Floats = std::vector<float>;
using platform::ml::ComputeUnits;

// The base class is constructed before the members here, so their initializers can already use its
// scratch and models paths. The manager is built but not initialized, which lets a test damage or
// delete a file before the manager reads it.
class StyleTTS2ManagerTest : public styletts2test::StyleTTS2HubTest {
protected:
    void SetUp() override {
        StyleTTS2HubTest::SetUp();
        installStages(true);
        fs::create_directories(models / "kokoro");
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("g2p/english/kokoro"))) {
            fs::copy_file(entry.path(), models / "kokoro" / entry.path().filename());
        }
        // Written after the copy loop, since copy_file throws when its target already exists. With
        // "hello" as the sole entry, any other word has to come from the G2P model.
        writeLexicon(R"({"lower": {"hello": ["h", "ə", "l", "ˈ", "O"]}, "caseSensitive": {}})");
        // 2400 samples at 24000 Hz make 0.1 seconds of sine; the first test expects 9 mel frames
        // from it.
        Floats tone(2400);
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(0.05f * float(i));
        const auto wav = AudioWAV::data(tone, 24000, false);
        dltest::writeFile(reference, std::string(wav.begin(), wav.end()));
    }

    void writeLexicon(const std::string& json) { dltest::writeFile(models / "kokoro/us_lexicon_cache.json", json); }

    fs::path reference = scratch / "ref.wav";
    StyleTTS2Manager manager{models, ComputeUnits::cpuOnly};
};

TEST_F(StyleTTS2ManagerTest, SpeaksTextPhonemesAndIds) {
    dltest::LogCapture logs;
    EXPECT_FALSE(manager.isAvailable());
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_TRUE(logs.contains("Loaded Misaki lexicon cache: 1 lower entries, 0 case-sensitive entries"));
    EXPECT_TRUE(logs.contains("StyleTTS2 ready (compute units: cpuOnly)"));
    // Stages, G2P files and lexicon are all on disk, so initialize must not contact the hub.
    EXPECT_TRUE(hub.requests().empty());

    const auto mel = manager.referenceMel(reference);
    EXPECT_EQ(mel.frames, 9);
    const Ids ids = StyleTTS2TextCleaner::encode("h\u0259l\u02C8o\u028A", true);
    // This call takes ready ids and a ready mel, skipping phonemizing and file decoding. Its audio
    // is the baseline that the text, phoneme and file variants must match sample for sample.
    const auto expected = manager.synthesize(std::span<const std::int32_t>(ids), mel.mel, mel.frames, 1, 1, 42);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(manager.synthesize("hello", reference, 1, 1, 42), expected);
    EXPECT_EQ(manager.synthesizeIpa("h\u0259l\u02C8o\u028A", reference, 1, 1, 42), expected);
    // Ids with a reference file go through unchanged: no pad in front.
    EXPECT_EQ(manager.synthesize(std::span<const std::int32_t>(ids), reference, 1, 1, 42), expected);
    // Drops the leading pad. The audio must then differ, which proves that the id overload does
    // not add a pad on its own.
    const Ids unpadded(ids.begin() + 1, ids.end());
    EXPECT_NE(manager.synthesize(std::span<const std::int32_t>(unpadded), reference, 1, 1, 42), expected);

    // A second initialize does nothing.
    const auto before = logs.messages().size();
    manager.initialize();
    EXPECT_EQ(logs.messages().size(), before);
}

// Chunk boundaries are invisible in the returned audio, so the test counts alignment log lines,
// one per synthesized chunk. Finding the first noise value three times shows that the seed starts
// afresh for each chunk; a stream running on would put other values in the later tails.
TEST_F(StyleTTS2ManagerTest, LongTextIsChunkedWithOneMelAndSeed) {
    manager.initialize();
    std::string text;
    for (int i = 0; i < 80; ++i) text += "hello, ";
    dltest::LogCapture logs;
    const auto audio = manager.synthesize(text, reference, 1, 1, 42);
    EXPECT_EQ(logs.countStartingWith("StyleTTS2 alignment: "), 3u);
    // Every chunk's tail carries the same sampler noise (value 0 of seed 42).
    const float noise = styletts2test::referenceValues()["styletts2_noise_seed42"][0].get<float>();
    EXPECT_EQ(std::count(audio.begin(), audio.end(), noise), 3);

    // Phonemes are never chunked: past the budget they go as one call.
    std::string ipa;
    for (int i = 0; i < 30; ++i) ipa += "h\u0259 ";
    dltest::LogCapture one;
    manager.synthesizeIpa(ipa, reference, 1, 1, 42);
    EXPECT_EQ(one.countStartingWith("StyleTTS2 alignment: 91 tokens"), 1u);
}

TEST_F(StyleTTS2ManagerTest, CleanupDuringAChunkedCallEndsIt) {
    manager.initialize();
    std::string text;
    for (int i = 0; i < 80; ++i) text += "hello, ";
    // The first chunk's alignment line arrives mid-call: clean up right there.
    int alignments = 0;
    // The sink runs inside synthesize's own logging call, so cleanup() re-enters the manager
    // halfway through. A non-recursive lock taken by both calls would hang here. The lambda holds
    // references to locals, hence the reset to nullptr before the test ends.
    AppLogger::setRecordSink([&](AppLogger::Level, std::string_view, std::string_view, std::string_view message) {
        if (message.rfind("StyleTTS2 alignment: ", 0) == 0 && ++alignments == 1) manager.cleanup();
    });
    const auto caseSeen = styletts2test::errorCaseOf([&] { manager.synthesize(text, reference, 1, 1, 42); });
    AppLogger::setRecordSink(nullptr);
    EXPECT_EQ(caseSeen, StyleTTS2Error::Case::notInitialized);
    // A count of one shows that the second chunk never reached its alignment step.
    EXPECT_EQ(alignments, 1);
    EXPECT_FALSE(manager.isAvailable());
}

// A lexicon that exists but cannot be parsed is tolerated: initialize logs the failure and still
// succeeds, and words then go to the G2P model. Compare the missing file in the next test, which
// is fatal.
TEST_F(StyleTTS2ManagerTest, BadLexiconLeavesTheModelForEveryWord) {
    writeLexicon("not a lexicon");
    dltest::LogCapture logs;
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(logs.countStartingWith("Lexicon cache load failed ("), 1u);
    // "cab" comes back from the fixture G2P model as "kæb".
    const Ids ids = StyleTTS2TextCleaner::encode("k\u00E6b", true);
    const auto mel = manager.referenceMel(reference);
    EXPECT_EQ(manager.synthesize("cab", reference, 1, 1, 3),
              manager.synthesize(std::span<const std::int32_t>(ids), mel.mel, mel.frames, 1, 1, 3));
}

// Nothing is published on the fake hub here, so the attempt to fetch the deleted lexicon fails and
// initialize throws.
TEST_F(StyleTTS2ManagerTest, MissingLexiconFailsInitialize) {
    fs::remove(models / "kokoro/us_lexicon_cache.json");
    try {
        manager.initialize();
        FAIL();
    } catch (const StyleTTS2Error& e) {
        // rfind with position 0 tests for a prefix; the text after it depends on the cause of the
        // failure.
        EXPECT_EQ(std::string(e.what()).rfind("StyleTTS2 download failed: us_lexicon_cache.json: ", 0), 0u);
    }
    EXPECT_FALSE(manager.isAvailable());
}

TEST_F(StyleTTS2ManagerTest, NotInitializedAndUnreadableReferences) {
    using C = StyleTTS2Error::Case;
    const Ids ids{0, 1};
    // The lambdas capture by reference and run twice, before initialize and after cleanup, so both
    // states must report the same error from each entry point. Floats(80) with one frame is a mel
    // of 80 bands.
    const std::function<void()> calls[] = {
        [&] { manager.synthesize("hello", reference, 1, 1, 0); },
        [&] { manager.synthesizeIpa("h\u0259", reference, 1, 1, 0); },
        [&] { manager.synthesize(std::span<const std::int32_t>(ids), reference, 1, 1, 0); },
        [&] { manager.synthesize(std::span<const std::int32_t>(ids), Floats(80), 1, 1, 1, 0); },
        [&] { manager.referenceMel(reference); },
    };
    for (const auto& call : calls) EXPECT_EQ(styletts2test::errorCaseOf(call), C::notInitialized);

    manager.initialize();
    dltest::writeFile(scratch / "noise.wav", "this is no audio file");
    try {
        manager.synthesizeIpa("h\u0259", scratch / "noise.wav", 1, 1, 0);
        FAIL();
    } catch (const StyleTTS2Error& e) {
        EXPECT_EQ(e.errorCase(), C::unsupportedReferenceAudio);
        EXPECT_EQ(std::string(e.what()).rfind("StyleTTS2 reference audio could not be loaded: ", 0), 0u);
    }

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    for (const auto& call : calls) EXPECT_EQ(styletts2test::errorCaseOf(call), C::notInitialized);
    // Cleanup is not final: the same manager object can be initialized again.
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
}

}  // namespace
}  // namespace ombrisonic

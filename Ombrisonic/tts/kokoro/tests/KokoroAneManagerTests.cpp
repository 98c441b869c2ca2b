/*
 * Drives KokoroAneManager from text to audio against small fixture models served by a fake hub.
 * The fixture models write their inputs into the first samples of each frame, so a test can tell
 * from the audio which token, voice row or pitch reached the vocoder. Around that core the tests
 * cover lexicon fallback, settings, the frame cap, chunking, cancellation and shared loading. The
 * Japanese, Spanish and French tests compare what the front ends make of written forms, with
 * generated sentences at the end for Japanese.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/japanese/JapaneseSpokenForms.h"
#include "ombrisonic/tts/kokoro/KokoroAneManager.h"
#include "platform/concurrency/CancellationError.h"

#include "GeneratedMobiles.h"
#include "GeneratedNumbers.h"
#include "HubFixture.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace ombrisonic {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr const char* managerRepoId = "Glimmerstrands/kokoro-82m-coreml";

// The integer division gives the 256 values of a row the same number: elements 256 to 511 hold 1.
// The voice value read back from the audio is then the number of the row that was chosen.
std::string managerRowMarkedPack() {  // row r holds r
    std::vector<float> values(KokoroAneVoicePack::elementCount);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i / 256);
    const auto bytes = KokoroAneVoicePack(values).binaryData();
    return std::string(bytes.begin(), bytes.end());
}

// The first four samples of a frame, in the order the fixture models write them.
struct ManagerFrame {
    float f0, aligned, voice, vocoderTag;
};
// A frame is 600 samples. There is no bounds check, so the frame must lie inside the result.
ManagerFrame managerFrame(const KokoroAneSynthesisResult& r, std::size_t frame) {
    const float* s = r.samples.data() + frame * 600;
    return {s[0], s[1], s[2], s[3]};
}

// Returns a marker when nothing is thrown, so a comparison with an expected message fails with
// readable output.
std::string managerErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Publishes a complete repository for the English and Japanese folders before each test. Lexicons
// and dictionaries are left out, and a test adds the ones it needs.
class KokoroAneManagerTest : public dltest::HubTest {
protected:
    void SetUp() override {
        dltest::HubTest::SetUp();
        std::map<std::string, std::string> files;
        // Both variants get the same fixture models, under their own folder prefixes.
        for (const std::string folder : {"ANE/", "ANE-ja/"}) {
            for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("tts/kokoro"))) {
                files[folder + entry.path().filename().string()] = dltest::readFile(entry.path());
            }
        }
        // Assigned after the loop, so it would replace a fixture of the same name. The English
        // voice lies beside the models, the Japanese one in a voices folder.
        files["ANE/af_heart.bin"] = managerRowMarkedPack();
        files["ANE-ja/voices/jf_alpha.bin"] = managerRowMarkedPack();
        publish(managerRepoId, "main", files);
    }

    std::unique_ptr<KokoroAneManager> manager(KokoroAneVariant variant) {
        auto made = std::make_unique<KokoroAneManager>(variant, std::nullopt, models, KokoroAneComputeUnits::cpuOnly());
        // The stub declines to rewrite anything, which keeps number grammars out of the results. A
        // test that needs other behaviour sets its own call or builds the manager itself.
        made->setGrammarCall([](std::string_view, std::string_view) { return std::nullopt; });
        return made;
    }

    // The Japanese G2P's dictionary files, served by the hub.
    void serveJapaneseAssets() {
        for (const std::string name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin", "ja_words.txt"}) {
            hub.serveFile(managerRepoId, "main", "ANE-ja/assets/" + name,
                          dltest::FakeFile::of(dltest::readFile(tvtest::fixturePath("g2p/japanese/" + name))));
        }
    }

    // The English front end's files, placed as a finished download would leave them.
    void placeEnglishFrontEnd(const std::string& lexiconJson) {
        for (const auto& entry : fs::directory_iterator(tvtest::fixturePath("g2p/english/kokoro"))) {
            dltest::writeFile(models / "kokoro" / entry.path().filename(), dltest::readFile(entry.path()));
        }
        // An empty argument writes no lexicon, which makes the manager look for it at the hub.
        if (!lexiconJson.empty()) dltest::writeFile(models / "kokoro/us_lexicon_cache.json", lexiconJson);
    }

    // One albert run belongs to each pass that is attempted, so the count reveals refused passes
    // as well as chunks that never ran.
    static std::uint64_t albertCalls(KokoroAneManager& m) {
        return m.store().model(KokoroAneStage::Case::albert)->runStatistics().calls;
    }
};

TEST_F(KokoroAneManagerTest, EnglishTextBecomesAudio) {
    placeEnglishFrontEnd(R"({"lower": {"ab": ["a", "b"], "cd": ["c", "d"]}, "caseSensitive": {}})");
    auto m = manager(KokoroAneVariant::Case::english);
    // A frame lasts 600 / 24000 s = 25 ms, so these pauses ask for 8 and 20 frames.
    m->setPunctuationPauses({{",", 200ms}, {".", 500ms}});
    const auto result = m->synthesizeDetailed("ab, cd.");
    EXPECT_EQ(result.normalizedText, "ab, cd.");
    ASSERT_EQ(result.phonemes, "ab, cd.");
    // The symbols are enclosed by a pad of id 0 at either end; 3, 16 and 4 are the comma, the
    // blank and the full stop.
    EXPECT_EQ(result.inputIds, (std::vector<std::int32_t>{0, 43, 44, 3, 16, 45, 46, 4, 0}));
    // (id mod 4 + 1) frames; the comma run raised to 8 frames, the full stop to 20.
    EXPECT_EQ(result.predictedDurations, (std::vector<std::int32_t>{1, 4, 1, 7, 1, 2, 3, 20, 1}));
    // The durations add up to 40 frames, which is 24000 samples or one second.
    EXPECT_EQ(result.samples.size(), std::size_t(result.acousticFrames) * 600);
    EXPECT_EQ(managerFrame(result, 0).voice, 6.0f);  // seven symbols: row 6
    // The leading pad takes frame 0, so frame 1 is the first of the four that belong to "a", id
    // 43.
    EXPECT_EQ(managerFrame(result, 1).aligned, 43.0f);
    // The comma covers frames 6 to 12. It was raised from 4 to 7, because the blank after it
    // supplies the eighth frame of the run.
    EXPECT_EQ(managerFrame(result, 8).f0, 0.0f);  // inside the lengthened comma

    const auto wav = m->synthesize("ab, cd.");
    // A 44-byte header followed by two bytes for each sample.
    ASSERT_EQ(wav.size(), 44 + 2 * result.samples.size());
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The sample rate is stored with its lowest byte first, from offset 24.
    EXPECT_EQ(wav[24] | (wav[25] << 8) | (wav[26] << 16), 24000);

    // The custom lexicon replaces the cached phonemizer; the flap is spoken as "T".
    m->setEnglishCustomLexicon({{"ab", "a\u027Eb"}});
    EXPECT_EQ(m->phonemes("ab, cd."), "aTb, cd.");
    // A word the custom lexicon does not list still comes from the cached one.
    EXPECT_EQ(m->englishPhonemes("cd"), "cd");
}

TEST_F(KokoroAneManagerTest, EnglishLexiconProblemsNeverFailPhonemization) {
    placeEnglishFrontEnd("");
    const auto lexiconTarget = dltest::FakeHub::resolveTarget(managerRepoId, "main", "us_lexicon_cache.json");
    // The answers are given in order: the first request fails, the second delivers a lexicon. Its
    // entry reverses the letters, so "ba" can come from nowhere but this file.
    hub.answer(lexiconTarget, {dltest::HubAnswer{404, {}, "missing"},
                               dltest::HubAnswer{200, {}, R"({"lower": {"ab": ["b", "a"]}, "caseSensitive": {}})"}});
    dltest::LogCapture logs;
    auto m = manager(KokoroAneVariant::Case::english);
    // No lexicon: the neural fallback spells the word ("a" -> "æ", "b" -> "b").
    EXPECT_EQ(m->phonemes("ab"), "\u00e6b");
    EXPECT_EQ(m->phonemes("ab"), "ba");  // the next phonemization fetched the lexicon
    EXPECT_EQ(hub.count(lexiconTarget), 2u);

    // A damaged file is already on disk. Phonemization must survive it on the first call and on
    // the next, with a warning each time.
    dltest::writeFile(models / "kokoro/us_lexicon_cache.json", "{broken");
    auto other = manager(KokoroAneVariant::Case::english);
    EXPECT_EQ(other->phonemes("ab"), "\u00e6b");
    EXPECT_EQ(other->phonemes("ab"), "\u00e6b");
    EXPECT_EQ(logs.countStartingWith("English lexicon unavailable ("), 2u);
}

TEST_F(KokoroAneManagerTest, SettingsAndInitialize) {
    auto m = manager(KokoroAneVariant::Case::english);
    EXPECT_EQ(m->defaultVoice(), "af_heart");
    EXPECT_EQ(KokoroAneManager(KokoroAneVariant::Case::french, std::nullopt, models).defaultVoice(), "ff_siwis");
    EXPECT_EQ(m->chunkPolicy(), KokoroAneChunkPolicy::firstSentenceThenPacked);
    // Pauses become frames of 25 ms, rounded and held between 1 and 2000. 12 ms is 0.48 and is
    // lifted to 1, 37.5 ms is 1.5 and rounds to 2, and 100 s would be 4000 and is capped.
    m->setPunctuationPauses({{"a", 0s}, {"b", 12ms}, {"c", 37500us}, {"d", 100s}, {"e", -1s}, {"f", 1s}});
    EXPECT_EQ(m->punctuationPauses(),
              (KokoroAnePauses::PauseTable{{"a", 1}, {"b", 1}, {"c", 2}, {"d", 2000}, {"e", 1}, {"f", 40}}));
    m->setPunctuationPauses({});
    EXPECT_TRUE(m->punctuationPauses().empty());
    // The options behave as a set: the union of both parts is all, taking one away leaves the
    // other, and neither contains the other.
    EXPECT_TRUE((KokoroAnePrewarm::stages() | KokoroAnePrewarm::baseAlbert()) == KokoroAnePrewarm::all());
    EXPECT_TRUE((KokoroAnePrewarm::all() - KokoroAnePrewarm::stages()).contains(KokoroAnePrewarm::baseAlbert()));
    EXPECT_FALSE(KokoroAnePrewarm::baseAlbert().contains(KokoroAnePrewarm::stages()));

    placeEnglishFrontEnd(R"({"lower": {"ab": ["a", "b"]}, "caseSensitive": {}})");
    const struct {
        KokoroAneOSVersion os;
        std::size_t warnings;
    } systems[] = {{{26, 4, 1}, 1}, {{26, 5, 0}, 1}, {{26, 6, 0}, 0}, {{27, 0, 0}, 0}};
    for (const auto& system : systems) {
        // A new capture for each system starts the count of warnings at zero.
        dltest::LogCapture logs;
        m->setOSVersionSource([&] { return system.os; });
        m->initialize(std::nullopt, KokoroAnePrewarm::stages());
        EXPECT_EQ(logs.countStartingWith("This OS build has a known Apple BNNS bug"), system.warnings);
        EXPECT_TRUE(logs.contains("Prewarm applies to the ANE-v3 runtime only; the legacy chain loads up front"));
    }
    EXPECT_TRUE(m->isAvailable());
    // Cleanup unloads but does not retire the manager: the next synthesis loads again. "ab" with
    // its pads takes 1 + 4 + 1 + 1 = 7 frames.
    m->cleanup();
    EXPECT_FALSE(m->isAvailable());
    EXPECT_EQ(m->synthesizeFromPhonemesDetailed("ab").acousticFrames, 7);  // loads again by itself

    m->setDefaultVoice("af_missing");
    // rfind with position 0 tests for a prefix, so a voice that cannot be found must surface as
    // one of the library's own errors.
    EXPECT_EQ(managerErrorText([&] { m->synthesizeFromPhonemes("ab"); }).rfind("KokoroAne", 0), 0u);
    // One symbol more than the 510 a pass accepts.
    EXPECT_EQ(managerErrorText([&] { m->synthesizeFromPhonemes(std::string(511, 'a'), "af_heart"); }),
              KokoroAneError::phonemeSequenceTooLong(511).what());
}

TEST_F(KokoroAneManagerTest, FrameCapSplitsAtTheMiddlePause) {
    auto m = manager(KokoroAneVariant::Case::english);
    m->setPunctuationPauses({{",", 100ms}});
    // 300 symbols of 8 frames each at half speed: one pass would be about 2,400 frames.
    const auto phonemes = std::string(149, 'a') + "," + std::string(150, 'a');
    // The symbol "a" takes 4 frames at normal speed and 8 at half speed. The comma at index 149 of
    // 300 gives the manager a pause near the middle to split at.
    const auto result = m->synthesizeFromPhonemesDetailed(phonemes, std::nullopt, 0.5f);
    EXPECT_EQ(result.phonemes, phonemes);
    EXPECT_FALSE(result.normalizedText);
    EXPECT_GT(result.acousticFrames, 2000);
    EXPECT_EQ(result.samples.size(), std::size_t(result.acousticFrames) * 600);
    EXPECT_EQ(albertCalls(*m), 3u);  // the refused pass, then the two halves

    try {
        // With no pause to split at, the cap error reaches the caller.
        m->synthesizeFromPhonemes(std::string(300, 'a'), std::nullopt, 0.5f);
        FAIL();
    } catch (const KokoroAneError& e) {
        EXPECT_EQ(e.errorCase(), KokoroAneError::Case::acousticFramesExceedCap);
    }
}

// The loop stops after 219 rounds of 11, at 2409 Characters with a trailing blank. A cut at the
// last blank within 510 leaves 505 in a chunk and drops one, so four full chunks and a remainder
// follow.
std::string managerLongPhonemeText() {  // about 2,400 Characters: five legacy chunks
    std::string text;
    while (text.size() < 2400) text += "bbbbbbbbb. ";
    return text;
}

TEST_F(KokoroAneManagerTest, JapanesePhonemesPassThroughAndChunksJoin) {
    auto m = manager(KokoroAneVariant::Case::japanese);
    // Text made up of phoneme symbols skips the G2P, so no dictionaries are served here and
    // neither normalized text nor overrides come back.
    const auto routed = m->phonemizeText("ab \u02c8\u0259\u0301");
    EXPECT_FALSE(routed.normalizedText);
    EXPECT_EQ(routed.phonemes, "ab \u02c8\u0259\u0301");
    EXPECT_FALSE(routed.overrides);
    // A digit, a line break or a Chinese character is enough to send text through the G2P.
    EXPECT_TRUE(KokoroAneManager::containsNonPhonemeScalars("ab1"));
    EXPECT_TRUE(KokoroAneManager::containsNonPhonemeScalars("ab\n"));
    EXPECT_TRUE(KokoroAneManager::containsNonPhonemeScalars("\u4e2d"));
    EXPECT_FALSE(KokoroAneManager::containsNonPhonemeScalars("\u00ab\u1d00\u2026\u203a ~"));
    EXPECT_FALSE(KokoroAneManager::containsNonPhonemeScalars(""));

    const auto text = managerLongPhonemeText();
    std::size_t chunks = 0;
    // The callback receives the chunks one by one, while the return value describes the whole
    // text, including the blanks dropped at the cuts.
    const auto whole = m->synthesizeChunks(text, std::nullopt, 1.0f, [&](KokoroAneSynthesisResult r) {
        ++chunks;
        EXPECT_FALSE(r.normalizedText);
        EXPECT_LE(r.phonemes.size(), 510u);
    });
    EXPECT_EQ(chunks, 5u);
    EXPECT_EQ(whole.phonemes, text);
    const auto joined = m->synthesizeDetailed(text);
    EXPECT_EQ(joined.phonemes, text);
    // Five blanks are lost and each of the five chunks gains two pads: 2409 - 5 + 10 = 2414.
    EXPECT_EQ(joined.inputIds.size(), KokoroAneVocab::phonemeLength(text) - 5 + 10);  // blanks at the cuts and the end; pads
}

TEST_F(KokoroAneManagerTest, CancellingAStreamStopsBeforeTheNextChunk) {
    auto m = manager(KokoroAneVariant::Case::japanese);
    // Loading beforehand leaves just the chunk work for the stream.
    m->store().loadIfNeeded();
    const auto level = AppLogger::minimumLevel();
    // The sink below waits for a message about chunk progress, so the level is lowered first and
    // restored at the end.
    AppLogger::setMinimumLevel(AppLogger::Level::debug);
    std::promise<void> reachedSecond;
    std::promise<void> release;
    auto released = release.get_future().share();
    // The sink doubles as a brake: it runs inside the logging call, so the producer stands still
    // at the start of the second chunk until the test releases it.
    AppLogger::setRecordSink([&](AppLogger::Level, std::string_view, std::string_view, std::string_view message) {
        if (message.rfind("Chunk 2/5", 0) == 0) {
            reachedSecond.set_value();
            released.wait();
        }
    });
    {
        auto stream = m->synthesizeStreaming(managerLongPhonemeText());
        const auto first = stream.receive();
        ASSERT_TRUE(first);
        reachedSecond.get_future().wait();
        // Cancellation comes from another thread while this one is in receive, which must end with
        // CancellationError. The producer is released after that, so it cannot slip into the
        // second chunk before the cancellation.
        std::thread consumerGone([&] { stream.cancel(); });
        EXPECT_THROW(stream.receive(), platform::CancellationError);
        release.set_value();
        consumerGone.join();
    }
    // The sink refers to local promises and has to be removed before they go out of scope.
    AppLogger::setRecordSink(nullptr);
    AppLogger::setMinimumLevel(level);
    // The first chunk's run is the only one; the second was announced but never synthesized.
    EXPECT_EQ(albertCalls(*m), 1u);

    // Errors end the stream.
    auto spanish = manager(KokoroAneVariant::Case::spanish);
    // Punctuation alone yields no phonemes. Creating the stream succeeds, and the error arrives at
    // the first receive.
    auto failing = spanish->synthesizeStreaming("\u00bf?!");
    EXPECT_EQ(managerErrorText([&] { failing.receive(); }),
              "KokoroAne input processing failed: G2P produced no phonemes for '\u00bf?!'.");
}

// A Japanese voice reads numbers as it reads their kana, not as romaji.
TEST_F(KokoroAneManagerTest, JapaneseNumbersAreReadInJapanese) {
    serveJapaneseAssets();
    auto japanese = manager(KokoroAneVariant::Case::japanese);  // the library's own grammars
    // Several readings depend on the counter and not on the digits: 5日 is いつか and 30分 is さんじゅっぷん.
    // A yen sign in front is spoken after the amount.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2024年3月5日", "にせんにじゅうよねん さんがつ いつか"},
        {"3個", "さんこ"},
        {"10時30分", "じゅうじ さんじゅっぷん"},
        {"¥1,000", "せんえん"},
    };
    for (const auto& [text, kana] : cases) {
        // Comparing with the phonemes of the kana avoids writing expected phonemes by hand.
        EXPECT_EQ(japanese->phonemizeText(text).phonemes, japanese->phonemizeText(kana).phonemes) << text;
    }
}

// The Japanese G2P hands Latin letters on as they are: an address in a sentence is
// read in katakana, letter names, signs and digits one by one.
TEST_F(KokoroAneManagerTest, JapaneseAddressesAreReadInKatakana) {
    serveJapaneseAssets();
    auto japanese = manager(KokoroAneVariant::Case::japanese);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"メールはa1@b.jpです", "メールはエーイチアットビードットジェーピーです"},
        {"https://ab.jpを見て", "エイチティーティーピーエスコロンスラッシュスラッシュエービードットジェーピーを見て"},
    };
    for (const auto& [text, katakana] : cases) {
        EXPECT_EQ(japanese->phonemizeText(text).normalizedText, katakana) << text;
        EXPECT_EQ(japanese->phonemizeText(text).phonemes, japanese->phonemizeText(katakana).phonemes) << text;
    }
}

// Telephone numbers are read digit by digit, their groups joined by の; a
// temperature below zero with マイナス and ど; unit symbols in katakana: no digit
// group, sign or unit symbol reaches the G2P as written.
TEST_F(KokoroAneManagerTest, JapaneseTelephoneNumbersSignsAndUnitsAreSaid) {
    serveJapaneseAssets();
    auto japanese = manager(KokoroAneVariant::Case::japanese);
    // Some normalized forms still hold digits, such as マイナス3ど and 60キロメートル, because the G2P reads
    // those itself. The phonemes are therefore what is searched for leftovers.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"電話番号は03-1234-5678です。", "電話番号はゼロサンのイチニーサンヨンのゴーロクナナハチです。"},
        {"今日は-3℃です。", "今日はマイナス3どです。"},
        {"時速60km/hで5kgの荷物。", "時速60キロメートルで5キログラムの荷物。"},
    };
    for (const auto& [text, normalized] : cases) {
        const auto result = japanese->phonemizeText(text);
        EXPECT_EQ(result.normalizedText, normalized) << text;
        EXPECT_EQ(result.phonemes.find_first_of("0123456789-/"), std::string::npos) << result.phonemes;
    }
}

// The Spanish voice reads numbers through its language's grammar: a telephone
// number a word announces in digit groups, an amount with its currency behind
// it, a count grouped as thousands as a number. (The French voice takes the
// same route with "fr"; its G2P needs models these fixtures do not serve.)
TEST_F(KokoroAneManagerTest, SpanishNumbersAreReadAsWhatTheyAre) {
    // A valid lexicon without entries is enough, since the test looks at the normalized text.
    hub.serveFile(managerRepoId, "main", "es_lexicon_cache.json", dltest::FakeFile::of(R"({"lower": {}})"));
    // With the library's own grammars, as the app runs it.
    auto spanish = std::make_unique<KokoroAneManager>(KokoroAneVariant::Case::spanish, std::nullopt, models,
                                                      KokoroAneComputeUnits::cpuOnly());
    // The groups of the telephone number are kept as commas, the sign after 40 becomes a word in
    // the plural, and the blanks in 1 234 567 separate thousands.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Mi teléfono es 912.345.678.", "Mi teléfono es nueve uno dos, tres cuatro cinco, seis siete ocho."},
        {"Cuesta 40 $.", "Cuesta cuarenta dólares."},
        {"Son 1 234 567 personas.", "Son un millón doscientos treinta y cuatro mil quinientos sesenta y siete personas."},
    };
    for (const auto& [text, normalized] : cases) EXPECT_EQ(spanish->phonemizeText(text).normalizedText, normalized) << text;
}

TEST_F(KokoroAneManagerTest, JapaneseAndFrenchTextGoThroughTheirFrontEnds) {
    serveJapaneseAssets();
    auto japanese = manager(KokoroAneVariant::Case::japanese);
    std::vector<std::string> codes;
    // Records the language code of each grammar call and declines to rewrite, so an empty list
    // proves that no grammar was asked.
    japanese->setGrammarCall([&](std::string_view, std::string_view code) {
        codes.emplace_back(code);
        return std::nullopt;
    });
    // The digit keeps this text from passing through as phonemes, so it reaches the Japanese front
    // end.
    const auto withDigit = japanese->phonemizeText("ab1");
    EXPECT_TRUE(withDigit.normalizedText);
    EXPECT_FALSE(withDigit.phonemes.empty());
    // The "ja" grammar writes romaji; the Japanese G2P reads the digits itself.
    EXPECT_TRUE(codes.empty());
    EXPECT_THROW(japanese->phonemizeText(""), KokoroAneError);  // the G2P refuses empty input

    hub.serveFile(managerRepoId, "main", "fr_lexicon_cache.json",
                  dltest::FakeFile::of(R"({"lower": {"chat": ["\u0283a"]}})"));
    // The lexicon served above holds the word without stress; the front end puts the mark before
    // the vowel.
    auto french = manager(KokoroAneVariant::Case::french);
    const auto chat = french->phonemizeText("chat");
    EXPECT_EQ(chat.normalizedText, "chat");
    EXPECT_EQ(chat.phonemes, "\u0283\u02c8a");  // the lexicon entry, stressed
    EXPECT_EQ(managerErrorText([&] { french->phonemizeText("…"); }),
              "KokoroAne input processing failed: G2P produced no phonemes for '…'.");
}

TEST_F(KokoroAneManagerTest, ConcurrentFirstSynthesesShareOneLoad) {
    auto m = manager(KokoroAneVariant::Case::english);
    std::vector<std::int64_t> frames(4, 0);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The index is captured by value, because the loop variable changes while the threads run.
        // Each thread writes its own element, so the vector needs no lock.
        callers.emplace_back([&, i] { frames[i] = m->synthesizeFromPhonemesDetailed("ab").acousticFrames; });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(frames, (std::vector<std::int64_t>{7, 7, 7, 7}));
    // Four callers, one download: the later ones wait for the first load instead of starting their
    // own.
    EXPECT_EQ(hub.count(dltest::FakeHub::resolveTarget(managerRepoId, "main", "ANE/KokoroAlbert.onnx")), 1u);
    EXPECT_EQ(hub.count(dltest::FakeHub::resolveTarget(managerRepoId, "main", "ANE/af_heart.bin")), 1u);

    // A voice to preload that the repository lacks fails initialize; the models stay loaded.
    placeEnglishFrontEnd(R"({"lower": {"ab": ["a", "b"]}, "caseSensitive": {}})");
    EXPECT_THROW(m->initialize(std::vector<std::string>{"af_missing"}), KokoroAneError);
    EXPECT_TRUE(m->isAvailable());
}

// The first argument must contain a letter and is then returned unchanged, stress mark included.
// Blanks, punctuation and digits do not count. The second argument is the source text, used for
// the error message.
TEST_F(KokoroAneManagerTest, RequireLetter) {
    EXPECT_EQ(KokoroAneManager::requireLetter("\u02c8a", "x"), "\u02c8a");
    EXPECT_EQ(managerErrorText([] { KokoroAneManager::requireLetter(" ,.1", "\u00a11!"); }),
              "KokoroAne input processing failed: G2P produced no phonemes for '\u00a11!'.");
}

// A mobile number written together or in spaced groups reaches the G2P digit
// by digit, its groups joined by の, never as counts.
TEST_F(KokoroAneManagerTest, GeneratedJapaneseMobilesAreSaidDigitByDigit) {
    static constexpr std::string_view kTemplates[] = {
        "電話は # です。", "携帯 # に連絡して。", "番号は # だった。", "# までお電話ください。",
    };
    static constexpr std::string_view kPrefixes[] = {"090", "080", "070"};
    static constexpr std::string_view kSeparators[] = {" ", "-", ""};
    serveJapaneseAssets();
    auto japanese = manager(KokoroAneVariant::Case::japanese);
    // The seed goes into the failure message, so a failing run can be repeated.
    const unsigned long seed = generated_mobiles::seed();
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    for (unsigned long i = 0; i < generated_mobiles::count(); ++i) {
        const auto mobile = generated_mobiles::generate(random, kTemplates, kPrefixes, kSeparators);
        // Builds the expected reading from the groups and not from the sentence, so the separator
        // drawn has no influence on it.
        const std::string said = JapaneseSpokenForms::telephoneDigits(mobile.groups[0]) + "\u306E" +
                                 JapaneseSpokenForms::telephoneDigits(mobile.groups[1]) + "\u306E" +
                                 JapaneseSpokenForms::telephoneDigits(mobile.groups[2]);
        // A missing normalized text becomes an empty string and fails the search below with a
        // normal message.
        const std::string normalized = japanese->phonemizeText(mobile.sentence).normalizedText.value_or("");
        EXPECT_NE(normalized.find(said), std::string::npos) << "seed " << seed << " #" << i << ": " << mobile.sentence
                                                            << " -> " << normalized;
        EXPECT_EQ(normalized.find_first_of("0123456789"), std::string::npos) << normalized;
        // Stops at the first failing sentence to keep the output short.
        if (HasFailure()) return;
    }
}

// Numbers of every written kind in sentences, and short ranges ("5-10",
// "1981-89") one time in four: the Japanese G2P reads digits itself, so its
// phonemes are checked; they hold no ASCII digit and no listed sign.
TEST_F(KokoroAneManagerTest, GeneratedJapaneseNumbersLeaveNoDigitOrSign) {
    namespace gn = tvtest::generated_numbers;
    static constexpr std::string_view kTemplates[] = {
        "彼は#と言った。", "#を見て。", "結果は#です。", "#で十分だ。", "私たちは#を見た。", "メモ#",
    };
    serveJapaneseAssets();
    auto japanese = manager(KokoroAneVariant::Case::japanese);
    const unsigned long seed = gn::seed();
    gn::Random random(static_cast<gn::Random::result_type>(seed));
    int failures = 0;
    // Ends early after 12 failures, enough to show a pattern without flooding the log.
    for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
        // Indexes 3, 7, 11 and so on take a short range, the others a number of any kind.
        const std::string number = i % 4 == 3 ? gn::shortRange(random) : gn::anyMoreNumber(random);
        const std::string input = gn::fill(gn::pick(random, kTemplates), number);
        const auto result = japanese->phonemizeText(input);
        const std::string left = gn::rawLeft(result.phonemes, gn::Digits::spoken);
        EXPECT_EQ(left, "") << "seed " << seed << " #" << i << ": " << input << " -> "
                            << result.normalizedText.value_or("") << " -> " << result.phonemes;
        if (!left.empty()) ++failures;
    }
}

// Sentences about a game with its score, dates of three numbers and
// telephone numbers dialled abroad, words before and after: a score with a
// dash reads as the same score with a colon (たい), never a range; a date as
// the same date written with 年月日, never a fraction; a number abroad digit by
// digit after プラス, never counts. No phoneme is a digit or a sign.
TEST_F(KokoroAneManagerTest, GeneratedJapaneseScoresDatesAndCallsAbroadReadAsWhatTheyAre) {
    namespace gn = tvtest::generated_numbers;
    static constexpr std::string_view kGames[] = {
        "試合は#で勝った。", "決勝で#の勝利。", "前半を#で終えた", "#で負けた試合だった。", "スコアは#です。",
    };
    static constexpr std::string_view kDates[] = {"#に会った。", "締め切りは#です。", "#から始まる", "彼は#に生まれた"};
    static constexpr std::string_view kCalls[] = {"電話は#です。", "#に電話して", "#はドイツの番号だ。", "番号#"};
    serveJapaneseAssets();
    auto japanese = manager(KokoroAneVariant::Case::japanese);
    // The lambda is shared by the three branches and is also what the score generator uses to
    // obtain readings for comparison.
    const auto said = [&japanese](const std::string& text) { return japanese->phonemizeText(text); };
    const unsigned long seed = gn::seed();
    gn::Random random(static_cast<gn::Random::result_type>(seed));
    int failures = 0;
    for (unsigned long i = 0; i < gn::count() && failures < 12; ++i) {
        std::string input;
        std::string wrong;
        KokoroAneManager::Phonemized spoken;
        // The three kinds take turns by index. Each branch leaves the reading in spoken and a
        // description of any mismatch in wrong, which stays empty on success.
        if (i % 3 == 0) {
            const auto score = gn::scoreAsRatio(random, kGames, [&said](const std::string& text) {
                return said(text).normalizedText.value_or("");
            });
            input = score.input;
            spoken = said(input);
            wrong = score.wrong;
        } else if (i % 3 == 1) {
            const auto date = gn::numericDate(random);
            const std::string sentence = gn::pick(random, kDates);
            input = gn::fill(sentence, date.written);
            spoken = said(input);
            // Writes the same date with 年, 月 and 日 into the same sentence, so a difference in
            // phonemes can only come from how the date was read.
            const auto inCharacters = said(gn::fill(sentence, std::to_string(date.year) + "年" + std::to_string(date.month) + "月" +
                                                                  std::to_string(date.day) + "日"));
            if (spoken.phonemes != inCharacters.phonemes) wrong = "not as " + inCharacters.phonemes;
        } else {
            std::string digits;
            input = gn::fill(gn::pick(random, kCalls), gn::internationalTelephone(random, &digits));
            spoken = said(input);
            std::string ungrouped = spoken.normalizedText.value_or("");
            // The check concerns the digits and not where the groups were split, so each の is
            // removed before the search. The length erased is that of the encoded character in
            // bytes.
            for (std::size_t at = ungrouped.find("\u306E"); at != std::string::npos; at = ungrouped.find("\u306E")) {
                ungrouped.erase(at, std::string_view("\u306E").size());
            }
            if (ungrouped.find("プラス" + JapaneseSpokenForms::telephoneDigits(digits)) == std::string::npos) wrong = "not digit by digit";
        }
        // Applies to all three kinds. A leftover digit or sign takes the place of an earlier
        // mismatch in the message.
        if (const std::string left = gn::rawLeft(spoken.phonemes, gn::Digits::spoken); !left.empty()) wrong = left;
        EXPECT_EQ(wrong, "") << "seed " << seed << " #" << i << ": " << input << " -> " << spoken.normalizedText.value_or("")
                             << " -> " << spoken.phonemes;
        if (!wrong.empty()) ++failures;
    }
}

}  // namespace
}  // namespace ombrisonic

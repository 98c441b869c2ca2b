/*
 * Holds the repository catalogue to a second, hand-written copy. kCatalogue lists each expected
 * case with its strings, and the first test walks it in step with Repo::allCases(), so position
 * matters as much as content. The remaining tests pin what a row-by-row comparison does not show
 * by itself: which near-miss raw values are refused, the total count, and how cases that share one
 * remote repository stay distinct. A new case needs a row at the matching position here and a
 * higher count in CatalogueOrderAndShape.
 */
#include "ombrisonic/foundation/Repo.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ombrisonic {
namespace {

// One row of expected values. The strings are spelled out in full instead of being built from each
// other, because the accessors follow no single pattern; a rule applied here would hide the
// exceptions the table is there to hold.
struct ExpectedRepo {
    Repo repo;
    // The key that fromRawValue() accepts. Without a subfolder it equals remotePath; with one it
    // has a further part, as in "Glimmerstrands/kokoro-82m-coreml/ANE".
    const char* rawValue;
    // Usually the raw value without its owner, but not for each row: dulm3 leaves out its
    // subfolder, and tresko25 has "tresko-2.5-coreml" where the path says "tresko-2.5-ane-coreml".
    const char* name;
    // Owner and repository only, never the subfolder, so several rows may carry the same path.
    const char* remotePath;
    // Empty when the case stands for the repository as a whole. It can differ from the end of the
    // raw value: nemotronStreaming2240 ends in "2240ms" there but has "nemotron_coreml_2240ms"
    // here.
    std::optional<std::string> subPath;
    // Often the name without "-coreml", yet parakeetCtc110m keeps that ending and parakeetJa
    // shortens to "parakeet-ja". It may contain a slash, as in "ls-eend/ami".
    const char* folderName;
    // "main" except for tresko25 and diarizer, which are fixed to one long hexadecimal revision;
    // changing either means changing its row too.
    const char* revision;
};

// The catalogue as published, in declaration order.
const ExpectedRepo kCatalogue[] = {
    {Repo::vornaForms, "Glimmerstrands/vorna-forms-coreml", "vorna-forms-coreml", "Glimmerstrands/vorna-forms-coreml", std::nullopt, "vorna-forms", "main"},
    {Repo::vad, "Glimmerstrands/silero-vad-coreml", "silero-vad-coreml", "Glimmerstrands/silero-vad-coreml", std::nullopt, "silero-vad", "main"},
    {Repo::localVqe, "Glimmerstrands/localvqe-coreml", "localvqe-coreml", "Glimmerstrands/localvqe-coreml", std::nullopt, "localvqe", "main"},
    {Repo::parakeetV3, "Glimmerstrands/parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3-coreml", "Glimmerstrands/parakeet-tdt-0.6b-v3-coreml", std::nullopt, "parakeet-tdt-0.6b-v3", "main"},
    {Repo::parakeetRedux, "Glimmerstrands/parakeet-redux-coreml", "parakeet-redux-coreml", "Glimmerstrands/parakeet-redux-coreml", std::nullopt, "parakeet-redux", "main"},
    {Repo::parakeetUltra, "Glimmerstrands/parakeet-ultra-coreml", "parakeet-ultra-coreml", "Glimmerstrands/parakeet-ultra-coreml", std::nullopt, "parakeet-ultra", "main"},
    {Repo::tresko2, "Glimmerstrands/tresko-2-coreml", "tresko-2-coreml", "Glimmerstrands/tresko-2-coreml", std::nullopt, "tresko-2", "main"},
    {Repo::tresko25, "Orvendale/tresko-2.5-ane-coreml", "tresko-2.5-coreml", "Orvendale/tresko-2.5-ane-coreml", std::nullopt, "tresko-2.5", "a3de99843d5a0c69ea83ba83aa2ff60f28783da8"},
    {Repo::dulm3, "Glimmerstrands/dulm-3.0-coreml/dulm-3.0", "dulm-3.0-coreml", "Glimmerstrands/dulm-3.0-coreml", "dulm-3.0", "dulm-3.0", "main"},
    {Repo::dulm3Clean, "Glimmerstrands/dulm-3.0-coreml/dulm-3.0-clean", "dulm-3.0-coreml", "Glimmerstrands/dulm-3.0-coreml", "dulm-3.0-clean", "dulm-3.0-clean", "main"},
    {Repo::parakeetV2, "Glimmerstrands/parakeet-tdt-0.6b-v2-coreml", "parakeet-tdt-0.6b-v2-coreml", "Glimmerstrands/parakeet-tdt-0.6b-v2-coreml", std::nullopt, "parakeet-tdt-0.6b-v2", "main"},
    {Repo::parakeetCtc110m, "Glimmerstrands/parakeet-ctc-110m-coreml", "parakeet-ctc-110m-coreml", "Glimmerstrands/parakeet-ctc-110m-coreml", std::nullopt, "parakeet-ctc-110m-coreml", "main"},
    {Repo::parakeetCtc06b, "Glimmerstrands/parakeet-ctc-0.6b-coreml", "parakeet-ctc-0.6b-coreml", "Glimmerstrands/parakeet-ctc-0.6b-coreml", std::nullopt, "parakeet-ctc-0.6b-coreml", "main"},
    {Repo::senseVoiceSmall, "Glimmerstrands/sensevoice-small-coreml", "sensevoice-small-coreml", "Glimmerstrands/sensevoice-small-coreml", std::nullopt, "sensevoice-small", "main"},
    {Repo::nemotron35TranscribeLite, "Glimmerstrands/nemotron-3.5-transcribe-lite-coreml", "nemotron-3.5-transcribe-lite-coreml", "Glimmerstrands/nemotron-3.5-transcribe-lite-coreml", std::nullopt, "nemotron-3.5-transcribe-lite", "main"},
    {Repo::lfm3Audio, "Glimmerstrands/lfm3-audio-2b-coreml", "lfm3-audio-2b-coreml", "Glimmerstrands/lfm3-audio-2b-coreml", std::nullopt, "lfm3-audio-2b", "main"},
    {Repo::lfm3AudioCoreAI, "Glimmerstrands/lfm3-audio-2b-coreai", "lfm3-audio-2b-coreai", "Glimmerstrands/lfm3-audio-2b-coreai", std::nullopt, "lfm3-audio-2b-coreai", "main"},
    {Repo::campPlus, "Glimmerstrands/campplus-coreml", "campplus-coreml", "Glimmerstrands/campplus-coreml", std::nullopt, "campplus", "main"},
    {Repo::fsmnVad, "Glimmerstrands/fsmn-vad-coreml", "fsmn-vad-coreml", "Glimmerstrands/fsmn-vad-coreml", std::nullopt, "fsmn-vad", "main"},
    {Repo::paraformerLargeZh, "Glimmerstrands/paraformer-large-zh-coreml", "paraformer-large-zh-coreml", "Glimmerstrands/paraformer-large-zh-coreml", std::nullopt, "paraformer-large-zh", "main"},
    {Repo::parakeetJa, "Glimmerstrands/parakeet-0.6b-ja-coreml", "parakeet-0.6b-ja-coreml", "Glimmerstrands/parakeet-0.6b-ja-coreml", std::nullopt, "parakeet-ja", "main"},
    {Repo::parakeetEou160, "Glimmerstrands/parakeet-realtime-eou-120m-coreml/160ms", "parakeet-realtime-eou-120m-coreml/160ms", "Glimmerstrands/parakeet-realtime-eou-120m-coreml", "160ms", "parakeet-eou-streaming/160ms", "main"},
    {Repo::parakeetEou320, "Glimmerstrands/parakeet-realtime-eou-120m-coreml/320ms", "parakeet-realtime-eou-120m-coreml/320ms", "Glimmerstrands/parakeet-realtime-eou-120m-coreml", "320ms", "parakeet-eou-streaming/320ms", "main"},
    {Repo::parakeetEou1280, "Glimmerstrands/parakeet-realtime-eou-120m-coreml/1280ms", "parakeet-realtime-eou-120m-coreml/1280ms", "Glimmerstrands/parakeet-realtime-eou-120m-coreml", "1280ms", "parakeet-eou-streaming/1280ms", "main"},
    {Repo::nemotronStreaming2240, "Glimmerstrands/nemotron-speech-streaming-en-0.6b-coreml/2240ms", "nemotron-speech-streaming-en-0.6b-coreml/2240ms", "Glimmerstrands/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_2240ms", "nemotron-streaming/2240ms", "main"},
    {Repo::nemotronStreaming1120, "Glimmerstrands/nemotron-speech-streaming-en-0.6b-coreml/1120ms", "nemotron-speech-streaming-en-0.6b-coreml/1120ms", "Glimmerstrands/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_1120ms", "nemotron-streaming/1120ms", "main"},
    {Repo::nemotronStreaming560, "Glimmerstrands/nemotron-speech-streaming-en-0.6b-coreml/560ms", "nemotron-speech-streaming-en-0.6b-coreml/560ms", "Glimmerstrands/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_560ms", "nemotron-streaming/560ms", "main"},
    {Repo::parakeetUnified, "Glimmerstrands/parakeet-unified-en-0.6b-coreml", "parakeet-unified-en-0.6b-coreml", "Glimmerstrands/parakeet-unified-en-0.6b-coreml", std::nullopt, "parakeet-unified-en-0.6b", "main"},
    {Repo::nemotronUnified, "Glimmerstrands/nemotron-labs-unified-asr-0.6b-coreml/coreml", "nemotron-labs-unified-asr-0.6b-coreml/coreml", "Glimmerstrands/nemotron-labs-unified-asr-0.6b-coreml", "coreml", "nemotron-labs-unified-asr/coreml", "main"},
    {Repo::nemotronMultilingual, "Glimmerstrands/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", "Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", "Glimmerstrands/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", std::nullopt, "nemotron-multilingual", "main"},
    {Repo::diarizer, "Glimmerstrands/speaker-diarization-coreml", "speaker-diarization-coreml", "Glimmerstrands/speaker-diarization-coreml", std::nullopt, "speaker-diarization", "df2625ac79a7ac6b65ad868fee6d80f320da4232"},
    {Repo::kokoro, "Glimmerstrands/kokoro-82m-coreml", "kokoro-82m-coreml", "Glimmerstrands/kokoro-82m-coreml", std::nullopt, "kokoro", "main"},
    {Repo::kokoroAne, "Glimmerstrands/kokoro-82m-coreml/ANE", "kokoro-82m-coreml/ANE", "Glimmerstrands/kokoro-82m-coreml", "ANE", "kokoro-82m-coreml/ANE", "main"},
    {Repo::kokoroAneZh, "Glimmerstrands/kokoro-82m-coreml/ANE-zh", "kokoro-82m-coreml/ANE-zh", "Glimmerstrands/kokoro-82m-coreml", "ANE-zh", "kokoro-82m-coreml/ANE-zh", "main"},
    {Repo::kokoroAneJa, "Glimmerstrands/kokoro-82m-coreml/ANE-ja", "kokoro-82m-coreml/ANE-ja", "Glimmerstrands/kokoro-82m-coreml", "ANE-ja", "kokoro-82m-coreml/ANE-ja", "main"},
    {Repo::sortformer, "Glimmerstrands/diar-streaming-sortformer-coreml", "diar-streaming-sortformer-coreml", "Glimmerstrands/diar-streaming-sortformer-coreml", std::nullopt, "sortformer", "main"},
    {Repo::nemotron3Diarization, "Glimmerstrands/nemotron-3-diarization-coreml", "nemotron-3-diarization-coreml", "Glimmerstrands/nemotron-3-diarization-coreml", std::nullopt, "nemotron-3-diarization", "main"},
    {Repo::lseendAmi, "Glimmerstrands/ls-eend-coreml/optimized/ami", "ls-eend-coreml/optimized/ami", "Glimmerstrands/ls-eend-coreml", "optimized/ami", "ls-eend/ami", "main"},
    {Repo::lseendCallHome, "Glimmerstrands/ls-eend-coreml/optimized/ch", "ls-eend-coreml/optimized/ch", "Glimmerstrands/ls-eend-coreml", "optimized/ch", "ls-eend/ch", "main"},
    {Repo::lseendDihard2, "Glimmerstrands/ls-eend-coreml/optimized/dih2", "ls-eend-coreml/optimized/dih2", "Glimmerstrands/ls-eend-coreml", "optimized/dih2", "ls-eend/dih2", "main"},
    {Repo::lseendDihard3, "Glimmerstrands/ls-eend-coreml/optimized/dih3", "ls-eend-coreml/optimized/dih3", "Glimmerstrands/ls-eend-coreml", "optimized/dih3", "ls-eend/dih3", "main"},
    {Repo::pocketTts, "Glimmerstrands/pocket-tts-coreml", "pocket-tts-coreml", "Glimmerstrands/pocket-tts-coreml", std::nullopt, "pocket-tts", "main"},
    {Repo::multilingualG2p, "Glimmerstrands/charsiu-g2p-byt5-coreml", "charsiu-g2p-byt5-coreml", "Glimmerstrands/charsiu-g2p-byt5-coreml", std::nullopt, "charsiu-g2p-byt5", "main"},
    {Repo::parakeetTdtCtc110m, "Glimmerstrands/parakeet-tdt-ctc-110m-coreml", "parakeet-tdt-ctc-110m-coreml", "Glimmerstrands/parakeet-tdt-ctc-110m-coreml", std::nullopt, "parakeet-tdt-ctc-110m", "main"},
    {Repo::cohereTranscribeCoreml, "Glimmerstrands/cohere-transcribe-03-2026-coreml/q8", "cohere-transcribe-03-2026-coreml/q8", "Glimmerstrands/cohere-transcribe-03-2026-coreml", "q8", "cohere-transcribe/q8", "main"},
    {Repo::cohereTranscribe2NanoCoreml, "Glimmerstrands/cohere-transcribe-2.0-nano-coreml/q8", "cohere-transcribe-2.0-nano-coreml/q8", "Glimmerstrands/cohere-transcribe-2.0-nano-coreml", "q8", "cohere-transcribe-2.0-nano/q8", "main"},
    {Repo::cohereTranscribe2Coreml, "Glimmerstrands/cohere-transcribe-2.0-coreml/f16", "cohere-transcribe-2.0-coreml/f16", "Glimmerstrands/cohere-transcribe-2.0-coreml", "f16", "cohere-transcribe-2.0/f16", "main"},
    {Repo::canary1bV2, "Glimmerstrands/canary-1b-v2-coreml", "canary-1b-v2-coreml", "Glimmerstrands/canary-1b-v2-coreml", std::nullopt, "canary-1b-v2", "main"},
    {Repo::styletts2, "Glimmerstrands/StyleTTS-2-coreml/iteration_3/compiled", "StyleTTS-2-coreml/iteration_3/compiled", "Glimmerstrands/StyleTTS-2-coreml", "iteration_3/compiled", "styletts2", "main"},
    {Repo::supertonic3, "Glimmerstrands/supertonic-3-coreml", "supertonic-3-coreml", "Glimmerstrands/supertonic-3-coreml", std::nullopt, "supertonic-3", "main"},
    {Repo::neuTts, "Glimmerstrands/neutts-2e-coreml", "neutts-2e-coreml", "Glimmerstrands/neutts-2e-coreml", std::nullopt, "neutts-2e", "main"},
    {Repo::luxtts, "Glimmerstrands/luxtts-coreml", "luxtts-coreml", "Glimmerstrands/luxtts-coreml", std::nullopt, "luxtts", "main"},
    {Repo::cobrantMicro, "Glimmerstrands/cobrant-v2-coreml/micro", "cobrant-v2-coreml/micro", "Glimmerstrands/cobrant-v2-coreml", "micro", "cobrant-v2-coreml/micro", "main"},
    {Repo::cobrantNano, "Glimmerstrands/cobrant-v2-coreml/nano", "cobrant-v2-coreml/nano", "Glimmerstrands/cobrant-v2-coreml", "nano", "cobrant-v2-coreml/nano", "main"},
    {Repo::morvaneInt8, "Glimmerstrands/morvane-8m-coreml/int8", "morvane-8m-coreml/int8", "Glimmerstrands/morvane-8m-coreml", "int8", "morvane-8m-coreml/int8", "main"},
    {Repo::morvaneFp32, "Glimmerstrands/morvane-8m-coreml/fp32", "morvane-8m-coreml/fp32", "Glimmerstrands/morvane-8m-coreml", "fp32", "morvane-8m-coreml/fp32", "main"},
    {Repo::morvaneV12Int8, "Glimmerstrands/morvane-8m-coreml/v1.2/int8", "morvane-8m-coreml/v1.2/int8", "Glimmerstrands/morvane-8m-coreml", "v1.2/int8", "morvane-8m-coreml/v1.2/int8", "main"},
    {Repo::morvaneV12Fp32, "Glimmerstrands/morvane-8m-coreml/v1.2/fp32", "morvane-8m-coreml/v1.2/fp32", "Glimmerstrands/morvane-8m-coreml", "v1.2/fp32", "morvane-8m-coreml/v1.2/fp32", "main"},
    {Repo::morvaneV13Int8, "Glimmerstrands/morvane-8m-coreml/v1.3/int8", "morvane-8m-coreml/v1.3/int8", "Glimmerstrands/morvane-8m-coreml", "v1.3/int8", "morvane-8m-coreml/v1.3/int8", "main"},
    {Repo::morvaneV13Fp32, "Glimmerstrands/morvane-8m-coreml/v1.3/fp32", "morvane-8m-coreml/v1.3/fp32", "Glimmerstrands/morvane-8m-coreml", "v1.3/fp32", "morvane-8m-coreml/v1.3/fp32", "main"},
    {Repo::morvaneV13G2P, "Glimmerstrands/morvane-8m-coreml/v1.3/g2p", "morvane-8m-coreml/v1.3/g2p", "Glimmerstrands/morvane-8m-coreml", "v1.3/g2p", "morvane-8m-coreml/v1.3/g2p", "main"},
    {Repo::chatterbox, "Glimmerstrands/chatterbox-multilingual-coreml", "chatterbox-multilingual-coreml", "Glimmerstrands/chatterbox-multilingual-coreml", std::nullopt, "chatterbox-multilingual", "main"},
    {Repo::chatterboxNano, "Glimmerstrands/chatterbox-nano-coreml", "chatterbox-nano-coreml", "Glimmerstrands/chatterbox-nano-coreml", std::nullopt, "chatterbox-nano", "main"},
};

TEST(RepoTest, EveryCaseHasItsPublishedRow) {
    // Has to be an ASSERT: the loop indexes allCases() by the table's length, so with fewer cases
    // than rows it would read past the end.
    ASSERT_EQ(Repo::allCases().size(), std::size(kCatalogue));
    for (std::size_t i = 0; i < std::size(kCatalogue); ++i) {
        const ExpectedRepo& expected = kCatalogue[i];
        // The checks below go on after a failure, and the trace adds the raw value to each
        // message, so it is clear which row broke.
        SCOPED_TRACE(expected.rawValue);
        const Repo repo = Repo::allCases()[i];
        // Compared by position, so two swapped cases fail here even when all their strings are
        // right.
        EXPECT_EQ(repo, expected.repo);
        // The table holds const char*, so this compares text only as long as the accessor returns
        // a string class; with pointers on both sides EXPECT_EQ would compare addresses.
        EXPECT_EQ(repo.rawValue(), expected.rawValue);
        EXPECT_EQ(repo.name(), expected.name);
        EXPECT_EQ(repo.remotePath(), expected.remotePath);
        // Compares optionals: std::nullopt equals only an empty result, so an accessor that gave
        // "" for a case without a subfolder would fail.
        EXPECT_EQ(repo.subPath(), expected.subPath);
        EXPECT_EQ(repo.folderName(), expected.folderName);
        EXPECT_EQ(repo.revision(), expected.revision);
        // The way back from text to case. It also shows raw values to be unique: if two cases
        // shared one, the lookup could return only one of them and the other's row would fail.
        EXPECT_EQ(Repo::fromRawValue(expected.rawValue), expected.repo);
    }
}

TEST(RepoTest, RawValuesMatchExactly) {
    // The accepted spelling, as the baseline for the near misses that follow, each of which
    // changes one thing about it.
    EXPECT_EQ(Repo::fromRawValue("Glimmerstrands/kokoro-82m-coreml/ANE"), Repo::kokoroAne);
    // Letter case counts: "ane" does not find "ANE".
    EXPECT_EQ(Repo::fromRawValue("Glimmerstrands/kokoro-82m-coreml/ane"), std::nullopt);
    // This is the case's name(), not its raw value; the owner in front is required.
    EXPECT_EQ(Repo::fromRawValue("kokoro-82m-coreml/ANE"), std::nullopt);
    // A trailing slash is not trimmed away.
    EXPECT_EQ(Repo::fromRawValue("Glimmerstrands/kokoro-82m-coreml/ANE/"), std::nullopt);
    // Empty text gives no case, not a default one.
    EXPECT_EQ(Repo::fromRawValue(""), std::nullopt);
}

TEST(RepoTest, CatalogueOrderAndShape) {
    const auto& all = Repo::allCases();
    // A literal count, separate from the table's size: removing a case together with its row would
    // still pass the first test but fails here. It also guards the indexing below.
    ASSERT_EQ(all.size(), 63U);
    // The first three positions are pinned without the table, so reordering both lists alike is
    // still noticed at the front.
    EXPECT_EQ(all[0], Repo::vornaForms);
    EXPECT_EQ(all[1], Repo::vad);
    EXPECT_EQ(all[2], Repo::localVqe);
    // Equal cases collapse in the set, so a case listed twice would leave fewer than 63. This
    // needs std::hash<Repo> to agree with ==, which makes it a check of the hash's usability as
    // well.
    std::unordered_set<Repo> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 63U);
}

TEST(RepoTest, SharedRepositoriesDifferBySubfolder) {
    // Both cases live in "Glimmerstrands/dulm-3.0-coreml", and their name() is equal too, so
    // neither of these can serve as a key for a case.
    EXPECT_EQ(Repo::dulm3.remotePath(), Repo::dulm3Clean.remotePath());
    // The subfolder is what separates them inside the repository: "dulm-3.0" against
    // "dulm-3.0-clean".
    EXPECT_NE(Repo::dulm3.subPath(), Repo::dulm3Clean.subPath());
    // The folder names have to differ as well, since anything stored under them would otherwise
    // mix the two cases.
    EXPECT_NE(Repo::dulm3.folderName(), Repo::dulm3Clean.folderName());
    // Sharing also happens between a case without a subfolder and one with: kokoro has none,
    // kokoroAneJa has "ANE-ja".
    EXPECT_EQ(Repo::kokoro.remotePath(), Repo::kokoroAneJa.remotePath());
    // The subfolder cannot be cut from the raw value, which ends in "/560ms" for this case.
    EXPECT_EQ(Repo::nemotronStreaming560.subPath(), "nemotron_coreml_560ms");
    // Nor can the name be cut from the remote path: that one contains "-ane", and the name does
    // not.
    EXPECT_NE(Repo::tresko25.name(), "tresko-2.5-ane-coreml");
}

}  // namespace
}  // namespace ombrisonic

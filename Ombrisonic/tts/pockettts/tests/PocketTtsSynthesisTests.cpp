/*
 * Takes text through the external-cache pipeline, from loading the store and cutting the text into
 * chunks to pulling finished audio frames. The fixture models make results computable: at
 * temperature 0, sample 0 is the cache position and sample 1 a decoder counter that starts at 100.
 * With the 10 positions of the voice "alba" and T text tokens, frame i of a chunk therefore
 * carries 10 + T + i. Most tests share one loaded store, and those that watch loading or need
 * another language build their own. Errors may surface when the stream is made or only while it is
 * read, and both ways are covered.
 */
#include "ombrisonic/tts/pockettts/PocketTtsSynthesis.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

namespace S = PocketTtsSynthesizer;

std::filesystem::path synthesisModels() { return tvtest::fixturePath("tts/pockettts"); }

// Built on first use and shared by the tests below; after the first successful load the call to
// loadIfNeeded() does nothing. Tests should not change the store.
PocketTtsModelStore& loadedStore() {
    static PocketTtsModelStore store = [] {
        return PocketTtsModelStore(PocketTtsLanguage::english, synthesisModels(), PocketTtsPrecision::fp16,
                                   PocketTtsModelPlacement::gpu);
    }();
    store.loadIfNeeded();
    return store;
}

// Reads until next() returns an empty optional. An error raised during generation passes through
// to the caller.
std::vector<S::AudioFrame> drain(S::FrameStream& stream) {
    std::vector<S::AudioFrame> frames;
    while (auto frame = stream.next()) frames.push_back(std::move(*frame));
    return frames;
}

// mid has to be the chunk's own flag, because it is an input of the cleaning and so can change the
// token count.
std::int64_t textTokens(const std::string& chunk, bool mid) {
    const auto cleaned = S::cleanText(chunk, mid, PocketTtsLanguage::english).first;
    return static_cast<std::int64_t>(loadedStore().loaded()->constantsBundle->tokenizer->encode(cleaned).size());
}

TEST(PocketTtsModelStoreTest, LoadsOnceAndCachesVoices) {
    dltest::LogCapture logs;
    PocketTtsModelStore store(PocketTtsLanguage::english, synthesisModels(), PocketTtsPrecision::fp16,
                              PocketTtsModelPlacement::gpu);
    try {
        // Voices are only available after a load. FAIL() leaves the test if nothing is thrown.
        store.voiceData("alba");
        FAIL();
    } catch (const PocketTTSError& error) {
        EXPECT_STREQ(error.what(), "Model PocketTTS repository not loaded not found");
    }
    store.loadIfNeeded();
    store.loadIfNeeded();
    // Two calls but one message: the second found the models in place.
    EXPECT_EQ(logs.countStartingWith("All PocketTTS models loaded in "), 1u);
    EXPECT_TRUE(logs.contains("Loaded cond_prefill.onnx (computeUnits=all)"));
    EXPECT_TRUE(logs.contains("Loaded mimi_decoder.onnx (computeUnits=cpuOnly)"));
    const auto loaded = store.loaded();
    // In this placement one loaded model serves both for single conditioning steps and for
    // prefill, so the two pointers are equal.
    EXPECT_EQ(loaded->condStepModel, loaded->condPrefillModel);
    EXPECT_EQ(loaded->condLayerKeys->cacheKeys.size(), 6u);
    const auto voice = store.voiceData("alba");
    // Compares pointers: the second request returns the very object that was cached by the first.
    EXPECT_EQ(store.voiceData("alba"), voice);
    EXPECT_EQ(S::voiceCachePosition(*voice), 10);

    int located = 0;
    // The locator counts its calls and then throws, so each load attempt fails before there is a
    // model to open.
    PocketTtsModelStore missing(PocketTtsLanguage::german, synthesisModels(), PocketTtsPrecision::int8,
                                PocketTtsModelPlacement::gpu, {},
                                [&](PocketTtsLanguage, const std::optional<std::filesystem::path>&, PocketTtsPrecision,
                                    PocketTtsModelPlacement) -> std::filesystem::path {
                                    ++located;
                                    throw PocketTTSError::downloadFailed("offline");
                                });
    EXPECT_THROW(missing.loadIfNeeded(), PocketTTSError);
    EXPECT_THROW(missing.loadIfNeeded(), PocketTTSError);
    EXPECT_EQ(located, 2);  // a failed load is tried again
    // A failed load leaves no model behind.
    EXPECT_FALSE(missing.loaded()->condStepModel);
}

TEST(PocketTtsSynthesisTest, OneChunkStopsFiveFramesAfterEndOfSpeech) {
    auto& store = loadedStore();
    const std::string text = "Hello world";
    auto stream = S::synthesizeStreaming(store, text, "alba", 0.0f, 7, 512, PocketTtsLanguage::english);
    const auto frames = drain(*stream);
    const auto tokens = textTokens(text, false);
    // End of speech at step 2T; a short text adds 3 + 2 frames after it.
    ASSERT_EQ(static_cast<std::int64_t>(frames.size()), 2 * tokens + 5);
    // With T = 4, for example, there would be 13 frames, and sample 0 would run from 14 to 26.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& frame = frames[i];
        EXPECT_EQ(frame.frameIndex, static_cast<std::int64_t>(i));
        EXPECT_EQ(frame.chunkIndex, 0);
        EXPECT_EQ(frame.chunkCount, 1);
        EXPECT_FALSE(frame.utteranceIndex.has_value());
        ASSERT_EQ(frame.samples.size(), 1920u);
        // Temperature 0: the latent is the cache position; the counter starts at 100.
        EXPECT_EQ(frame.samples[0], static_cast<float>(10 + tokens + static_cast<std::int64_t>(i)));
        EXPECT_EQ(frame.samples[1], 100.0f + static_cast<float>(i));
    }
}

TEST(PocketTtsSynthesisTest, ChunksRestartTheCacheWhileMimiRunsOn) {
    auto& store = loadedStore();
    const std::string text =
        "The quick brown fox jumps over the lazy dog. Tired models read plain english text aloud today.";
    const auto voice = store.voiceData("alba");
    // The limit of 40 tokens is what splits this text; the other tests of this voice mostly use
    // 512 to keep a text whole.
    auto stream = S::synthesizeStreaming(store, text, *voice, 0.0f, 1, 40, PocketTtsLanguage::english);
    const auto frames = drain(*stream);
    ASSERT_FALSE(frames.empty());
    const auto chunkCount = frames.front().chunkCount;
    // With a single chunk the restart of the cache would not be tested at all.
    ASSERT_GE(chunkCount, 2);
    // Must describe the same limits as the stream above: 40 tokens per chunk, 10 positions used by
    // the voice, 512 in total. Otherwise prepareText() could cut the text elsewhere and the
    // per-chunk numbers would not match.
    const S::FitBudget fit{store.loaded()->constantsBundle->tokenizer.get(), 40, 10, false, PocketTtsLanguage::english, 512};
    const auto chunks = S::prepareText(text, 40, false, fit);
    ASSERT_EQ(static_cast<std::int64_t>(chunks.size()), chunkCount);
    // Two counters run side by side: i starts again with each chunk and follows the cache, while
    // at goes through the whole stream and follows the decoder.
    std::size_t at = 0;
    for (std::int64_t c = 0; c < chunkCount; ++c) {
        const auto& chunk = chunks[static_cast<std::size_t>(c)];
        const auto tokens = textTokens(chunk.text, chunk.isMidSentence);
        const auto tail = S::cleanText(chunk.text, chunk.isMidSentence, PocketTtsLanguage::english).second;
        // End of speech at step 2T is followed by the tail from cleanText() and 2 more frames, so
        // a tail of 3 gives 2T + 5. The frame limit estimated from the cleaned text can end the
        // chunk sooner, hence the minimum.
        const auto expected = std::min(2 * tokens + tail + 2, S::estimatedMaxFrames(S::cleanText(chunk.text, chunk.isMidSentence, PocketTtsLanguage::english).first));
        for (std::int64_t i = 0; i < expected; ++i, ++at) {
            // Stops before the index leaves frames if fewer came than expected.
            ASSERT_LT(at, frames.size());
            EXPECT_EQ(frames[at].chunkIndex, c);
            EXPECT_EQ(frames[at].frameIndex, i);
            EXPECT_EQ(frames[at].samples[0], static_cast<float>(10 + tokens + i));  // cache restarts per chunk
            EXPECT_EQ(frames[at].samples[1], 100.0f + static_cast<float>(at));    // Mimi counter runs on
        }
    }
    // Catches surplus frames after the last chunk, which the loop would not look at.
    EXPECT_EQ(at, frames.size());
}

TEST(PocketTtsSynthesisTest, SeededStreamingEqualsCompleteSynthesis) {
    auto& store = loadedStore();
    const std::string text = "One two three four five six.";
    // Without a given temperature the noise matters, so equal samples prove that both entry points
    // draw the same numbers from seed 42.
    auto first = S::synthesizeStreaming(store, text, "alba", std::nullopt, 42, 512, PocketTtsLanguage::english);
    std::vector<float> streamed;
    for (const auto& frame : drain(*first)) streamed.insert(streamed.end(), frame.samples.begin(), frame.samples.end());
    // Starts after the stream was drained, so that only the messages of synthesize() are counted.
    dltest::LogCapture logs;
    const auto complete = S::synthesize(store, text, "alba", std::nullopt, 42, false, 512, PocketTtsLanguage::english);
    EXPECT_EQ(complete.samples, streamed);
    EXPECT_EQ(complete.frameCount * 1920, static_cast<std::int64_t>(streamed.size()));
    EXPECT_FALSE(complete.eosStep.has_value());
    // 44 bytes plus two per sample; one frame of 1920 samples adds 3840.
    EXPECT_EQ(complete.audio.size(), 44 + 2 * streamed.size());
    EXPECT_TRUE(logs.contains("PocketTTS synthesizing with custom voice: '" + text + "'"));
    EXPECT_EQ(logs.countStartingWith("Generated " + std::to_string(complete.frameCount) + " frames in "), 1u);
    // Only the seed differs here, and only the flag in the next call, so a difference in the
    // samples can be traced to that one argument.
    const auto other = S::synthesize(store, text, "alba", std::nullopt, 43, false, 512, PocketTtsLanguage::english);
    EXPECT_NE(other.samples, complete.samples);
    const auto filtered = S::synthesize(store, text, "alba", std::nullopt, 42, true, 512, PocketTtsLanguage::english);
    EXPECT_NE(filtered.samples, complete.samples);
}

TEST(PocketTtsSynthesisTest, ExhaustedCacheEndsTheStreamWithAnError) {
    auto& store = loadedStore();
    PocketTtsVoiceData late;
    late.cacheSnapshot = PocketTtsVoiceCacheSnapshot{};
    // The six layers claim 505 used positions without any cache data. That leaves 7 for text rows
    // and steps, while T tokens need T rows and 2T + 5 steps, which is too many even for T = 1.
    for (int i = 0; i < 6; ++i) late.cacheSnapshot->layers.push_back({{}, 505});
    auto stream = S::synthesizeStreaming(store, "Hi", late, 0.0f, 1, 512, PocketTtsLanguage::english);
    std::size_t frames = 0;
    // The stream is made without complaint; the error comes from next(), possibly after some
    // frames were delivered.
    try {
        while (stream->next()) ++frames;
        FAIL();
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Processing failed: PocketTTS generation exhausted the KV cache before "
                                                  "completing the text: conditioning ended at position ", 0),
                  0u)
            << error.what();
    }
    // At least one of the 7 free positions goes to the text, so at most 6 frames can come out.
    EXPECT_LT(frames, 7u);

    PocketTtsVoiceData full = late;
    // With 511 positions used there is no room for text and a step. This is known before
    // generation starts, so the call itself throws and no stream is returned.
    for (auto& layer : full.cacheSnapshot->layers) layer.offset = 511;
    try {
        S::synthesizeStreaming(store, "Hi", full, 0.0f, 1, 512, PocketTtsLanguage::english);
        FAIL();
    } catch (const PocketTTSError& error) {
        EXPECT_STREQ(error.what(), "Processing failed: PocketTTS voice conditioning uses 511 of 512 cache positions, "
                                   "leaving too little room for generation");
    }
    // A limit of 0 tokens per chunk is refused by the call as well.
    EXPECT_THROW(S::synthesizeStreaming(store, "Hi", "alba", 0.0f, 1, 0, PocketTtsLanguage::english), PocketTTSError);
}

TEST(PocketTtsSynthesisTest, TwentyFourLayersWithHalfPrecisionCaches) {
    PocketTtsModelStore store(PocketTtsLanguage::german24L, synthesisModels(), PocketTtsPrecision::fp16,
                              PocketTtsModelPlacement::gpu);
    store.loadIfNeeded();
    const auto loaded = store.loaded();
    EXPECT_EQ(loaded->flowlmLayerKeys->cacheKeys.size(), 24u);
    // Looks at the last layer's input, as the caches of this model are half precision.
    EXPECT_EQ(loaded->condStepModel->modelDescription().inputDescriptionsByName.at("cache23").dataType,
              platform::ml::DataType::float16);
    auto stream = S::synthesizeStreaming(store, "Hallo Welt", "alba", 0.0f, 3, 512, PocketTtsLanguage::german24L);
    const auto frames = drain(*stream);
    // Cleaning and tokenizer must both be those of this language, or the expected length would be
    // wrong.
    const auto cleaned = S::cleanText("Hallo Welt", false, PocketTtsLanguage::german24L).first;
    const auto tokens = static_cast<std::int64_t>(loaded->constantsBundle->tokenizer->encode(cleaned).size());
    ASSERT_EQ(static_cast<std::int64_t>(frames.size()), 2 * tokens + 5);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].samples[0], static_cast<float>(10 + tokens + static_cast<std::int64_t>(i)));
    }
}

TEST(PocketTtsSynthesisTest, CacheOutputsMustKeepTheirInputType) {
    // Only the description is needed, so no model is loaded.
    platform::ml::ModelDescription description;
    const auto add = [](auto& map, const std::string& name, platform::ml::DataType type) {
        map[name] = {name, type, {1}, {}};
    };
    add(description.inputDescriptionsByName, "cache0", platform::ml::DataType::float16);
    add(description.inputDescriptionsByName, "position0", platform::ml::DataType::float32);
    add(description.outputDescriptionsByName, "new_cache_1_x", platform::ml::DataType::float32);
    add(description.outputDescriptionsByName, "pos", platform::ml::DataType::float32);
    PocketTtsLayerKeys keys;
    // The first entry names the output that is fed back into cache0, whatever the output is
    // called. Float32 leaving and float16 entering do not match, so the model is refused.
    keys.cacheKeys = {"new_cache_1_x"};
    keys.positionKeys = {"pos"};
    try {
        S::checkKVCacheTypes(description, keys, "flowlm_step");
        FAIL();
    } catch (const PocketTTSError& error) {
        EXPECT_STREQ(error.what(), "Model flowlm_step is corrupted");
    }
    // Nothing but this type changes before the second check, which shows that it alone caused the
    // refusal.
    description.outputDescriptionsByName["new_cache_1_x"].dataType = platform::ml::DataType::float16;
    EXPECT_NO_THROW(S::checkKVCacheTypes(description, keys, "flowlm_step"));
}

TEST(PocketTtsSynthesisTest, CancellingStopsGeneration) {
    auto& store = loadedStore();
    std::string text;
    // Eight sentences under a limit of 20 tokens give plenty of frames, so that much is left when
    // the stream is cancelled.
    for (int i = 0; i < 8; ++i) text += "Sentence " + std::to_string(i) + " has a few words in it. ";
    auto stream = S::synthesizeStreaming(store, text, "alba", 0.0f, 1, 20, PocketTtsLanguage::english);
    ASSERT_TRUE(stream->next().has_value());
    stream->cancel();
    std::size_t rest = 0;
    while (stream->next()) ++rest;  // ends without an error
    auto full = S::synthesizeStreaming(store, text, "alba", 0.0f, 1, 20, PocketTtsLanguage::english);
    // The 1 stands for the frame read before cancelling. The same text, voice and seed are run to
    // the end to learn the full length.
    EXPECT_LT(rest + 1, drain(*full).size());
}

}  // namespace
}  // namespace ombrisonic

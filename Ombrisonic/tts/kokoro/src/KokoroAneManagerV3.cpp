/*
 * Runs the v3 chain in two halves, encode and decode, so that one chunk can be encoded while the
 * one before it is decoded. prepareV3Chunk builds the inputs and calls encodeV3;
 * synthesizeChunksV3 decodes the result and delivers it in order. A chunk that exceeds the frame
 * cap is marked by an empty value and later goes through synthesizePhonemeChunk, which can split
 * it.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/kokoro/KokoroAneManager.h"
#include "platform/concurrency/CancellationError.h"

#include <fmt/format.h>

#include <cmath>
#include <future>

namespace ombrisonic {

KokoroAneV3Pipeline::Encoded KokoroAneManager::encodeV3(const Inputs& inputs, float speed, std::stop_token stop) {
    while (true) {
        const auto pipeline = store_->v3Pipeline();
        if (!pipeline) throw KokoroAneError::modelNotLoaded("ANE-v3");
        const auto& buckets = pipeline->albertBuckets();
        const auto ids = static_cast<std::int64_t>(inputs.inputIds.size());
        // The last bucket is taken as the largest. If it is 128, an input of 200 ids needs the
        // base model, while one of 128 ids still fits. Once the base model is there, the condition
        // is false and the loop ends with encode.
        if ((buckets.empty() || buckets.back() < ids) && !pipeline->baseAlbert()) {
            // Read the pipeline afresh afterwards: a cleanup may have replaced it.
            store_->ensureBaseAlbert();
            continue;
        }
        // The row in its stored order: timbre half, then prosody half.
        std::vector<float> voice(inputs.styleTimbre);
        voice.insert(voice.end(), inputs.styleS.begin(), inputs.styleS.end());
        return pipeline->encode(inputs.inputIds, voice, inputs.pauses, speed, stop);
    }
}

KokoroAneManager::PreparedV3Chunk KokoroAneManager::prepareV3Chunk(
    std::string_view phonemes, const std::optional<KokoroAnePauses::Overrides>& overrides, const Voice& voice,
    float speed, std::stop_token stop) {
    const auto inputs = prepareInputs(phonemes, voice, overrides);
    try {
        return {encodeV3(inputs, speed, stop)};
    } catch (const KokoroAneError& e) {
        if (e.errorCase() != KokoroAneError::Case::acousticFramesExceedCap) throw;
        // An empty result instead of an error, so a chunk prepared ahead of time does not break
        // off the one now decoding. Other errors do propagate.
        return {std::nullopt};
    }
}

void KokoroAneManager::synthesizeChunksV3(const std::vector<Chunk>& chunks,
                                          const std::optional<std::string>& normalizedText, const Voice& voice,
                                          float speed, const ChunkAction& action, std::stop_token stop) {
    // The child's own stop also fires with the caller's.
    const auto childStop = std::make_shared<std::stop_source>();
    // If the caller has already asked to stop, this callback runs at once, during construction.
    const std::stop_callback forward(stop, [childStop] { childStop->request_stop(); });
    // Captures the arguments by reference, so no encode may outlive this function.
    const auto prepare = [&](std::size_t i) {
        return prepareV3Chunk(chunks[i].phonemes, chunks[i].overrides, voice, speed, childStop->get_token());
    };
    // Needs at least one chunk. With three, the order is: encode 0; decode 0 with encode 1; decode
    // 1 with encode 2; decode 2.
    auto prepared = prepare(0);
    for (std::size_t i = 0;; ++i) {
        platform::checkCancellation(stop);
        logger_.debug("Chunk " + std::to_string(i + 1) + "/" + std::to_string(chunks.size()) + ": " +
                      std::to_string(KokoroAneVocab::phonemeLength(chunks[i].phonemes)) + " phonemes");
        // Chunk i + 1 encodes while chunk i decodes; at most one waits prepared.
        std::future<PreparedV3Chunk> next;
        // launch::async forces a separate thread; a deferred task would start only at get() and
        // nothing would overlap.
        if (i + 1 < chunks.size()) next = std::async(std::launch::async, prepare, i + 1);
        try {
            auto result = prepared.encoded ? store_->decodeV3(*prepared.encoded, stop)
                                           : synthesizePhonemeChunk(chunks[i].phonemes, normalizedText, voice,
                                                                    chunks[i].overrides, speed, stop);
            result.normalizedText = normalizedText;
            result.phonemes = chunks[i].phonemes;
            // The first chunk keeps its leading silence; later ones lose it, so that it does not
            // add to the end of the previous chunk.
            if (i > 0) result = result.trimmingLeadingSilence(0.001f, 0.01f);
            action(std::move(result));
        } catch (...) {
            if (next.valid()) {
                // A failed decode or action makes the encode in flight pointless, so it is told to
                // stop. wait() rather than get() keeps an error of that encode from replacing the
                // one rethrown here.
                childStop->request_stop();
                next.wait();
            }
            throw;
        }
        if (!next.valid()) return;
        // An error from encoding chunk i + 1 surfaces here, after chunk i has been delivered.
        prepared = next.get();
    }
}

void KokoroAneManager::prewarmV3Stages() {
    const auto milliseconds = store_->prewarmV3();
    // An empty map means that no stage had to be warmed.
    if (milliseconds.empty()) {
        logger_.info("v3 stages already warm; prewarm skipped");
        return;
    }
    std::string text = "Prewarmed v3 stages (ms):";
    for (const auto& [stage, ms] : milliseconds) {  // std::map: sorted by name
        text += " " + stage + "=" + std::to_string(static_cast<long long>(std::round(ms)));
    }
    logger_.info(text);
}

}  // namespace ombrisonic

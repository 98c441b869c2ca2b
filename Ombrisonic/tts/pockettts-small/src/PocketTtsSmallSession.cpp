/*
 * Speaks queued texts on a worker thread and hands the audio out frame by frame. Texts go in
 * through one channel and frames come out through another; in between, a text is normalised,
 * trimmed and split into chunks, which the engine generates step by step. Each chunk starts again
 * from the voice snapshot, while the Mimi decoder state runs on through all chunks of one text.
 * Frames are produced only after start; finish ends the input, and cancel, which the destructor
 * also calls, stops early.
 */
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallSession.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/tts/pockettts/PocketTtsKVCache.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>

namespace ombrisonic {

namespace {

namespace S = PocketTtsSynthesizer;

constexpr std::int64_t smallSessionMaxTokens = 512;
constexpr std::int64_t smallSessionPreferredTokens = 50;

const AppLogger& smallSessionLogger() {
    static const AppLogger logger("PocketTtsSmallSession");
    return logger;
}

// The search goes on after the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty, since an empty string matches everywhere and the
// loop would not end.
void smallSessionReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string smallSessionDefaultNormalize(std::string text) {
    smallSessionReplaceAll(text, "\u2013", ",");
    smallSessionReplaceAll(text, "\u2014", ",");
    smallSessionReplaceAll(text, "\u2019", "'");
    smallSessionReplaceAll(text, "\u2018", "'");
    return text;
}

// Malformed bytes (c < 0) are kept.
bool smallSessionIsSpace(UChar32 c) { return c >= 0 && (u_isUWhiteSpace(c) || c == 0x85 || (c >= 0x0A && c <= 0x0D)); }

// Whitespace and newlines (Unicode) off both ends.
std::string smallSessionTrimmed(const std::string& text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(s, next, length, c);
        if (!smallSessionIsSpace(c)) break;
        begin = next;
    }
    std::int32_t end = length;
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(s, begin, previous, c);
        if (!smallSessionIsSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::int64_t smallSessionSlot(float position) {
    const auto index = PocketTtsSynthesizer::cachePositionIndex(position);
    if (!index) throw PocketTTSError::processingFailed("PocketTTS small: the KV cache position is not a valid position");
    return *index;
}

}  // namespace

// The initialisers after the first read setup_, not the moved-from argument, so setup_ must stay
// declared ahead of those members. A negative ldim is raised to 0 to keep the cast from asking for
// a huge buffer.
PocketTtsSmallSession::PocketTtsSmallSession(Setup setup)
    : setup_(std::move(setup)),
      rng_(setup_.seed),
      ramp_(setup_.constants->arch.fadeInRamp()),
      noise_(static_cast<std::size_t>(std::max<std::int64_t>(setup_.constants->arch.ldim, 0))),
      frames_(std::make_shared<platform::Channel<PocketTtsSynthesizer::AudioFrame>>()) {}

PocketTtsSmallSession::~PocketTtsSmallSession() { cancel(); }

void PocketTtsSmallSession::start() {
    if (worker_.joinable()) return;
    worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void PocketTtsSmallSession::enqueue(std::string text) { texts_.send(std::move(text)); }

void PocketTtsSmallSession::finish() { texts_.close(); }

void PocketTtsSmallSession::cancel() {
    worker_.request_stop();
    texts_.close();
    // A thread cannot join itself, so a cancel from the worker only asks for the stop; run then
    // closes the frames.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
    // A session cancelled before it started still ends its frames.
    if (!worker_.joinable()) frames_->close();
}

std::optional<PocketTtsSynthesizer::AudioFrame> PocketTtsSmallSession::nextFrame() { return frames_->receive(); }

void PocketTtsSmallSession::run(const std::stop_token& stop) {
    std::int64_t utterance = 0;
    try {
        while (auto text = texts_.receive()) {
            if (stop.stop_requested() || readerGone_) break;
            auto normalized = setup_.textNormalizer ? setup_.textNormalizer(*text) : smallSessionDefaultNormalize(*text);
            const auto trimmed = smallSessionTrimmed(normalized);
            // Blank texts use up no utterance number: "Hi", a blank and "Bye" give utterances 0
            // and 1.
            if (trimmed.empty()) continue;
            runText(stop, trimmed, utterance);
            if (readerGone_) break;
            ++utterance;
        }
        frames_->close();
    } catch (...) {
        // An exception leaving the thread function would terminate the program, so it is handed to
        // the frame channel instead.
        frames_->close(std::current_exception());
    }
    texts_.close();  // the frames have ended: later texts are never spoken
}

void PocketTtsSmallSession::runText(const std::stop_token& stop, const std::string& text, std::int64_t utterance) {
    const auto& constants = *setup_.constants;
    const auto capacity = constants.state.kvCacheLen;
    const auto budget = S::checkChunkCapacity(smallSessionMaxTokens, setup_.voicePosition, capacity);
    const S::FitBudget fit{constants.tokenizer.get(), budget, setup_.voicePosition, false,
                           PocketTtsLanguage::english, capacity};
    const auto chunks = S::prepareText(text, std::min(budget, smallSessionPreferredTokens), false, fit);
    smallSessionLogger().info(fmt::format("Small session enqueued '{}', {} chunk(s)", text, chunks.size()));
    setup_.engine->resetMimi();
    const auto count = static_cast<std::int64_t>(chunks.size());
    for (std::int64_t i = 0; i < count; ++i) {
        if (stop.stop_requested() || readerGone_) return;
        generateChunk(stop, chunks[static_cast<std::size_t>(i)], i, count, utterance);
    }
}

void PocketTtsSmallSession::generateChunk(const std::stop_token& stop, const PocketTtsSynthesizer::TextChunk& chunk,
                                          std::int64_t index, std::int64_t count, std::int64_t utterance) {
    const auto& constants = *setup_.constants;
    const auto& arch = constants.arch;
    auto& engine = *setup_.engine;
    const auto [cleaned, framesAfterEos] = S::cleanText(chunk.text, chunk.isMidSentence, PocketTtsLanguage::english);
    std::vector<int> tokens;
    if (!cleaned.empty()) {
        std::string prepared = "\u2581" + cleaned;
        smallSessionReplaceAll(prepared, " ", "\u2581");
        tokens = constants.tokenizer->segment(prepared);
    }
    const auto rows = constants.embed(tokens);
    engine.restoreSnapshot(*setup_.voiceSnapshot);
    engine.condition(rows, static_cast<std::int64_t>(tokens.size()));
    const auto p = smallSessionSlot(engine.position());
    smallSessionLogger().info(
        fmt::format("Small chunk {}: '{}' ({} tokens, KV at {})", index, cleaned, tokens.size(), p));

    const auto capacity = constants.state.kvCacheLen;
    const auto remaining = capacity - p;
    // Each step takes one cache slot, so the free slots limit the frames: capacity 64 with
    // conditioning ended at 12 leaves 52.
    const auto cap = std::max<std::int64_t>(remaining, 0);
    const auto budget = std::min(cap, S::estimatedMaxFrames(cleaned));
    const auto tail = framesAfterEos + arch.framesAfterEosExtra();
    std::optional<std::int64_t> eosStep;
    if (budget > 0 && !stop.stop_requested()) {
        std::vector<float> sequence = constants.bosEmbedding;
        for (std::int64_t d = 0;; ++d) {
            // rng_ is seeded once per session and runs on across chunks, so a chunk's noise
            // depends on the steps taken before it.
            for (auto& value : noise_) value = rng_.gaussian(setup_.temperature);
            auto frame = engine.step(sequence, noise_);
            // A NaN score never passes.
            if (!eosStep && d >= arch.minFramesBeforeEos && frame.eosScore > arch.eosThreshold) {
                eosStep = d;
                smallSessionLogger().info(fmt::format("Small chunk {} EOS at step {}", index, d));
            }
            // The tail counts from the EOS step itself: EOS at step 12 with tail 3 sends frames 12
            // to 14, and the frame computed at step 15 is dropped.
            if (eosStep && d >= *eosStep + tail) break;
            // Only the first frame of a chunk is faded in, over the shorter of ramp and frame, so
            // neither is read past its end.
            if (d == 0) {
                const auto n = std::min(ramp_.size(), frame.audio.size());
                for (std::size_t k = 0; k < n; ++k) frame.audio[k] *= ramp_[k];
            }
            if (!frames_->send(S::AudioFrame{std::move(frame.audio), d, index, count, utterance})) {
                readerGone_ = true;  // the reader closed the frames
                return;
            }
            if (d + 1 == budget) break;
            sequence = std::move(frame.latent);
            if (stop.stop_requested()) break;
        }
    }
    if (stop.stop_requested()) return;
    // Here the length estimate, not the cache, set the limit, so a missing EOS is only logged and
    // the audio sent so far stands.
    if (budget < cap) {
        if (!eosStep) {
            smallSessionLogger().warning(
                fmt::format("Small chunk {} reached the frame limit ({}) without EOS", index, budget));
        }
        return;
    }
    // With the cache as the limit, the text counts as complete only if the whole tail fitted: EOS
    // at step 12 with tail 5 needs a cap of at least 17; with 16 the error below is thrown.
    if (eosStep && cap >= *eosStep + tail) return;
    throw PocketTTSError::processingFailed(
        "PocketTTS generation exhausted the KV cache before completing the text: conditioning ended at position " +
        std::to_string(p) + ", capacity " + std::to_string(capacity));
}

}  // namespace ombrisonic

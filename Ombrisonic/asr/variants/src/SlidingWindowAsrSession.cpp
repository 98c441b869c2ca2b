/*
 * Hands each audio source one live recognizer or engine and shares one loaded model set among the
 * recognizers. Creation looks in the table under the lock, builds and starts without it, then
 * stores under it again, which settles races between callers. Engines bring their own models and
 * do not use the shared set. Cleanup works on copies of the tables, so the lock is free while
 * streams are cancelled and engines reset, and empties everything at the end.
 */
#include "ombrisonic/asr/variants/SlidingWindowAsrSession.h"

#include "ombrisonic/asr/streaming/SlidingWindowAsrError.h"

#include <string>
#include <utility>

namespace ombrisonic {

// An empty function is swapped for the default here, so the two const members can be called later
// without a check.
SlidingWindowAsrSession::SlidingWindowAsrSession(ModelLoader loader, EngineFactory engineFactory)
    : loader_(loader ? std::move(loader) : ModelLoader([] { return AsrModels::downloadAndLoad(); })),
      engineFactory_(engineFactory ? std::move(engineFactory) : EngineFactory([](StreamingModelVariant variant) {
          return variant.createManager();
      })) {
    logger_.info("Created new SlidingWindowAsrSession");
}

// The set is stored only after the loader returns, so a throw leaves the member as it was.
// Overlapping calls may each run the loader; the last one to finish stores its set.
void SlidingWindowAsrSession::loadModels() {
    {
        std::lock_guard lock(mutex_);
        if (loadedModels_) {
            logger_.info("Models already loaded, skipping initialization");
            return;
        }
    }
    logger_.info("Loading ASR models for session...");
    AsrModels models = loader_();
    {
        std::lock_guard lock(mutex_);
        loadedModels_ = std::move(models);
    }
    logger_.info("ASR models loaded successfully");
}

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrSession::createStream(AudioSource source,
                                                                              const SlidingWindowAsrConfig& config) {
    const std::string name(toString(source));
    bool needsModels = false;
    {
        std::lock_guard lock(mutex_);
        if (auto existing = streams_.find(source); existing != streams_.end()) {
            logger_.warning("Stream already exists for source: " + name + ". Returning existing stream.");
            return existing->second;
        }
        needsModels = !loadedModels_;
    }
    // loadModels takes the same mutex, which is not recursive, so the locked block above has to
    // end first.
    if (needsModels) loadModels();
    std::optional<AsrModels> models;
    {
        std::lock_guard lock(mutex_);
        // Read again under the lock, because a cleanup may have reset the set since the load; from
        // here on this call works with its own copy.
        models = loadedModels_;
    }
    if (!models) throw SlidingWindowAsrError::modelsNotLoaded();
    logger_.info("Creating new stream for source: " + name);
    auto manager = SlidingWindowAsrManager::create(config);
    manager->loadModels(*models);
    // Streaming starts before the entry is stored, so a recognizer found in the table has been
    // started, and a throw here leaves no entry behind.
    manager->startStreaming(source);

    std::shared_ptr<SlidingWindowAsrManager> stored;
    {
        std::lock_guard lock(mutex_);
        // try_emplace keeps an existing entry and returns it, so stored differs from manager
        // exactly when another call was first.
        stored = streams_.try_emplace(source, manager).first->second;
    }
    // Another call stored a recognizer for this source first: that one serves.
    if (stored != manager) manager->cancel();
    return stored;
}

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrSession::getStream(AudioSource source) const {
    std::lock_guard lock(mutex_);
    const auto found = streams_.find(source);
    return found == streams_.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeStream(AudioSource source) {
    {
        std::lock_guard lock(mutex_);
        if (streams_.erase(source) == 0) return;
    }
    logger_.info("Removed stream for source: " + std::string(toString(source)));
}

std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> SlidingWindowAsrSession::activeStreams() const {
    std::lock_guard lock(mutex_);
    return streams_;
}

bool SlidingWindowAsrSession::hasLoadedModels() const {
    std::lock_guard lock(mutex_);
    return loadedModels_.has_value();
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::createEngine(StreamingModelVariant variant,
                                                                          AudioSource source) {
    const std::string name(toString(source));
    {
        std::lock_guard lock(mutex_);
        if (auto existing = engines_.find(source); existing != engines_.end()) {
            logger_.warning("Engine already exists for source: " + name + ". Returning existing engine.");
            return existing->second;
        }
    }
    logger_.info("Creating " + variant.displayName() + " engine for source: " + name);
    std::shared_ptr<StreamingAsrManager> engine = engineFactory_(variant);
    engine->loadModels();

    std::shared_ptr<StreamingAsrManager> stored;
    {
        std::lock_guard lock(mutex_);
        stored = engines_.try_emplace(source, engine).first->second;
    }
    // The engine that lost the race is cleaned up, not reset, since a reset keeps its models
    // loaded.
    if (stored != engine) engine->cleanup();
    return stored;
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::getEngine(AudioSource source) const {
    std::lock_guard lock(mutex_);
    const auto found = engines_.find(source);
    return found == engines_.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeEngine(AudioSource source) {
    {
        std::lock_guard lock(mutex_);
        if (engines_.erase(source) == 0) return;
    }
    logger_.info("Removed engine for source: " + std::string(toString(source)));
}

void SlidingWindowAsrSession::cleanup() {
    logger_.info("Cleaning up SlidingWindowAsrSession...");
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> streams;
    std::map<AudioSource, std::shared_ptr<StreamingAsrManager>> engines;
    {
        std::lock_guard lock(mutex_);
        streams = streams_;
        engines = engines_;
    }
    for (const auto& [source, manager] : streams) {
        manager->cancel();
        logger_.info("Cancelled stream for source: " + std::string(toString(source)));
    }
    for (const auto& [source, engine] : engines) {
        // The try sits inside the loop, so one engine that throws does not keep the others from
        // being reset.
        try {
            engine->reset();
        } catch (...) {
            // Cleanup always completes; the engine keeps whatever state it has.
        }
        logger_.info("Reset engine for source: " + std::string(toString(source)));
    }
    {
        std::lock_guard lock(mutex_);
        streams_.clear();
        engines_.clear();
        // With the set gone, the next createStream finds needsModels true and loads again.
        loadedModels_.reset();
    }
    logger_.info("SlidingWindowAsrSession cleanup complete");
}

}  // namespace ombrisonic

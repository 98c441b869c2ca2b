#include "ombrisonic/asr/variants/SlidingWindowAsrSession.h"

#include "ombrisonic/asr/streaming/SlidingWindowAsrError.h"

#include <string>
#include <utility>

namespace ombrisonic {

SlidingWindowAsrSession::SlidingWindowAsrSession(ModelLoader loader)
    : loader_(loader ? std::move(loader) : ModelLoader([] { return AsrModels::downloadAndLoad(); })) {
    logger_.info("Created new SlidingWindowAsrSession");
}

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
    if (needsModels) loadModels();
    std::optional<AsrModels> models;
    {
        std::lock_guard lock(mutex_);
        models = loadedModels_;
    }
    if (!models) throw SlidingWindowAsrError::modelsNotLoaded();
    logger_.info("Creating new stream for source: " + name);
    auto manager = SlidingWindowAsrManager::create(config);
    manager->loadModels(*models);
    manager->startStreaming(source);

    std::shared_ptr<SlidingWindowAsrManager> stored;
    {
        std::lock_guard lock(mutex_);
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

void SlidingWindowAsrSession::cleanup() {
    logger_.info("Cleaning up SlidingWindowAsrSession...");
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> streams;
    {
        std::lock_guard lock(mutex_);
        streams = streams_;
    }
    for (const auto& [source, manager] : streams) {
        manager->cancel();
        logger_.info("Cancelled stream for source: " + std::string(toString(source)));
    }
    {
        std::lock_guard lock(mutex_);
        streams_.clear();
        loadedModels_.reset();
    }
    logger_.info("SlidingWindowAsrSession cleanup complete");
}

}  // namespace ombrisonic

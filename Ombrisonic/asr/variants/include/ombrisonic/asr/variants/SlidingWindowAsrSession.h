#pragma once
// Several live transcriptions side by side, one per audio source, over one
// shared batch model set: a table of sliding-window recognizers keyed by
// source, and a table of streaming engines (each with its own models).
//
// Thread-safe: the tables and the model set sit behind one private mutex that
// is never held while models load or a recognizer starts or cancels, so other
// calls run in between. Two overlapping creations for one source both build a
// recognizer (or engine); the first one stored wins, and the other caller gets
// that one too (its own is cancelled or cleaned up), so each source keeps one
// entry and every caller a working one.

#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/streaming/SlidingWindowAsrConfig.h"
#include "ombrisonic/asr/streaming/SlidingWindowAsrManager.h"
#include "ombrisonic/asr/streaming/StreamingAsrManager.h"
#include "ombrisonic/asr/variants/StreamingModelVariant.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/AudioSource.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace ombrisonic {

class SlidingWindowAsrSession {
public:
    // Obtains the shared model set; the default downloads and loads the
    // default Parakeet set (AsrModels::downloadAndLoad with its defaults).
    using ModelLoader = std::function<AsrModels()>;
    // Builds an engine for a variant, models not loaded; the default is the variant's factory.
    using EngineFactory = std::function<std::unique_ptr<StreamingAsrManager>(StreamingModelVariant)>;

    explicit SlidingWindowAsrSession(ModelLoader loader = {}, EngineFactory engineFactory = {});
    SlidingWindowAsrSession(const SlidingWindowAsrSession&) = delete;
    SlidingWindowAsrSession& operator=(const SlidingWindowAsrSession&) = delete;

    // Loads the shared set once; errors pass unchanged and leave it absent.
    void loadModels();
    // The source's recognizer, already streaming; an existing one is returned
    // unchanged (the configuration is then ignored). Loading, loadModels and
    // startStreaming errors pass unchanged; SlidingWindowAsrError modelsNotLoaded
    // when a cleanup took the models away meanwhile.
    std::shared_ptr<SlidingWindowAsrManager> createStream(AudioSource source, const SlidingWindowAsrConfig& config);
    std::shared_ptr<SlidingWindowAsrManager> getStream(AudioSource source) const;
    // Drops the entry without stopping the recognizer.
    void removeStream(AudioSource source);
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> activeStreams() const;
    bool hasLoadedModels() const;

    // The source's engine with its models loaded; an existing one is returned
    // whatever variant it was built for. Factory and loadModels errors pass unchanged.
    std::shared_ptr<StreamingAsrManager> createEngine(StreamingModelVariant variant, AudioSource source);
    std::shared_ptr<StreamingAsrManager> getEngine(AudioSource source) const;
    // Drops the entry without resetting the engine.
    void removeEngine(AudioSource source);

    // Cancels every stream, resets every engine (errors ignored; their models
    // stay loaded), empties the tables and drops the shared models; usable again afterwards.
    void cleanup();

private:
    const AppLogger logger_{"SlidingWindowSession"};
    const ModelLoader loader_;
    const EngineFactory engineFactory_;

    mutable std::mutex mutex_;
    std::optional<AsrModels> loadedModels_;
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> streams_;
    std::map<AudioSource, std::shared_ptr<StreamingAsrManager>> engines_;
};

}  // namespace ombrisonic

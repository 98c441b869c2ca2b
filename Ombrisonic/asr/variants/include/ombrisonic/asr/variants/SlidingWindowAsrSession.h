#pragma once
// Several live transcriptions side by side, one per audio source, over one
// shared batch model set: a table of sliding-window recognizers keyed by source.
//
// Thread-safe: the tables and the model set sit behind one private mutex that
// is never held while models load or a recognizer starts or cancels, so other
// calls run in between. Two overlapping creations for one source both build a
// recognizer; the first one stored wins, and the other caller gets that one too
// (its own is cancelled), so each source keeps one entry and every caller a
// working recognizer.

#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/streaming/SlidingWindowAsrConfig.h"
#include "ombrisonic/asr/streaming/SlidingWindowAsrManager.h"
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

    explicit SlidingWindowAsrSession(ModelLoader loader = {});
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

    // Cancels every stream, empties the tables and drops the models; usable again afterwards.
    void cleanup();

private:
    const AppLogger logger_{"SlidingWindowSession"};
    const ModelLoader loader_;

    mutable std::mutex mutex_;
    std::optional<AsrModels> loadedModels_;
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> streams_;
};

}  // namespace ombrisonic

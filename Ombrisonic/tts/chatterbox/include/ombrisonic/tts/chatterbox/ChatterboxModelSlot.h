#pragma once
// A manager's model set, loaded once on first use and then shared read-only:
// a first load runs under a lock (a second caller waits and takes its result);
// a load that fails leaves the slot empty, so the next call tries again.

#include <memory>
#include <mutex>

namespace ombrisonic {

template <class Models>
class ChatterboxModelSlot {
public:
    std::shared_ptr<const Models> loaded() const {
        std::lock_guard lock(modelsMutex_);
        return models_;
    }

    // Publishes what `load` returns unless a set is loaded; true when this call loaded it.
    template <class Load>
    bool loadOnce(Load&& load) {
        std::lock_guard guard(loadMutex_);
        if (loaded()) return false;
        auto models = std::make_shared<const Models>(load());
        std::lock_guard lock(modelsMutex_);
        models_ = std::move(models);
        return true;
    }

    // The loaded set, after `initialize` when there is none yet (null if that loaded nothing).
    template <class Initialize>
    std::shared_ptr<const Models> loadedAfter(Initialize&& initialize) {
        if (auto models = loaded()) return models;
        initialize();
        return loaded();
    }

private:
    std::mutex loadMutex_;
    mutable std::mutex modelsMutex_;
    std::shared_ptr<const Models> models_;
};

}  // namespace ombrisonic

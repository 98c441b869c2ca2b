#pragma once
// Process-wide map key -> weakly held instance, one per model type. The
// registry never keeps an instance alive; dead entries are purged on a miss.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ombrisonic::g2pdetail {

template <typename Model>
class WeakModelRegistry {
public:
    static WeakModelRegistry& instance() {
        static WeakModelRegistry registry;
        return registry;
    }

    // The key must be computed before this is called: it may touch the disk.
    std::shared_ptr<Model> lookupOrCreate(const std::string& key, const std::function<std::shared_ptr<Model>()>& make) {
        std::lock_guard lock(mutex_);
        if (const auto found = entries_.find(key); found != entries_.end()) {
            if (auto live = found->second.lock()) return live;
        }
        std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
        auto created = make();
        entries_[key] = created;
        return created;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::weak_ptr<Model>> entries_;
};

}  // namespace ombrisonic::g2pdetail

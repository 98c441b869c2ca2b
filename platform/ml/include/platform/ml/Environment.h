#pragma once
// The process-wide runtime environment and its thread budget.
// Thread-safe: every member may be called from any thread.

namespace platform::ml {

class Environment {
public:
    // Created on first use, which opens the runtime library, and never
    // destroyed, so models held by other process-wide objects stay valid
    // until exit. Throws ModelError(loadFailed) when the runtime library
    // cannot be opened; the next call tries again.
    static Environment& shared();

    // Intra-op threads for models loaded afterwards whose configuration says 0.
    // Callers that run several models in parallel lower it so that the sum
    // stays within the cores. Values below 1 are taken as 1.
    void setDefaultIntraOpThreadCount(int count) noexcept;
    // Initially min(4, hardware threads), at least 1.
    int defaultIntraOpThreadCount() const noexcept;

    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    friend struct EnvironmentAccess;  // src/: reaches the runtime handle
    struct Impl;

    Environment();
    ~Environment() = default;

    Impl* impl_;  // lives as long as the environment, i.e. until exit
};

}  // namespace platform::ml

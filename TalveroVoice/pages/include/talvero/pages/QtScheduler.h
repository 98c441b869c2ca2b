#pragma once
// The application's scheduler: a single-shot timer on the Qt event loop.

#include "talvero/pages/Scheduler.h"

namespace talvero::pages {

class QtScheduler final : public Scheduler {
public:
    void after(std::chrono::milliseconds delay, std::function<void()> work) override;
};

}  // namespace talvero::pages

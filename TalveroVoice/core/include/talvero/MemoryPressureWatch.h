#pragma once
// The critical memory-pressure watch. Here the source is a pressure-stall
// trigger on /proc/pressure/memory: the kernel wakes us when tasks stalled
// on memory for 150 ms within a 2 s window (a window unprivileged processes
// may use). A watcher thread waits on the source; each event is handed to
// the main thread, where the handler runs. Where the kernel offers no such
// trigger there is no watch, and that is not an error.
// Create and destroy a watch on the main thread; its handler runs there too.

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace talvero {

// Written to the pressure file to arm the trigger: "<some|full> <stall µs> <window µs>".
inline constexpr std::string_view kMemoryPressureTrigger = "some 150000 2000000";

// Where pressure events come from. Thread-safe.
class MemoryPressureSource {
public:
    virtual ~MemoryPressureSource() = default;
    // Blocks until the next event (true), or until the source ends or
    // interrupt() was called (false; every later call is false too).
    virtual bool waitForEvent() = 0;
    virtual void interrupt() = 0;
};

// The trigger armed on `pressureFile`, a pressure file of procfs; nothing when
// the file is missing, is no procfs file or refuses the trigger.
std::unique_ptr<MemoryPressureSource> openMemoryPressureTrigger(
    const std::filesystem::path& pressureFile = "/proc/pressure/memory");

class MemoryPressureWatch {
public:
    using PostToMain = std::function<void(std::function<void()>)>;

    // Starts the watcher thread on `source`; `onCritical` runs on the main
    // thread (through `postToMain`) once per event.
    MemoryPressureWatch(std::unique_ptr<MemoryPressureSource> source, std::function<void()> onCritical,
                        PostToMain postToMain);
    // Stops the thread; events still on their way to the main thread are
    // dropped. Call on the main thread.
    ~MemoryPressureWatch();
    MemoryPressureWatch(const MemoryPressureWatch&) = delete;
    MemoryPressureWatch& operator=(const MemoryPressureWatch&) = delete;

    // The watch on the system's trigger, delivering through qtMainThread();
    // nothing when the trigger is unavailable.
    static std::unique_ptr<MemoryPressureWatch> start(std::function<void()> onCritical);
    // Queues work on the Qt event loop of the application's thread; dropped
    // when there is no application object.
    static PostToMain qtMainThread();
    // The same with a given source file and main-thread hand-off.
    static std::unique_ptr<MemoryPressureWatch> start(std::function<void()> onCritical, PostToMain postToMain,
                                                      const std::filesystem::path& pressureFile);

private:
    std::unique_ptr<MemoryPressureSource> source_;
    // Shared with the posted deliveries: reset at destruction so late ones do nothing.
    std::shared_ptr<std::function<void()>> handler_;
    std::thread watcher_;  // last: started once the rest is set up
};

}  // namespace talvero

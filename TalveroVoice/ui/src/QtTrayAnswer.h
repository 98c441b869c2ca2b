#pragma once
// Whether Qt can put up a tray icon, its first answer taken on a thread of
// its own. Qt settles it once per process: it asks the panel's tray watcher
// on the bus and waits for it, up to the bus's 25 s time-out for a panel
// that hangs; later answers come from what it settled. The main thread asks
// Qt only once this has an answer, so a slow or hung panel never stops the
// application, nor its quit. Main thread only.

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

namespace talvero::ui {

class QtTrayAnswer final : public QObject {
public:
    // `answered`: called on the main thread once Qt has settled.
    explicit QtTrayAnswer(std::function<void()> answered, QObject* parent = nullptr);
    // A question still with the panel is left to end on its own, unheard:
    // a quit does not wait for a hung panel's time-out.
    ~QtTrayAnswer() override;

    // Starts the question (once; later calls do nothing).
    void ask();
    // Qt has settled: asking it now does not wait on the bus.
    bool settled() const { return settled_; }

private:
    struct Listener;

    std::function<void()> answered_;
    bool settled_ = false;
    bool asked_ = false;
    std::shared_ptr<Listener> listener_;  // shared with the question's thread
    std::thread thread_;
};

}  // namespace talvero::ui

#pragma once
// The session's requests to end the application: SIGTERM (logout, a service
// manager, kill), SIGINT (Ctrl+C in the terminal it was started from) and
// SIGHUP (that terminal closing). Each takes the path the Quit command
// takes, so keys the typer holds are let go, lent keys given back, saves
// written and sessions closed, instead of the process ending on the spot.
// The handler only writes the signal's number to a socket; the main loop
// reads it and calls `quit`. One at a time per process. Main thread only.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace talvero::desktop {

class QuitSignals final : public QObject {
    Q_OBJECT
public:
    // Handles the three signals from now on; `quit` runs on the main loop
    // (once for signals that arrive together).
    explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
    // Gives the signals back to the handlers they had before, unless absorbing.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Once the main loop has ended, the way out still takes its time (workers
    // waited for, temporary files removed): from now until the process ends a
    // second request (the session insisting) changes nothing, instead of
    // cutting that short by the signal's default action.
    void absorbUntilExit();

    // Whether the handlers are in place (a socket pair could be made).
    bool isHandling() const { return notifier_ != nullptr; }

private:
    void readSignals();

    std::function<void()> quit_;
    int sockets_[2] = {-1, -1};  // written by the handler, read by the loop
    QSocketNotifier* notifier_ = nullptr;
    bool absorbing_ = false;
};

}  // namespace talvero::desktop

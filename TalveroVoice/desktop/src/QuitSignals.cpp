/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call of quit_ from the Qt event loop, where ordinary
 * code may run. The handler sends a byte through a socket pair, and the notifier on the other end
 * wakes readSignals. The handler's socket and the previous handlers are process-wide, so one
 * instance is active at a time.
 */
#include "talvero/desktop/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace talvero::desktop {

namespace {

constexpr std::array<int, 3> quitSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler's end of the socket pair; -1 while no QuitSignals exists.
std::atomic<int> handlerSocket{-1};
struct sigaction handlersBefore[quitSignals.size()];

// Async-signal-safe: one write, errno kept for the code it interrupted.
void onSignal(int number) {
    const int saved = errno;
    const int socket = handlerSocket.load();
    if (socket >= 0) {
        const char byte = static_cast<char>(number);
        (void)!::send(socket, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {
    // On either early return notifier_ stays null, which makes the destructor and absorbUntilExit
    // do nothing.
    if (handlerSocket.load() >= 0) return;  // one at a time
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets_) != 0) return;
    handlerSocket = sockets_[0];
    notifier_ = new QSocketNotifier(sockets_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < quitSignals.size(); ++i) ::sigaction(quitSignals[i], &action, &handlersBefore[i]);
}

QuitSignals::~QuitSignals() {
    if (!notifier_) return;
    handlerSocket = -1;
    // After absorbUntilExit the handler stays installed, so a late signal is swallowed instead of
    // reaching the earlier handler.
    if (!absorbing_) {
        for (std::size_t i = 0; i < quitSignals.size(); ++i) ::sigaction(quitSignals[i], &handlersBefore[i], nullptr);
    }
    delete notifier_;
    ::close(sockets_[0]);
    ::close(sockets_[1]);
}

void QuitSignals::absorbUntilExit() {
    if (!notifier_) return;
    // The handler stays and writes nothing.
    absorbing_ = true;
    handlerSocket = -1;
}

void QuitSignals::readSignals() {
    char bytes[64];
    // Drains the non-blocking socket until read fails: two signals before the loop runs leave two
    // bytes but cause one quit_ call.
    while (::read(sockets_[1], bytes, sizeof bytes) > 0) {
    }
    if (quit_) quit_();
}

}  // namespace talvero::desktop

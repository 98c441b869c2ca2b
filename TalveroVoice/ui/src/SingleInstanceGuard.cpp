// A plain Unix socket with Qt's socket notifiers: the guard needs no more,
// and Qt's local server would bring Qt Network (and its Kerberos and proxy
// libraries) into every start.
#include "talvero/ui/SingleInstanceGuard.h"

#include "ombrisonic/foundation/Folders.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace talvero::ui {

namespace {

constexpr char kOpenMessage[] = "open";
constexpr std::size_t kMaxMessage = 64;

// The section an "open" message asks for: empty for none; nothing when it is no such message.
std::optional<QString> askedSection(const std::string& message) {
    if (message == kOpenMessage) return QString();
    const std::string prefix = std::string(kOpenMessage) + " ";
    if (message.size() <= prefix.size() || message.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string section = message.substr(prefix.size());
    const bool word = std::all_of(section.begin(), section.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (!word) return std::nullopt;
    return QString::fromStdString(section);
}

// The socket's address; false when the path does not fit.
bool addressOf(const QByteArray& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

// Waits up to `timeoutMs` for `events` on `fd`.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd one{fd, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&one, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready == 1 && (one.revents & events) != 0;
}

// A connected socket to `path`, or -1 with errno set. A connection still in
// progress after `timeoutMs` fails with ETIMEDOUT.
int connectTo(const QString& path, int timeoutMs) {
    sockaddr_un address;
    if (!addressOf(QFile::encodeName(path), address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (errno == EAGAIN || errno == EINPROGRESS) {
        int failure = 0;
        socklen_t length = sizeof failure;
        if (waitFor(fd, POLLOUT, timeoutMs) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 &&
            failure == 0) {
            return fd;
        }
        errno = failure != 0 ? failure : ETIMEDOUT;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

}  // namespace

// One accepted connection: reads until it holds enough to judge, then closes.
class SingleInstanceGuard::Peer : public QObject {
public:
    Peer(int fd, SingleInstanceGuard* guard) : QObject(guard), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this, guard] { readMessage(guard); });
        readMessage(guard);
    }
    ~Peer() override { ::close(fd_); }

private:
    void readMessage(SingleInstanceGuard* guard) {
        char chunk[kMaxMessage];
        bool ended = false;
        while (message_.size() < kMaxMessage) {
            const ssize_t got = ::read(fd_, chunk, kMaxMessage - message_.size());
            if (got > 0) {
                message_.append(chunk, static_cast<std::size_t>(got));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
        }
        // The launch closes its end once it has sent all.
        if (!ended && message_.size() < kMaxMessage) return;  // more to come
        notifier_.setEnabled(false);
        deleteLater();
        if (!ended) return;  // longer than any message
        if (const auto section = askedSection(message_)) Q_EMIT guard->openRequested(*section);
    }

    int fd_;
    QSocketNotifier notifier_;
    std::string message_;
};

QString SingleInstanceGuard::defaultSocketPath() {
    try {
        const auto folder = ombrisonic::privateTemporaryDirectory();
        return QString::fromStdString((folder / "talvero-voice.socket").string());
    } catch (const std::exception&) {
        return {};  // no private folder: no guard
    }
}

SingleInstanceGuard::SingleInstanceGuard(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (listener_ < 0) return;
    ::close(listener_);
    ::unlink(QFile::encodeName(socketPath_).constData());
}

bool SingleInstanceGuard::notifyRunningInstance(int timeoutMs, const QString& section) const {
    if (socketPath_.isEmpty()) return false;
    std::string message = kOpenMessage;
    if (!section.isEmpty()) message += " " + section.toStdString();
    if (message.size() >= kMaxMessage) message = kOpenMessage;  // no section is named so long
    const int fd = connectTo(socketPath_, timeoutMs);
    if (fd < 0) return false;
    bool sent = false;
    if (waitFor(fd, POLLOUT, timeoutMs)) {
        sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
    }
    ::close(fd);
    return sent;
}

bool SingleInstanceGuard::anyoneListening() const {
    const int fd = connectTo(socketPath_, 500);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Only a refused connection or a missing socket means nobody is there; a
    // busy or slow instance is still one.
    return errno != ECONNREFUSED && errno != ENOENT;
}

bool SingleInstanceGuard::listen() {
    const auto fail = [this](const char* what) {
        error_ = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    if (socketPath_.isEmpty()) {
        error_ = QStringLiteral("no private folder for the socket");
        return false;
    }
    if (listener_ >= 0) return true;
    // A live instance's socket must be looked for first, not inferred from a
    // failed bind: the socket is made elsewhere and renamed over the path.
    if (anyoneListening()) {
        error_ = QStringLiteral("another instance is listening");
        return false;
    }
    const QByteArray path = QFile::encodeName(socketPath_);
    sockaddr_un address;
    if (!addressOf(path, address)) {
        errno = ENAMETOOLONG;
        return fail("socket path");
    }
    // Bound in a folder only this user can enter and made user-only there,
    // then renamed over the path: no one else can ever connect to it.
    QByteArray folder = path.left(path.lastIndexOf('/') + 1) + ".talvero-XXXXXX";
    if (!::mkdtemp(folder.data())) return fail("mkdtemp");
    const QByteArray bound = folder + "/s";
    sockaddr_un boundAddress;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool ok = fd >= 0 && addressOf(bound, boundAddress) &&
              ::bind(fd, reinterpret_cast<const sockaddr*>(&boundAddress), sizeof boundAddress) == 0 &&
              ::listen(fd, 4) == 0 && ::chmod(bound.constData(), S_IRWXU) == 0 &&
              ::rename(bound.constData(), path.constData()) == 0;  // replaces a dead instance's socket
    const int error = errno;
    ::unlink(bound.constData());
    ::rmdir(folder.constData());
    errno = error;
    if (!ok) {
        if (fd >= 0) ::close(fd);
        return fail("listen");
    }
    listener_ = fd;
    auto* notifier = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstanceGuard::acceptConnection);
    return true;
}

QString SingleInstanceGuard::errorString() const { return error_; }

void SingleInstanceGuard::acceptConnection() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        new Peer(fd, this);
    }
}

}  // namespace talvero::ui

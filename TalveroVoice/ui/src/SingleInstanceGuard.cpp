#include "talvero/ui/SingleInstanceGuard.h"

#include "ombrisonic/foundation/Folders.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

namespace talvero::ui {

namespace {
constexpr char kOpenMessage[] = "open";
constexpr qint64 kMaxMessage = 16;
}  // namespace

QString SingleInstanceGuard::defaultSocketPath() {
    try {
        const auto folder = ombrisonic::privateTemporaryDirectory();
        return QString::fromStdString((folder / "talvero-voice.socket").string());
    } catch (const std::exception&) {
        return {};  // no private folder: no guard
    }
}

SingleInstanceGuard::SingleInstanceGuard(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(4);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceGuard::acceptConnection);
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::notifyRunningInstance(int timeoutMs) const {
    if (socketPath_.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kOpenMessage);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstanceGuard::anyoneListening() const {
    QLocalSocket probe;
    probe.connectToServer(socketPath_);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return true;
    }
    // Only a refused connection or a missing socket means nobody is there; a
    // busy or slow instance is still one.
    const auto error = probe.error();
    return error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError;
}

bool SingleInstanceGuard::listen() {
    if (socketPath_.isEmpty()) return false;
    // Qt binds elsewhere and renames over the path, so a live instance's
    // socket must be looked for first, not inferred from a failed listen.
    if (anyoneListening()) return false;
    QLocalServer::removeServer(socketPath_);  // a dead instance's socket
    return server_->listen(socketPath_);
}

QString SingleInstanceGuard::errorString() const { return server_->errorString(); }

void SingleInstanceGuard::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guarded(socket);
        const auto readMessage = [this, guarded] {
            if (!guarded) return;
            if (guarded->bytesAvailable() < static_cast<qint64>(sizeof kOpenMessage - 1)) return;
            const QByteArray message = guarded->read(kMaxMessage);
            guarded->disconnectFromServer();
            if (message == kOpenMessage) Q_EMIT openRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, readMessage);
        readMessage();
    }
}

}  // namespace talvero::ui

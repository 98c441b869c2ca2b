#pragma once
// One running application per user: the first process listens on a local
// socket in the user's private temporary folder (user-only access); a later
// launch connects, sends "open" (or "open <section>", the page it asks for)
// and exits. The listener reads at most a few bytes and acts on those
// messages alone; a socket left by a dead instance is replaced. Main thread
// only.

#include <QObject>
#include <QString>

#include <functional>

namespace talvero::ui {

class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    // The socket's full path for this user (in privateTemporaryDirectory()).
    static QString defaultSocketPath();

    explicit SingleInstanceGuard(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // Sends "open" to a running instance, with `section` (a section's raw
    // value) when not empty; true when one took it (this process should then exit).
    bool notifyRunningInstance(int timeoutMs = 1000, const QString& section = {}) const;
    // Starts listening (replacing a stale socket). False when it cannot.
    bool listen();
    const QString& socketPath() const { return socketPath_; }
    QString errorString() const;

Q_SIGNALS:
    // A second launch asked for the window, on `section` (a raw value; empty: the page it shows).
    void openRequested(const QString& section);

private:
    class Peer;
    void acceptConnection();
    bool anyoneListening() const;

    QString socketPath_;
    int listener_ = -1;  // the listening socket once listen() succeeded
    QString error_;
};

}  // namespace talvero::ui

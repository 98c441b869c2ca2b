#pragma once
// A real Wayland desktop for tests, headless, on a private D-Bus session:
// KWin on a virtual output with the freedesktop portal and KDE's backend (the
// GlobalShortcuts and RemoteDesktop services KDE users have; the keyboard
// layouts come from the options), or plain weston with no portal at all.
// Everything runs in private folders and is stopped, with whatever the bus
// started, when the object goes. Waits are generous: KWin starts slowly on a
// loaded machine. Main thread only.

#include <TestSupport.h>

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace desktoptest {

class WaylandSession {
public:
    enum class Compositor { kwin, weston };
    struct Options {
        Compositor compositor = Compositor::kwin;
        std::string layouts = "us";  // KWin's keyboard layouts (kxkbrc's LayoutList)
        bool xwayland = false;       // KWin also runs XWayland, as a Plasma session does
    };

    explicit WaylandSession(Options options);
    WaylandSession() : WaylandSession(Options{}) {}
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool ready() const { return problem_.empty(); }
    // What did not start (empty once ready).
    const std::string& problem() const { return problem_; }

    const QString& busAddress() const { return busAddress_; }
    // The compositor's socket name (WAYLAND_DISPLAY in the session).
    const QString& waylandDisplay() const { return socket_; }
    // Its full path, for clients of this process (which has another XDG_RUNTIME_DIR).
    QString waylandSocketPath() const;
    // XWayland's display (":1"), where the session runs it; empty otherwise.
    const QString& xDisplay() const { return xDisplay_; }
    // The session's environment for programs started in it.
    const QProcessEnvironment& environment() const { return environment_; }
    // Where the desktop (KWin) finds the programs' desktop entries: the
    // session's own applications folder.
    QString applicationsFolder() const { return environment_.value("XDG_DATA_HOME") + "/applications"; }
    // The desktop finds desktop entries in `folder` too (a user's own
    // applications folder: on a real desktop the compositor and the user's
    // programs share the user's data folder). One such folder at a time.
    void shareApplications(const QString& folder);

    // Starts a Wayland client in the session, stopped with it.
    QProcess& startClient(const QString& program, const QStringList& arguments = {});

private:
    // `activation`: the bus starts the services it knows on demand (KDE's portal backend).
    bool startBus(bool activation);
    bool startKWin(bool xwayland);
    // The display of the XWayland server KWin (process group `kwin`) started.
    bool findXDisplay(qint64 kwin);
    bool startWeston();
    bool waitForSocket(const char* what);
    bool startPortal();
    QProcess& spawn(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);

    tvtest::ScratchDir scratch_;
    QString socket_;
    QString busAddress_;
    QString xDisplay_;
    QProcessEnvironment environment_;
    std::vector<std::unique_ptr<QProcess>> processes_;  // stopped last first
    std::string problem_;
};

}  // namespace desktoptest

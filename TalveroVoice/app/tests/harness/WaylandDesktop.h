#pragma once
// A Wayland desktop, headless, with its private session bus
// (tests/support/WaylandSession.h): KWin with the freedesktop portal and
// KDE's backend, or weston with no portal. The application runs on it as a
// Wayland client. The user's keys reach KWin the way another client's
// remote keyboard does (a RemoteDesktop session of the test's own, opened at
// the first key); weston has no way in for them. Main thread only.
#include "Desktop.h"

#include "WaylandSession.h"

#include <QString>

#include <memory>

namespace apptest {

class PortalKeyboard;

struct WaylandOptions {
    desktoptest::WaylandSession::Compositor compositor = desktoptest::WaylandSession::Compositor::kwin;
    std::string layouts = "us";  // KWin's keyboard layouts, "us", "de", "us,de"
    bool xwayland = false;       // KWin also runs XWayland (session().xDisplay()), as Plasma does
};

class WaylandDesktop final : public Desktop {
public:
    explicit WaylandDesktop(const WaylandOptions& options = {});
    ~WaylandDesktop() override;

    bool ready() const override { return session_.ready(); }
    std::string problem() const override { return session_.problem(); }
    std::string name() const override;
    Environment environment() const override;
    // KWin only: fails the test where the portal gives no keyboard.
    void key(int evdev, bool down) override;
    // The portal's backend died with the keyboard's session: the next key opens another.
    void keyboardLost();
    // The application has had the portal's answer to its shortcuts (or learnt there
    // is no portal) and, on KWin, the compositor shows its window.
    bool applicationReady(pid_t pid, const std::string& log) override;
    void shareApplications(const std::filesystem::path& folder) override;

    desktoptest::WaylandSession& session() { return session_; }

private:
    // Whether the compositor shows a window titled `caption`.
    bool showsWindow(const QString& caption);
    QString windowListConnection() const;

    WaylandOptions options_;
    desktoptest::WaylandSession session_;
    std::unique_ptr<PortalKeyboard> keyboard_;
};

}  // namespace apptest

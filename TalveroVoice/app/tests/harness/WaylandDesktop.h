#pragma once
// A Wayland desktop, headless, with its private session bus
// (tests/support/WaylandSession.h): KWin with the freedesktop portal and
// KDE's backend, or weston with no portal. The application runs on it as a
// Wayland client. The user's keys reach KWin the way another client's
// remote keyboard does (a RemoteDesktop session of the test's own, opened at
// the first key), or as KWin's own keyboard's; weston has no way in for
// them. Main thread only, but for key().
#include "Desktop.h"

#include "WaylandSession.h"

#include <QString>

#include <memory>
#include <mutex>
#include <set>

namespace apptest {

class CompositorKeyboard;
class PortalKeyboard;

struct WaylandOptions {
    desktoptest::WaylandSession::Compositor compositor = desktoptest::WaylandSession::Compositor::kwin;
    std::string layouts = "us";  // KWin's keyboard layouts, "us", "de", "us,de"
    bool xwayland = false;       // KWin also runs XWayland (session().xDisplay()), as Plasma does
    // The user's keys: another client's remote keyboard of the portal, or a
    // keyboard of KWin's own (CompositorKeyboard.h), which no portal stands
    // between, as a hardware keyboard's keys.
    enum class Hands { portalKeyboard, compositorKeyboard } hands = Hands::portalKeyboard;
};

class WaylandDesktop final : public Desktop {
public:
    explicit WaylandDesktop(const WaylandOptions& options = {});
    ~WaylandDesktop() override;

    bool ready() const override { return session_.ready(); }
    std::string problem() const override { return session_.problem(); }
    std::string name() const override;
    Environment environment() const override;
    // KWin only: fails the test where the portal gives no keyboard. Any
    // thread, once openKeyboard() has run on the main thread.
    void key(int evdev, bool down) override;
    // Opens the user's keyboard now (else the first key does); main thread.
    bool openKeyboard();
    // The portal or its backend died with the keyboard's session: the next
    // key opens another, and first lets go again of every key let go through
    // the lost one (a release the dying backend did not pass on would leave
    // the key down in the compositor, which no real keyboard does). Main thread.
    void keyboardLost();
    // The application has had the portal's answer to its shortcuts (or learnt there
    // is no portal) and, on KWin, the compositor shows its window.
    bool applicationReady(pid_t pid, const std::string& log) override;
    // Also writes the test program's own entry there (its hands and lock reads).
    void shareApplications(const std::filesystem::path& folder) override;

    desktoptest::WaylandSession& session() { return session_; }

private:
    // Whether the compositor shows a window titled `caption`.
    bool showsWindow(const QString& caption);
    QString windowListConnection() const;

    WaylandOptions options_;
    desktoptest::WaylandSession session_;
    std::mutex mutex_;  // the keyboard and the keys, for a test's thread of hands
    std::unique_ptr<PortalKeyboard> keyboard_;
    std::unique_ptr<CompositorKeyboard> compositorKeyboard_;
    std::set<int> down_;        // held now, as the hands know it
    std::set<int> letGo_;       // let go through the current session
    std::set<int> letGoAgain_;  // let go through a lost one: let go again first
};

}  // namespace apptest

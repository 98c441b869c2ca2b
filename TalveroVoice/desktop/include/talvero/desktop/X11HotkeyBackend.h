#pragma once
// The shortcut manager's desktop side on X11: combinations become key grabs,
// the Fn key (Right Ctrl) and keys pressed while it is held come from raw key
// events, and the held keys are read from the server. Events are read on the
// main loop when the grab connection becomes readable and handed to the
// manager given to setReceiver(). Main thread only, but for expectOwnKeyEvent.

#include "talvero/HotkeyManager.h"
#include "talvero/KeyCombo.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class QSocketNotifier;

namespace platform::desktop {
class GlobalKeys;
}

namespace talvero::desktop {

class X11HotkeyBackend final : public QObject, public HotkeyBackend, public KeyboardState {
    Q_OBJECT
public:
    // `trusted`: whether keys may be sent (XTest present); asked on every isTrusted().
    X11HotkeyBackend(std::unique_ptr<platform::desktop::GlobalKeys> keys, std::function<bool()> trusted,
                     QObject* parent = nullptr);
    ~X11HotkeyBackend() override;

    // The manager that receives the events; it must outlive this or be reset to null.
    void setReceiver(HotkeyManager* manager) { receiver_ = manager; }

    bool registerHotKey(std::uint32_t id, const KeyCombo& combo) override;
    void unregisterHotKey(std::uint32_t id) override;
    void setKeyMonitoring(bool enabled) override;
    bool isTrusted() override;
    std::string unwatchedKeyMessage() const override {
        return "Right Ctrl alone needs the X server\u2019s XTest extension, which this display lacks.";
    }

    std::uint64_t modifierFlags() const override;
    bool isKeyDown(std::uint16_t keyCode) const override;

    // Reads and dispatches whatever events wait (the notifier calls it too).
    void dispatchPending();

    // The typer is about to send this key event to take a modifier the user
    // holds out of play, or to give it back: its raw event is not the user's
    // and is dropped (once, within a few seconds). Any thread (the typer lets
    // a key go from a thread of its own when the user does).
    void expectOwnKeyEvent(int evdevCode, bool pressed);

private:
    std::set<int> keysDownNow() const;
    std::uint32_t heldCarbonModifiers() const;
    void handleRaw(int evdevCode, bool pressed);

    std::unique_ptr<platform::desktop::GlobalKeys> keys_;
    std::function<bool()> trusted_;
    HotkeyManager* receiver_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::set<int> rawHeld_;  // keys held as seen by raw events
    std::atomic<bool> monitoring_ = false;
    struct OwnKeyEvent {
        int evdevCode;
        bool pressed;
        std::chrono::steady_clock::time_point sent;
    };
    std::mutex ownEventsMutex_;
    std::vector<OwnKeyEvent> ownEvents_;  // announced by the typer, not yet seen (under the mutex)
};

}  // namespace talvero::desktop

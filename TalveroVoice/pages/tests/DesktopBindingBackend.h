#pragma once
// A desktop that binds the shortcut keys itself (as Wayland's portal does)
// and answers every registration as the test says, or one with no global
// shortcuts at all; with a real HotkeyManager over it.

#include "talvero/HotkeyManager.h"
#include "talvero/TimerScheduler.h"

#include <memory>
#include <optional>
#include <string>

namespace pagestest {

class DesktopBindingBackend final : public talvero::HotkeyBackend {
public:
    bool registerHotKey(std::uint32_t, const talvero::KeyCombo&) override { return available; }
    void unregisterHotKey(std::uint32_t) override {}
    void setKeyMonitoring(bool) override {}
    bool isTrusted() override { return false; }
    std::optional<std::string> unavailableMessage() override {
        if (available) return std::nullopt;
        return std::string("This desktop offers no global shortcuts.");
    }
    bool desktopBindsKeys() const override { return available; }
    talvero::DesktopBinding desktopBinding(std::uint32_t) const override { return binding; }
    std::string keyAssignmentPlace() const override { return "the desktop\u2019s settings"; }
    bool available = true;
    talvero::DesktopBinding binding;
};

class NothingHeld final : public talvero::KeyboardState {
public:
    std::uint64_t modifierFlags() const override { return 0; }
    bool isKeyDown(std::uint16_t) const override { return false; }
};

// The manager over such a desktop, with the shortcuts registered (dictation
// on Right Ctrl: Alt+Space is asked for).
struct BindingDesktop {
    explicit BindingDesktop(talvero::DesktopBinding answer, bool shortcutsExist = true) {
        backend->binding = std::move(answer);
        backend->available = shortcutsExist;
        manager->registerAll({});
    }
    std::shared_ptr<DesktopBindingBackend> backend = std::make_shared<DesktopBindingBackend>();
    std::shared_ptr<talvero::HotkeyManager> manager = std::make_shared<talvero::HotkeyManager>(
        backend, std::make_shared<NothingHeld>(), std::make_shared<talvero::ManualTimerScheduler>());
};

}  // namespace pagestest

#pragma once
// A hot-key backend that accepts and remembers every combination, and a
// keyboard with nothing held, for a real HotkeyManager in the views' tests.

#include "talvero/HotkeyManager.h"

#include <vector>

namespace uitest {

class AcceptingHotkeyBackend final : public talvero::HotkeyBackend {
public:
    bool registerHotKey(std::uint32_t, const talvero::KeyCombo& combo) override {
        registered.push_back(combo);
        return true;
    }
    void unregisterHotKey(std::uint32_t) override {}
    void setKeyMonitoring(bool) override {}
    bool isTrusted() override { return true; }
    std::vector<talvero::KeyCombo> registered;
};

class NoKeysHeld final : public talvero::KeyboardState {
public:
    std::uint64_t modifierFlags() const override { return 0; }
    bool isKeyDown(std::uint16_t) const override { return false; }
};

}  // namespace uitest

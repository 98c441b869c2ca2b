#pragma once
// The desktop clipboard through Qt's. A snapshot keeps every MIME type the
// clipboard offers with its bytes; Qt shows one item, so a snapshot has at
// most one and writing merges the types of all items into one. On Wayland a
// write takes only while a window of this application has the focus (where
// the compositor offers data-control, WaylandSeat does it always). Main
// thread only (Qt's clipboard is).

#include "talvero/TextInsertion.h"

namespace talvero::desktop {

class QtClipboard final : public Clipboard {
public:
    std::optional<ClipboardSnapshot> snapshot() override;
    bool writeText(const std::string& text) override;
    std::optional<std::string> readText() override;
    void write(const ClipboardSnapshot& snapshot) override;
};

}  // namespace talvero::desktop

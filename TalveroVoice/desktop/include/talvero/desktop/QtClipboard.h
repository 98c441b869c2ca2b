#pragma once
// The desktop clipboard through Qt's. A snapshot keeps every MIME type the
// clipboard offers with its bytes; Qt shows one item, so a snapshot has at
// most one and writing merges the types of all items into one. Main thread
// only (Qt's clipboard is).

#include "talvero/TextInsertion.h"

namespace talvero::desktop {

class QtClipboard final : public Clipboard {
public:
    std::optional<ClipboardSnapshot> snapshot() override;
    void writeText(const std::string& text) override;
    std::optional<std::string> readText() override;
    void write(const ClipboardSnapshot& snapshot) override;
};

}  // namespace talvero::desktop

#pragma once
// Where each side keeps its pairing key between runs: one item per account
// under the service "com.talvero.voice.link". Failures show only as nothing
// or false; nothing is logged. Implementations are thread-safe.

#include "sembrel/Bytes.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace sembrel {

class LinkKeychain {
public:
    virtual ~LinkKeychain() = default;

    // The item's bytes, or nothing (missing and unreadable look the same).
    virtual std::optional<Bytes> load(const std::string& account) = 0;
    // Replaces the item (delete, then add); true when the new one was written.
    virtual bool save(const Bytes& data, const std::string& account) = 0;
    // True when an item was there and is now gone.
    virtual bool remove(const std::string& account) = 0;

    // The Secret Service (libsecret) when one answers now, else the file store
    // in `fallbackFolder`.
    static std::shared_ptr<LinkKeychain> system(const std::filesystem::path& fallbackFolder);
    // An owner-only (0600) file in `folder` (made 0700 when missing), replaced
    // atomically on every change.
    static std::shared_ptr<LinkKeychain> file(const std::filesystem::path& folder);
    // The file name the file store uses inside its folder.
    static const char* fileName();
};

}  // namespace sembrel

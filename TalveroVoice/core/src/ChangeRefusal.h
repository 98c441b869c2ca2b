#pragma once
// Why this computer refused a change to a file or folder, in the user's
// words with the way out: found from the error the change gave and the
// file's own flags (an immutable file refuses its owner too, so "make it
// writable" would not help). The system's own words go to the log only.

#include <filesystem>
#include <optional>
#include <string>

namespace talvero::detail {

struct ChangeRefusal {
    std::string cause;   // "the folder /a/b is read-only for you"
    std::string wayOut;  // "make it writable for you (chmod u+w \"/a/b\")"
};

// Changing `target` (a folder when `folder`) failed with `error` (errno):
// the cause and way out, or nothing when the error is none of those known
// (then the caller says what it can). `name` is how the cause names the
// target (empty: "the file <path>" or "the folder <path>").
std::optional<ChangeRefusal> refusalOfChange(const std::filesystem::path& target, bool folder, int error,
                                             const std::string& name = {});

// Removing `file` failed with `error`: a removal is refused by the file's
// flags or by its folder.
ChangeRefusal refusalOfRemoval(const std::filesystem::path& file, int error);

}  // namespace talvero::detail

#pragma once
// Why the transcript store cannot be written, found by trying as SQLite's
// writes would (the file, its log and shared-memory files, a file made in
// its folder, a page written there, the free space) and by the files' own
// flags and owners: each cause with its own way out, a full disk only when
// the disk is full. SQLite's words go to the log only.

#include <filesystem>
#include <string>

namespace talvero::detail {

struct StoreWriteRefusal {
    std::string cause;   // "the disk that holds it is full"
    std::string wayOut;  // "free some space on it"
    bool found = true;   // false: no cause found, only the general advice
};

// `failure` is what SQLite said (logged when no cause is found).
StoreWriteRefusal probeStoreWrite(const std::filesystem::path& store, const std::string& failure);

}  // namespace talvero::detail

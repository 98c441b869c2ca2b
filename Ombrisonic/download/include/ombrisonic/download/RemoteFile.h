#pragma once
// One file of a hub repository listing. A plain value.

#include <cstdint>
#include <optional>
#include <string>

namespace ombrisonic {

struct RemoteFile {
    struct ContentID {
        enum class Kind { lfsSHA256, gitBlobSHA1 };
        Kind kind;
        std::string digest;  // hexadecimal, as the hub gives it

        static ContentID lfsSHA256(std::string digest) { return {Kind::lfsSHA256, std::move(digest)}; }
        static ContentID gitBlobSHA1(std::string digest) { return {Kind::gitBlobSHA1, std::move(digest)}; }
        bool operator==(const ContentID&) const = default;
    };

    std::string path;  // from the repository root, "/"-separated
    int64_t size = -1;  // bytes; -1 when the listing gave no whole number
    std::optional<ContentID> contentID;

    bool operator==(const RemoteFile&) const = default;
};

}  // namespace ombrisonic

/*
 * Records file identities per revision and reads them back, so that a caller can compare them with
 * the current state of the files. identityOf takes the current stamps, write stores a map of them
 * as JSON, and read returns that map only for the same revision. Any trouble in reading yields an
 * empty map rather than an error.
 */
#include "VerifiedFiles.h"

#include "FileBytes.h"
#include "ombrisonic/download/StreamingDownload.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace ombrisonic::verified {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Folds both parts into one integer: 2 s and 5 ns become 2000000005.
std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

Stamp stampOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// The stamp is stored by position, so this order must match the indexes in stampFrom.
json toJson(const Stamp& stamp) {
    return json::array({stamp.device, stamp.inode, stamp.size, stamp.modified, stamp.changed});
}

Stamp stampFrom(const json& value) {
    return {value.at(0).get<std::uint64_t>(), value.at(1).get<std::uint64_t>(), value.at(2).get<std::int64_t>(),
            value.at(3).get<std::int64_t>(), value.at(4).get<std::int64_t>()};
}

}  // namespace

std::optional<FileIdentity> identityOf(const fs::path& file) {
    struct stat entry {};
    struct stat target {};
    // lstat describes a link itself and stat what it leads to, so a dangling link fails the second
    // call and has no identity.
    if (::lstat(file.c_str(), &entry) != 0 || ::stat(file.c_str(), &target) != 0) return std::nullopt;
    return FileIdentity{stampOf(entry), stampOf(target)};
}

Identities read(const fs::path& folder, const std::string& revision) {
    Identities identities;
    try {
        const json record = json::parse(filebytes::readAll(folder / kRecordName));
        if (record.at("revision").get<std::string>() != revision) return {};
        for (const auto& [name, identity] : record.at("files").items()) {
            identities[name] = {stampFrom(identity.at("entry")), stampFrom(identity.at("target"))};
        }
    } catch (const std::exception&) {
        // Returning a fresh map also drops entries already parsed, so one malformed entry discards
        // the whole record.
        return {};  // no record, or not one of ours: every file is hashed
    }
    return identities;
}

void write(const fs::path& folder, const std::string& revision, const Identities& identities) {
    json files = json::object();
    for (const auto& [name, identity] : identities) {
        files[name] = {{"entry", toJson(identity.entry)}, {"target", toJson(identity.target)}};
    }
    const json record = {{"revision", revision}, {"files", files}};
    DownloadUtils::writeFileAtomically(folder / kRecordName, record.dump() + "\n");
}

}  // namespace ombrisonic::verified

// Temporary folders: this user's own, on disk, one per process and locked
// while it lives, so that a later start can tell what a killed process left.
#include "ombrisonic/foundation/Folders.h"

#include "FolderVariables.h"
#include "TemporaryFolderChoice.h"

#include "ombrisonic/foundation/AppLogger.h"

#include <cstdio>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace {

// Process folders in temporaryFilesRoot() are "run-" and six random characters.
constexpr std::string_view kOwnRootPrefix = "run-";
// What earlier versions left in their fixed "ombrisonic-<uid>" folder: the
// package's converted audio and the application's pieces of long recordings.
constexpr std::string_view kLegacyAudioPrefixes[] = {"ombrisonic-streaming-", "talvero-chunk-"};

std::string uidText() { return std::to_string(::getuid()); }

// In a folder other users share, the name cannot be guessed (mkdtemp).
std::string sharedPrefix() { return "ombrisonic-" + uidText() + "-"; }

std::string errorText(int code) { return std::generic_category().message(code); }

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

using detail::ProcessFolder;
using FolderCandidate = detail::TemporaryFolderCandidate;

}  // namespace

std::vector<FolderCandidate> detail::temporaryFolderCandidates() {
    std::vector<FolderCandidate> list;
    try {
        list.push_back({temporaryFilesRoot(), std::string(kOwnRootPrefix), true});
    } catch (const std::runtime_error&) {
        // No home folder: only the shared folders are left.
    }
    std::vector<fs::path> shared;
    if (auto tmp = detail::absoluteVariable("TMPDIR")) shared.push_back(*tmp);
    shared.emplace_back("/var/tmp");
    shared.emplace_back("/tmp");
    for (auto& parent : shared) {
        parent = parent.lexically_normal();
        if (!parent.has_filename() && parent.has_parent_path() && parent != parent.root_path()) {
            parent = parent.parent_path();  // "/scratch/" is "/scratch"
        }
        bool listed = false;
        for (const auto& candidate : list) listed = listed || candidate.parent == parent;
        if (!listed) list.push_back({parent, sharedPrefix(), false});
    }
    return list;
}

std::optional<std::string> detail::memoryFileSystem(const fs::path& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) return std::nullopt;
    const auto type = static_cast<unsigned long>(info.f_type);
    if (type == static_cast<unsigned long>(TMPFS_MAGIC)) return "tmpfs";
    if (type == static_cast<unsigned long>(RAMFS_MAGIC)) return "ramfs";
    return std::nullopt;
}

namespace {

// Makes `folder` 0700 (its parents as usual) when missing and checks that it
// is this user's own; one of ours left open to others is closed to them. Why
// it cannot be used, or nothing.
std::optional<std::string> ensureOwnPrivateFolder(const fs::path& folder) {
    std::error_code parentError;
    fs::create_directories(folder.parent_path(), parentError);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        // Missing because its parent could not be made: that is the cause.
        const int cause = errno == ENOENT && parentError ? parentError.value() : errno;
        return "cannot be made (" + errorText(cause) + ")";
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return "cannot be inspected (" + errorText(errno) + ")";
    if (S_ISLNK(info.st_mode)) return std::string("is a link");
    if (!S_ISDIR(info.st_mode)) return std::string("is not a folder");
    if (info.st_uid != ::getuid()) return std::string("belongs to another user");
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::string("is open to other users");
    return std::nullopt;
}

// Someone else could rename or replace what `folder` holds: it is another
// user's (root aside), or others may write in it without the sticky bit
// (its group may when the group is this user's own).
std::optional<std::string> replaceableByOthers(const fs::path& folder, const struct stat& info) {
    if (info.st_uid != ::getuid() && info.st_uid != 0) return folder.string() + " belongs to another user";
    if ((info.st_mode & S_ISVTX) != 0) return std::nullopt;
    if ((info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != ::getgid())) {
        return folder.string() + " is open to other users";
    }
    return std::nullopt;
}

// The folders the root sits in, links resolved: none may let another user
// take it away, or what is made inside is theirs to reach.
std::optional<std::string> ancestorProblem(const fs::path& root) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(root, error);
    if (error) return "cannot be resolved (" + error.message() + ")";
    for (fs::path folder = resolved.parent_path();; folder = folder.parent_path()) {
        struct stat info {};
        if (::lstat(folder.c_str(), &info) == 0) {
            if (auto problem = replaceableByOthers(folder, info)) return "is in a folder not its own (" + *problem + ")";
        }
        if (folder == folder.parent_path()) break;
    }
    return std::nullopt;
}

// The root of this user's own: in no folder another user may change, then
// made or checked itself.
std::optional<std::string> ownRootProblem(const fs::path& root) {
    if (auto problem = ancestorProblem(root)) return problem;
    return ensureOwnPrivateFolder(root);
}

// A shared folder takes a folder of ours when it is a folder in which others
// cannot remove or replace what we make (sticky when they may write).
std::optional<std::string> sharedFolderProblem(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return "cannot be inspected (" + errorText(errno) + ")";
    if (!S_ISDIR(info.st_mode)) return std::string("is not a folder");
    if (info.st_uid != ::getuid() && info.st_uid != 0) return std::string("belongs to another user");
    if ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0) {
        return std::string("is open to other users without the sticky bit");
    }
    return std::nullopt;
}

std::optional<std::string> parentProblem(const FolderCandidate& candidate) {
    return candidate.ownRoot ? ownRootProblem(candidate.parent) : sharedFolderProblem(candidate.parent);
}

// A new 0700 folder `prefix`XXXXXX in the candidate, locked for the life of
// this process. A sweep that locked it first removes it: a new one then.
std::optional<ProcessFolder> makeLockedFolder(const FolderCandidate& candidate, std::string& why) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = (candidate.parent / (candidate.prefix + "XXXXXX")).string();
        if (::mkdtemp(name.data()) == nullptr) {
            why = errorText(errno);
            return std::nullopt;
        }
        const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 &&
            sameFile(opened, named)) {
            return ProcessFolder{name, fd, opened.st_dev, opened.st_ino};
        }
        ::close(fd);
    }
    why = "each folder made was taken away at once";
    return std::nullopt;
}

// Removes `folder` with what is in it when it is this user's and no running
// process holds its lock.
void removeIfEnded(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && opened.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(folder.c_str(), &named) == 0 && sameFile(opened, named)) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);  // links inside are removed, never followed
    }
    ::close(fd);
}

std::vector<fs::path> entriesStartingWith(const fs::path& folder, std::string_view prefix) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator entries(folder, error), end; !error && entries != end; entries.increment(error)) {
        if (entries->path().filename().string().starts_with(prefix)) found.push_back(entries->path());
    }
    return found;
}

bool isOwnFolder(const fs::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// A file written in the last minutes may be an older copy's that still runs.
void removeLegacyAudio() {
    const auto settled = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    std::vector<fs::path> parents{"/var/tmp"};
    if (auto tmp = detail::absoluteVariable("TMPDIR")) parents.insert(parents.begin(), *tmp);
    for (const auto& parent : parents) {
        const fs::path folder = parent / ("ombrisonic-" + uidText());
        if (!isOwnFolder(folder)) continue;
        for (const auto prefix : kLegacyAudioPrefixes) {
            for (const auto& file : entriesStartingWith(folder, prefix)) {
                std::error_code error;
                if (!fs::is_regular_file(fs::symlink_status(file, error))) continue;
                const auto written = fs::last_write_time(file, error);
                if (!error && written < settled) fs::remove(file, error);
            }
        }
        std::error_code ignored;
        if (fs::is_empty(folder, ignored)) fs::remove(folder, ignored);
    }
}

}  // namespace

void detail::removeEndedProcessFolders(const std::vector<FolderCandidate>& list) {
    for (const auto& candidate : list) {
        if (candidate.ownRoot && !isOwnFolder(candidate.parent)) continue;
        for (const auto& folder : entriesStartingWith(candidate.parent, candidate.prefix)) removeIfEnded(folder);
    }
}

ProcessFolder detail::chooseProcessFolder(const std::vector<FolderCandidate>& list) {
    const AppLogger logger("TemporaryFiles");
    std::vector<std::string> passedOver;
    std::vector<std::pair<const FolderCandidate*, std::string>> inMemory;
    for (const auto& candidate : list) {
        if (auto problem = parentProblem(candidate)) {
            passedOver.push_back(candidate.parent.string() + " " + *problem);
            continue;
        }
        if (auto kind = memoryFileSystem(candidate.parent)) {
            passedOver.push_back(candidate.parent.string() + " is memory (" + *kind + ")");
            inMemory.emplace_back(&candidate, *kind);
            continue;
        }
        std::string why;
        if (auto folder = makeLockedFolder(candidate, why)) {
            if (!passedOver.empty()) {
                logger.warning("Temporary files go to " + folder->path.string() + ": " + joined(passedOver));
            }
            return std::move(*folder);
        }
        passedOver.push_back(candidate.parent.string() + " takes no folder (" + why + ")");
    }
    for (const auto& [candidate, kind] : inMemory) {
        std::string why;
        if (auto folder = makeLockedFolder(*candidate, why)) {
            logger.warning("No folder on disk for temporary files (" + joined(passedOver) + "); using " +
                           folder->path.string() + ", which is memory (" + kind + ")");
            return std::move(*folder);
        }
    }
    throw fs::filesystem_error("No private temporary folder can be made: " + joined(passedOver),
                               list.empty() ? fs::path() : list.front().parent,
                               std::make_error_code(std::errc::permission_denied));
}

namespace {

// The folders made so far, by the candidates they were chosen from (tests
// change the environment between uses). Never destroyed: the locks must last
// as long as the process.
struct MadeFolders {
    std::mutex mutex;
    std::map<std::string, ProcessFolder> byCandidates;
};

MadeFolders& madeFolders() {
    static MadeFolders* const shared = new MadeFolders();
    return *shared;
}

std::string keyOf(const std::vector<FolderCandidate>& list) {
    std::string key;
    for (const auto& candidate : list) key += candidate.parent.string() + '\n';
    return key;
}

bool stillThere(const ProcessFolder& folder) {
    struct stat named {};
    return ::lstat(folder.path.c_str(), &named) == 0 && named.st_dev == folder.device && named.st_ino == folder.inode;
}

void sweep(const std::vector<FolderCandidate>& list) {
    detail::removeEndedProcessFolders(list);
    removeLegacyAudio();
}

}  // namespace

fs::path privateTemporaryDirectory() {
    if (auto runtime = detail::absoluteVariable("XDG_RUNTIME_DIR")) return *runtime;
    // Kept across starts, so that a recording a crash left is found again.
    try {
        const fs::path root = temporaryFilesRoot();
        if (!ownRootProblem(root)) return root;
    } catch (const std::runtime_error&) {
        // No home folder.
    }
    return privateDiskTemporaryDirectory();
}

fs::path privateDiskTemporaryDirectory() {
    const auto list = detail::temporaryFolderCandidates();
    const std::string key = keyOf(list);
    MadeFolders& made = madeFolders();
    std::lock_guard lock(made.mutex);
    const auto found = made.byCandidates.find(key);
    if (found == made.byCandidates.end()) {
        sweep(list);  // the first use: what ended processes left goes first
    } else if (stillThere(found->second)) {
        return found->second.path;
    } else {
        ::close(found->second.lock);
        made.byCandidates.erase(found);
    }
    ProcessFolder folder = detail::chooseProcessFolder(list);
    const fs::path path = folder.path;
    made.byCandidates.emplace(key, std::move(folder));
    return path;
}

void removeOwnTemporaryFiles() {
    MadeFolders& made = madeFolders();
    std::lock_guard lock(made.mutex);
    for (auto& [key, folder] : made.byCandidates) {
        if (stillThere(folder)) {
            // A worker the quit does not wait for may still be writing pieces
            // into it: under another name the folder takes no new file (they
            // are made where it was, never made there), so what it holds goes
            // whole. The name keeps the prefix the next start sweeps by.
            fs::path going = folder.path;
            going += "-going";
            std::error_code ignored;
            if (::rename(folder.path.c_str(), going.c_str()) != 0) going = folder.path;
            fs::remove_all(going, ignored);  // links inside are removed, never followed
        }
        ::close(folder.lock);
    }
    made.byCandidates.clear();
}

void removeTemporaryFilesOfEndedProcesses() {
    try {
        sweep(detail::temporaryFolderCandidates());
    } catch (const std::exception&) {
        // Left for the next start.
    }
}

}  // namespace ombrisonic

/*
 * Turns the errno of a failed change or removal into a cause and a way out worded for the user.
 * refusalOfChange() goes by the error code and looks at the owner or the inode flags where the
 * code alone does not tell enough. refusalOfRemoval() decides whether the file or its folder is to
 * be examined and passes the rest on. Both inspect the disk after the failure, so they describe
 * its state at that moment.
 */
#include "ChangeRefusal.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvero::detail {

namespace {

// The file's inode flags (FS_IMMUTABLE_FL, FS_APPEND_FL), 0 when unread.
long inodeFlags(const std::filesystem::path& path, bool folder) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; O_NOFOLLOW makes it fail
    // on a symbolic link instead of reading the flags of the file behind it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return 0;
    int flags = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    // A file system without inode flags refuses the ioctl; 0 then leads the caller to its general
    // wording.
    return read ? flags : 0;
}

std::string named(const std::filesystem::path& target, bool folder) {
    return (folder ? "the folder " : "the file ") + target.string();
}

std::string quoted(const std::filesystem::path& target) { return "\"" + target.string() + "\""; }

// Refused by the file's own flags: not even its owner may change it.
std::optional<ChangeRefusal> lockedByFlags(const std::filesystem::path& target, bool folder,
                                           const std::string& name) {
    const long flags = inodeFlags(target, folder);
    if (flags & FS_IMMUTABLE_FL) {
        return ChangeRefusal{name + " is locked against every change (marked immutable)",
                             "have it unlocked (sudo chattr -i " + quoted(target) + ")"};
    }
    if (flags & FS_APPEND_FL) {
        return ChangeRefusal{name + " can only be added to (marked append-only)",
                             "have it unlocked (sudo chattr -a " + quoted(target) + ")"};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ChangeRefusal> refusalOfChange(const std::filesystem::path& target, bool folder, int error,
                                             const std::string& name) {
    const std::string shown = name.empty() ? named(target, folder) : name;
    switch (error) {
        case EROFS: return ChangeRefusal{"the disk that holds it is read-only", "make that disk writable"};
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ChangeRefusal{"the disk that holds it is full", "free some space on it"};
        case EACCES: {
            // Another user's: its owner's bits are not the user's to change.
            struct stat info {};
            // lstat examines a link itself, not what it points to. If it fails, the read-only
            // answer below is given.
            if (::lstat(target.c_str(), &info) == 0 && info.st_uid != ::getuid()) {
                return ChangeRefusal{shown + " belongs to another user of this computer",
                                     "have it given back to you (sudo chown \"$USER\" " + quoted(target) + ")"};
            }
            return ChangeRefusal{shown + " is read-only for you",
                                 "make it writable for you (chmod u+w " + quoted(target) + ")"};
        }
        case EPERM:
            if (auto locked = lockedByFlags(target, folder, shown)) return locked;
            return ChangeRefusal{shown + " cannot be changed by you",
                                 "ask whoever manages this computer to let you change it"};
        default: return std::nullopt;
    }
}

ChangeRefusal refusalOfRemoval(const std::filesystem::path& file, int error) {
    // For /a/b/c.txt refused with EACCES, the folder /a/b is examined and named in the advice;
    // with EPERM it is first the file itself.
    const std::filesystem::path folder = file.parent_path();
    if (error == EPERM) {
        // The file's flags, then its folder's; a shared folder (sticky) keeps others' files.
        if (auto locked = lockedByFlags(file, false, named(file, false))) return *locked;
        if (auto locked = lockedByFlags(folder, true, named(folder, true))) return *locked;
        struct stat info {};
        // In a sticky folder only the owner of the file or of the folder, or a privileged process,
        // may delete an entry.
        if (::stat(folder.c_str(), &info) == 0 && (info.st_mode & S_ISVTX) != 0) {
            return {named(file, false) + " belongs to another user of this computer",
                    "ask them, or whoever manages this computer, to delete it"};
        }
    }
    // A name goes from its folder: the folder's write access decides.
    if (auto refused = refusalOfChange(error == EPERM ? file : folder, error != EPERM, error)) return *refused;
    // Reached for errors that refusalOfChange() does not know, such as EIO.
    return {named(file, false) + " could not be removed", "check the disk that holds it"};
}

}  // namespace talvero::detail

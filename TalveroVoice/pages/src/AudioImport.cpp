#include "talvero/pages/AudioImport.h"

#include "ombrisonic/foundation/TextFormatting.h"
#include "talvero/ShownFileName.h"
#include "talvero/WorkCancelled.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvero::pages {

namespace {

// A file descriptor closed on every way out.
class ImportFile {
public:
    explicit ImportFile(int fd) : fd_(fd) {}
    ~ImportFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ImportFile(const ImportFile&) = delete;
    ImportFile& operator=(const ImportFile&) = delete;
    int fd() const { return fd_; }
    // Closes now; false when the close reported an error (a delayed write failure).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string importQuoted(const std::filesystem::path& source) {
    const std::string name = source.filename().string();
    return "\"" + shownFileName(name.empty() ? source.string() : name) + "\"";
}

[[noreturn]] void refuseImport(const std::filesystem::path& source, const std::string& what, int error) {
    throw ImportError(importQuoted(source) + " " + what + ": " + std::strerror(error) + ".");
}

// At most this much is copied between two looks at the stop: a fraction of a second.
constexpr std::size_t kKernelCopyStep = std::size_t(64) << 20;

void stopIfAsked(const std::stop_token& stop) {
    if (stop.stop_requested()) throw WorkCancelled();
}

// Writes the whole of `source` to `target`: the kernel's copy where it can,
// plain reads and writes where it cannot (another file system, an old kernel).
void copyImportBytes(int source, int target, const std::filesystem::path& name, const std::stop_token& stop) {
    bool kernelCopy = true;
    for (;;) {
        stopIfAsked(stop);
        if (kernelCopy) {
            const ssize_t copied = ::copy_file_range(source, nullptr, target, nullptr, kKernelCopyStep, 0);
            if (copied > 0) continue;
            if (copied == 0) return;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM) {
                refuseImport(name, "could not be copied", errno);
            }
            kernelCopy = false;  // nothing was written by the failed call: go on by hand
        }
        std::vector<char> buffer(std::size_t(1) << 20);
        for (;;) {
            stopIfAsked(stop);
            const ssize_t got = ::read(source, buffer.data(), buffer.size());
            if (got == 0) return;
            if (got < 0) {
                if (errno == EINTR) continue;
                refuseImport(name, "could not be read", errno);
            }
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::write(target, buffer.data() + done, std::size_t(got - done));
                if (put < 0) {
                    if (errno == EINTR) continue;
                    refuseImport(name, "could not be copied", errno);
                }
                done += put;
            }
        }
    }
}

}  // namespace

std::string importCopyName(std::string_view prefix, std::string_view uuid, std::string_view baseName) {
    std::string head = std::string(prefix) + std::string(uuid) + "-";
    if (head.size() >= kMaxFileNameBytes) return head.substr(0, kMaxFileNameBytes);
    const std::size_t room = kMaxFileNameBytes - head.size();
    if (baseName.size() <= room) return head + std::string(baseName);
    // Keep the extension when it fits beside at least one byte of the stem.
    const std::size_t dot = baseName.rfind('.');
    std::string_view extension;
    if (dot != std::string_view::npos && dot > 0 && baseName.size() - dot < room) extension = baseName.substr(dot);
    std::size_t keep = room - extension.size();
    // Never cut inside a UTF-8 sequence: back up over continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(baseName[keep]) & 0xC0) == 0x80) --keep;
    return head + std::string(baseName.substr(0, keep)) + std::string(extension);
}

std::filesystem::path copyForTranscription(const std::filesystem::path& source, const std::filesystem::path& folder,
                                           std::string_view prefix, std::stop_token stop) {
    stopIfAsked(stop);
    // Non-blocking, so that opening a FIFO cannot hang the worker; the type is
    // checked on what was opened, not on the name.
    ImportFile input(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (input.fd() < 0) refuseImport(source, "could not be read", errno);
    struct stat info {};
    if (::fstat(input.fd(), &info) != 0) refuseImport(source, "could not be read", errno);
    if (!S_ISREG(info.st_mode)) {
        throw ImportError(importQuoted(source) + " is not a regular file and cannot be imported.");
    }
    const int flags = ::fcntl(input.fd(), F_GETFL);
    if (flags >= 0) ::fcntl(input.fd(), F_SETFL, flags & ~O_NONBLOCK);

    std::string baseName = source.filename().string();
    if (baseName.empty() || baseName == "." || baseName == "..") baseName = "audio";
    const std::filesystem::path copy = folder / importCopyName(prefix, ombrisonic::newUUIDText(), baseName);
    // O_EXCL with O_CREAT never opens an existing name, a link included.
    ImportFile output(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (output.fd() < 0) refuseImport(source, "could not be copied", errno);
    try {
        copyImportBytes(input.fd(), output.fd(), source, stop);
        if (!output.close()) refuseImport(source, "could not be copied", errno);
    } catch (...) {
        removeImportCopy(copy);
        throw;
    }
    return copy;
}

void removeImportCopy(const std::filesystem::path& copy) noexcept {
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
}

std::filesystem::path localFileOfURL(const QUrl& url) {
    if (!url.isLocalFile()) throw ImportError("Only audio files on this computer can be imported.");
    return std::filesystem::path(QFile::encodeName(url.toLocalFile()).toStdString());
}

bool isAudioFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QFile::decodeName(path.c_str()), QMimeDatabase::MatchDefault);
    if (type.name().startsWith("audio/")) return true;
    for (const QString& ancestor : type.allAncestors()) {
        if (ancestor.startsWith("audio/")) return true;
    }
    return false;
}

QString audioFileNameFilter() {
    QStringList patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
        if (!type.name().startsWith("audio/")) continue;
        for (const QString& pattern : type.globPatterns()) {
            if (!patterns.contains(pattern)) patterns.push_back(pattern);
        }
    }
    patterns.sort();
    return "Audio files (" + patterns.join(' ') + ")";
}

}  // namespace talvero::pages

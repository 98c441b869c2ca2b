#pragma once
// The private copy of an audio file the user imports or drops: the engine is
// handed the copy, never the user's own file, and the copy is deleted once
// its transcription returns.
//
// The copy is made only from a regular file (a folder, FIFO, device or socket
// is refused; the source is opened without blocking and checked after it is
// open), under the source's base name alone, created exclusively with owner
// access only (never over an existing file or through a link placed there),
// and removed again when the copy fails or is stopped, so no partial file stays. The
// source is only read. Thread-safe: the copy runs on a worker.

#include <QString>

#include <filesystem>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

class QUrl;

namespace talvero::pages {

inline constexpr std::string_view kImportCopyPrefix = "talvero-import-";
inline constexpr std::string_view kDropCopyPrefix = "talvero-drop-";
// A file name's limit on Linux file systems, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// A failed import: the message is a sentence for the user.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `prefix`, `uuid`, "-" and `baseName`, at most 255 bytes: a longer base name
// loses the end of its stem (at a character boundary), keeping its extension.
std::string importCopyName(std::string_view prefix, std::string_view uuid, std::string_view baseName);

// Copies `source` into `folder` as importCopyName(prefix, a new UUID, its base
// name) and returns the copy's path. Throws ImportError naming the file, or
// talvero::WorkCancelled once `stop` was asked (looked at every few tens of MB).
std::filesystem::path copyForTranscription(const std::filesystem::path& source, const std::filesystem::path& folder,
                                           std::string_view prefix, std::stop_token stop = {});

// Removes a copy; a failure is ignored.
void removeImportCopy(const std::filesystem::path& copy) noexcept;

// The local file a URL names; throws ImportError for any other URL.
std::filesystem::path localFileOfURL(const QUrl& url);

// An existing regular file whose type, by content and name, is audio.
bool isAudioFile(const std::filesystem::path& path);

// The open dialog's filter: "Audio files (<every audio type's patterns>)".
QString audioFileNameFilter();

}  // namespace talvero::pages

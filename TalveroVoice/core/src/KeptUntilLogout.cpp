// A recording the retry folder refused (a full disk) waits where it was
// made, in the login's temporary folder, which a logout empties: it is
// offered as any kept one, the next start moves it into the retry folder
// when it can, and the user is told it lasts only until the logout, with the
// way out.
#include "talvero/AppEnvironment.h"

#include "talvero/RecordingFiles.h"
#include "talvero/TranscriptionError.h"

#include "AppLog.h"
#include "ChangeRefusal.h"
#include "PrivateFiles.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace talvero {

namespace {

// Why the retry folder takes no recording, found by trying: a file made there and a page written.
detail::ChangeRefusal whyNotKept(const std::filesystem::path& folder) {
    int error = 0;
    if (!detail::makePrivateFolder(folder)) {
        error = errno;
    } else {
        const std::filesystem::path probe = folder / ".probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = errno;
        } else {
            const char page[4096] = {};
            if (::write(fd, page, sizeof page) != static_cast<ssize_t>(sizeof page)) error = errno ? errno : ENOSPC;
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    const std::string name = "the folder " + folder.string();
    if (error != 0) {
        if (auto why = detail::refusalOfChange(folder, true, error, name)) return *why;
    }
    return {name + " could not take it", "check the disk that holds it"};
}

}  // namespace

std::string AppEnvironment::withoutKeptInPlaceNotice(std::string notice) const {
    if (keptInPlaceNotice_.empty() || !notice.ends_with(keptInPlaceNotice_)) return notice;
    notice.resize(notice.size() - keptInPlaceNotice_.size());
    if (!notice.empty() && notice.back() == ' ') notice.pop_back();
    return notice;
}

std::string AppEnvironment::keptInPlaceText(const std::optional<std::filesystem::path>& shown) const {
    const std::string place =
        " waits only in this login's temporary folder, which is emptied when you log out: it could not be kept "
        "for later because " + keptInPlaceCause_ + ".";
    std::string text;
    bool waiting = false;
    bool waitingNotes = true;  // every recording waiting is a note's
    for (const auto& file : keptInPlace_) {
        if (file == shown) {
            // A note transcribed and shown is no recording waiting for a Retry: saving it is what keeps it.
            text = "The note shown on " + keptRecordingPage(true) + " is not saved, and its recording" + place +
                   " To keep the note, " + keptInPlaceWayOut_ + ", then press Save note.";
        } else {
            waiting = true;
            waitingNotes = waitingNotes && recordingName(file).purpose == RecordingPurpose::note;
        }
    }
    if (!waiting) return text;
    // A note let go without being stored waits for its Retry as any recording does.
    const std::string recording = std::string(waitingNotes ? "A note's recording" : "A recording") + place +
                                  " To keep it, " + keptInPlaceWayOut_ +
                                  "; Talvero Vurer keeps it when it starts next. Or press Retry on " +
                                  keptRecordingPage(waitingNotes) + " to transcribe it now.";
    return text.empty() ? recording : text + " " + recording;
}

void AppEnvironment::retellKeptInPlace() {
    if (keptInPlace_.empty() || keptInPlaceNotice_.empty()) return;
    const std::string text = keptInPlaceText(unsavedNote);
    if (text == keptInPlaceNotice_) return;
    const std::string shown = withoutKeptInPlaceNotice(storeNotice.get());
    keptInPlaceNotice_ = text;
    storeNotice.set(shown.empty() ? text : shown + " " + text);
}

void AppEnvironment::noteKeptInPlace(const std::filesystem::path& kept, bool transcribed) {
    if (kept.parent_path() == retryFolder()) {
        keptInPlace_.erase(kept);
        return;
    }
    if (!keptInPlace_.insert(kept).second) return;  // told already
    const detail::ChangeRefusal why = whyNotKept(retryFolder());
    applog::error("dictation: a recording could not be moved to the retry folder (" + why.cause +
                  "); it is kept in the temporary folder until the logout");
    keptInPlaceCause_ = why.cause;
    keptInPlaceWayOut_ = why.wayOut;
    const std::string text = keptInPlaceText(transcribed ? std::optional(kept) : unsavedNote);
    // Beside what the banner already says (a store that cannot be written
    // for the same cause): whatever the folder's cause, this is told too.
    const std::string shown = withoutKeptInPlaceNotice(storeNotice.get());
    keptInPlaceNotice_ = text;
    storeNotice.set(shown.empty() ? text : shown + " " + text);
    postUserNotification("Recording kept until you log out", text);
}

}  // namespace talvero

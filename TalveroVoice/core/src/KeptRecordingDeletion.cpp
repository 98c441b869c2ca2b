// Kept recordings the user deleted ("Delete everything", Delete, a note let
// go): the ask is noted on disk before anything is removed, a removal this
// computer refuses is never counted or logged as done, it is told with the
// way out, and the recording is not offered again: the next start tries once
// more, and a kill meanwhile forgets nothing.
#include "talvero/AppEnvironment.h"

#include "talvero/RecordingFiles.h"

#include "AppLog.h"
#include "UnsavedNoteWords.h"
#include "ChangeRefusal.h"
#include "RecordingDeletionAsk.h"

#include "ombrisonic/foundation/Folders.h"

#include <algorithm>
#include <cstring>

namespace talvero {

namespace {

detail::RecordingDeletionAsk askOf(const std::optional<std::filesystem::file_time_type>& upTo,
                                   const std::set<std::string>& names) {
    return {upTo, names};
}

}  // namespace

bool AppEnvironment::RecordingRemovals::refusedFile(const std::filesystem::path& file) const {
    return std::any_of(refused.begin(), refused.end(), [&](const auto& each) { return each.first == file; });
}

void AppEnvironment::loadRecordingDeletionAsk() {
    auto ask = detail::readRecordingDeletionAsk(retryFolder());
    ask.merge(askOf(recordingsAskedUpTo_, recordingsAskedByName_));
    recordingsAskedUpTo_ = ask.upTo;
    recordingsAskedByName_ = std::move(ask.names);
}

void AppEnvironment::askRecordingDeletion(std::optional<std::filesystem::file_time_type> upTo,
                                          std::optional<std::filesystem::path> named) {
    auto ask = askOf(recordingsAskedUpTo_, recordingsAskedByName_);
    detail::RecordingDeletionAsk more{upTo, {}};
    if (named) more.names.insert(named->filename().string());
    ask.merge(more);
    recordingsAskedUpTo_ = ask.upTo;
    recordingsAskedByName_ = ask.names;
    recordingAskNoted_ = detail::writeRecordingDeletionAsk(retryFolder(), ask);
}

bool AppEnvironment::askedToDelete(const std::filesystem::path& file) const {
    // Names are of the retry folder's files and of recordings made in the temporary folder.
    const auto folder = file.parent_path();
    if ((folder == retryFolder() || folder == recordingTemporaryFolder()) &&
        recordingsAskedByName_.count(file.filename().string()) != 0) {
        return true;
    }
    if (!recordingsAskedUpTo_) return false;
    std::error_code unread;
    const auto written = std::filesystem::last_write_time(file, unread);
    return askOf(recordingsAskedUpTo_, {}).covers(file, unread ? std::nullopt : std::optional(written));
}

std::filesystem::path AppEnvironment::recordingTemporaryFolder() const {
    if (!services_.temporaryFolder.empty()) return services_.temporaryFolder;
    try {
        return ombrisonic::privateTemporaryDirectory();
    } catch (const std::exception&) {
        return {};
    }
}

AppEnvironment::RecordingRemovals AppEnvironment::carryOutRecordingDeletion(bool atStart) {
    RecordingRemovals removals;
    const auto ask = askOf(recordingsAskedUpTo_, recordingsAskedByName_);
    if (ask.empty()) return removals;
    std::vector<std::filesystem::path> folders{retryFolder()};
    // A recording a kill left while it was made: recorded before the ask, so
    // it is asked for too. One done with whose removal was refused is named.
    const bool sweepTemporary = atStart && state.get().canStart();
    if ((sweepTemporary && ask.upTo) || !ask.names.empty()) {
        if (auto temporary = recordingTemporaryFolder(); !temporary.empty()) folders.push_back(std::move(temporary));
    }
    detail::RecordingDeletionAsk left;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const bool retry = i == 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folders[i], error)) {
            const std::filesystem::path& path = entry.path();
            if (retry ? !isKeptRecording(path) : !isRecordingInProgress(path)) continue;
            if (path == activeTranscriptionURL) continue;
            const bool named = ask.names.count(path.filename().string()) != 0;
            // While this run records, only a name says which recording is done with.
            if (!named && (!(retry || sweepTemporary) || !askedToDelete(path))) continue;
            // Asked to go: no longer the note taker's, removed or not.
            if (path == unsavedNote) unsavedNote.reset();
            detail::removeNoteWords(path);  // its words go before it
            std::error_code removal;
            if (std::filesystem::remove(path, removal)) {
                ++removals.deleted;
            } else if (removal) {
                removals.refused.emplace_back(path, removal.value());
                if (named) {
                    left.names.insert(path.filename().string());
                } else {
                    left.upTo = ask.upTo;
                }
            }
        }
        // A folder that cannot be listed keeps the whole ask for a later start.
        if (error && error != std::errc::no_such_file_or_directory) {
            removals.refused.emplace_back(folders[i] / ".", error.value());
            left.merge(ask);
        }
    }
    // Noted again when it changed, or when the last note could not be written.
    if (left.upTo != ask.upTo || left.names != ask.names || !recordingAskNoted_) {
        recordingsAskedUpTo_ = left.upTo;
        recordingsAskedByName_ = left.names;
        recordingAskNoted_ = detail::writeRecordingDeletionAsk(retryFolder(), left);
    }
    return removals;
}

std::optional<std::string> AppEnvironment::tellRecordingRemovals(const RecordingRemovals& removals,
                                                                 DeletionAnswer answer) {
    if (removals.refused.empty()) {
        recordingDeletionProblem_.clear();
        showDeletionNotice();
        return std::nullopt;
    }
    const auto& [first, error] = removals.refused.front();
    const bool folderUnread = first.filename() == ".";
    const detail::ChangeRefusal why =
        folderUnread ? detail::refusalOfChange(first.parent_path(), true, error)
                           .value_or(detail::ChangeRefusal{"the folder " + first.parent_path().string() +
                                                               " could not be read",
                                                           "check the disk that holds it"})
                     : detail::refusalOfRemoval(first, error);
    applog::error("dictation: " + std::to_string(removals.refused.size()) +
                  " kept recording(s) asked to be deleted could not be removed (" + std::strerror(error) + ": " +
                  first.string() + ")");
    const std::size_t count = removals.refused.size();
    const bool one = count == 1 && !folderUnread;
    std::string text = one ? "A recording you deleted is still on this computer: "
                           : (folderUnread ? std::string("Recordings you deleted are still on this computer: ")
                                           : std::to_string(count) + " recordings you deleted are still on this "
                                                                     "computer: ");
    text += why.cause + ". ";
    if (recordingAskNoted_) {
        text += std::string("Talvero Vurer no longer offers ") + (one ? "it" : "them") + " and deletes " +
                (one ? "it" : "them") + " when it starts next, once you " + why.wayOut + ".";
    } else {
        text += "Talvero Vurer could not note " + std::string(one ? "it" : "them") +
                " to delete at its next start either: once you " + why.wayOut + ", delete " +
                (one ? "it" : "them") + " again.";
    }
    recordingDeletionProblem_ = text;
    showDeletionNotice();
    // One answer per action: the window the user acted in shows it.
    if (answer == DeletionAnswer::notification) postUserNotification("Recordings not deleted", text);
    return text;
}

void AppEnvironment::showDeletionNotice() {
    std::string notice = storeDeletionNotice_;
    for (const std::string* part : {&recordingsGoneNotice_, &recordingDeletionProblem_}) {
        if (!part->empty()) notice += (notice.empty() ? "" : " ") + *part;
    }
    deletionNotice.set(std::move(notice));
}

std::optional<std::string> AppEnvironment::deleteKeptRecordings(std::optional<std::filesystem::file_time_type> asked,
                                                                DeletionAnswer answer) {
    askRecordingDeletion(asked ? *asked : std::filesystem::file_time_type::clock::now(), std::nullopt);
    const RecordingRemovals removals = carryOutRecordingDeletion(false);
    if (removals.deleted > 0) {
        applog::info("dictation: deleted " + std::to_string(removals.deleted) +
                     " kept recording(s) with every transcript");
    }
    if (state.get().kind == RecordingState::Kind::failed && (removals.deleted > 0 || !removals.refused.empty())) {
        state.set(RecordingState::idle());
    }
    forgetShownTranscript();
    refreshKeptRecordings();
    return tellRecordingRemovals(removals, answer);
}

void AppEnvironment::forgetShownTranscript() {
    // The last transcript was made before the ask: saved (and so deleted with
    // every transcript), or a note's whose recording just went. Nothing of it
    // stays on a page to be saved again; one under way arrives after the ask.
    if (lastRaw.get().empty() && lastCleaned.get().empty() && !lastOutput) return;
    lastRaw.set("");
    lastCleaned.set("");
    lastOutput.reset();
    lastOutputChanged.emit();
}

void AppEnvironment::deleteRetryRecording(DeletionAnswer answer) {
    if (!state.get().canStart() || !retryAudioURL.get()) return;
    const std::filesystem::path file = *retryAudioURL.get();
    askRecordingDeletion(std::nullopt, file);
    const RecordingRemovals removals = carryOutRecordingDeletion(false);
    retryAudioURL.set(std::nullopt);
    if (!removals.refusedFile(file)) applog::info("dictation: deleted a kept recording");
    if (state.get().kind == RecordingState::Kind::failed) state.set(RecordingState::idle());
    refreshKeptRecordings();
    tellRecordingRemovals(removals, answer);
}

void AppEnvironment::discardRecording(const std::filesystem::path& recording) {
    std::error_code refused;
    if (std::filesystem::remove(recording, refused) || !refused) return;  // gone, or never there
    noteRefusedDiscard(recording, refused.value());
}

void AppEnvironment::noteRefusedDiscard(const std::filesystem::path& recording, int error) {
    // Asked by name as a deleted one is, so that no start offers it back
    // (its words may be stored nowhere), and told with the way out.
    askRecordingDeletion(std::nullopt, recording);
    RecordingRemovals removals;
    removals.refused.emplace_back(recording, error);
    tellRecordingRemovals(removals);
}

void AppEnvironment::cancelRecorder() {
    if (!services_.recorder) return;
    if (auto refused = services_.recorder->cancel()) noteRefusedDiscard(refused->file, refused->error.value());
}

void AppEnvironment::discardUnsavedNote() {
    if (!unsavedNote) return;
    const std::filesystem::path note = *unsavedNote;
    askRecordingDeletion(std::nullopt, note);
    const RecordingRemovals removals = carryOutRecordingDeletion(false);
    unsavedNote.reset();
    // Its words go from Home with it.
    latestCleaned.set(lastCleaned.get());
    if (!removals.refusedFile(note)) applog::info("notes: a note not saved was discarded with its recording");
    refreshKeptRecordings();
    tellRecordingRemovals(removals);
}

void AppEnvironment::dismissDeletionNotice() {
    storeDeletionNotice_.clear();
    recordingsGoneNotice_.clear();
    recordingDeletionProblem_.clear();
    deletionNotice.set(std::string());
    if (services_.container) services_.container->markInterruptedDeletionTold();
}

}  // namespace talvero

#pragma once
// The user's upcoming calendar events, read from iCalendar (.ics) files the
// user chose. Access follows the files: none chosen is "not determined", at
// least one that reads is full access, chosen files none of which reads is
// "denied". Asking for access and opening the calendar settings both show the
// injected file chooser; the choice is kept as a setting (calendarFilesKey).
//
// Files are parsed once per change. With a background runner the parse and
// the expansion run off the main thread: loadEvents sets isLoading at once and
// the result arrives through the observed fields; without one (tests of this
// service alone) they run inside the call.
//
// Main thread only.

#include "talvero/CalendarEvent.h"
#include "talvero/Clock.h"

#include "platform/observe/Observable.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvero {

class CalendarFileCache;
class UserDefaultsReader;

class CalendarService {
public:
    // Raw values as PermissionsCenter keeps them (calendarNotDetermined...).
    enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, fullAccess = 3, writeOnly = 4 };

    // The setting: a JSON array of the chosen files' absolute paths, as text.
    static constexpr std::string_view calendarFilesKey = "calendarFiles";
    static constexpr std::string_view accessOffMessage =
        "Calendar access is off. None of the chosen calendar files can be read; choose them again.";
    static constexpr std::string_view accessNotGrantedMessage =
        "Calendar access was not granted. You can choose calendar (.ics) files at any time.";
    // Days listed from the start of today.
    static constexpr int windowDays = 14;

    // Shows a chooser for .ics files and calls `chosen` once, on the main
    // thread, with the files picked (empty when the user cancelled).
    using FileChooser = std::function<void(std::function<void(std::vector<std::filesystem::path>)> chosen)>;

    struct Services {
        std::shared_ptr<const UserDefaultsReader> defaults;  // reads calendarFilesKey
        // Stores a text setting (the calendarFilesKey value).
        std::function<void(const std::string& key, const std::string& value)> storeString;
        FileChooser chooseFiles;  // empty: nothing can be chosen
        std::shared_ptr<const Clock> clock;  // null: the system clock
        std::string timeZone;                // IANA id for floating times and days; empty: the system's
        // Told every status read (raw value), to keep PermissionsCenter's calendar in step.
        std::function<void(int)> statusChanged;
        // Runs a job on a worker thread; with postToMain, loads run there.
        std::function<void(std::function<void()>)> runInBackground;
        std::function<void(std::function<void()>)> postToMain;
    };

    explicit CalendarService(Services services);
    ~CalendarService();
    CalendarService(const CalendarService&) = delete;
    CalendarService& operator=(const CalendarService&) = delete;

    // Observed fields; each notifies only on a real change. `status` may be
    // set by the pages with a freshly read value.
    platform::Observable<AuthorizationStatus> status;
    platform::Observable<std::vector<CalendarEvent>> events;  // sorted by start, stable
    platform::Observable<std::optional<std::string>> errorMessage;
    platform::Observable<bool> isLoading{false};

    // A chosen file that did not read, and why (a clause: "it is empty").
    struct UnreadableFile {
        std::filesystem::path file;
        std::string problem;
    };
    // What the user reads about chosen files that did not read: which, why,
    // and what to do (`othersRead`: at least one other file read, so its
    // events are shown).
    static std::string unreadableFilesMessage(const std::vector<UnreadableFile>& files, bool othersRead);

    // The status the chosen files give now, without storing it.
    AuthorizationStatus readAuthorizationStatus() const;
    // Reads the status and stores it when it differs. When no chosen file
    // reads (denied), errorMessage says which and why.
    void refreshStatus();

    // Denied: the access-off message and the chooser (as openCalendarSettings).
    // Not determined: the chooser is the request; files that read load the
    // events, unreadable ones give the access-off message, a cancelled choice
    // the not-granted one (the chooser is not shown again). Otherwise loads.
    // `done` runs when this request has ended: for a not-determined status
    // once the chooser answered, else before returning. Never throws.
    void requestAccess(std::function<void()> done = {});
    // With full access: the events overlapping today's start + 14 days that
    // end after now or start today, recurrences expanded inside that window;
    // errorMessage names the chosen files that did not read, else is cleared.
    // Without full access nothing changes but the status (and its message).
    void loadEvents();
    // Shows the chooser; a choice is stored, then the status is read and the
    // events are loaded. Cancelling changes nothing.
    void openCalendarSettings();

    // The chosen files as stored (a malformed setting reads as none).
    std::vector<std::filesystem::path> calendarFiles() const;

private:
    struct FilesRead {
        AuthorizationStatus status = AuthorizationStatus::notDetermined;
        std::vector<UnreadableFile> unreadable;
    };
    struct Loaded;
    FilesRead readFiles() const;
    void storeChoice(const std::vector<std::filesystem::path>& files);
    bool loadsInBackground() const;
    void applyLoaded(Loaded loaded);

    Services services_;
    // The files as last read; a background load works on a copy and hands back its own.
    std::unique_ptr<CalendarFileCache> cache_;
    bool loading_ = false;    // a background load runs
    bool loadAgain_ = false;  // asked for while it ran
    std::shared_ptr<bool> alive_;  // chooser callbacks hold it weakly
};

}  // namespace talvero

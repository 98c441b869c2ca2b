/*
 * Turns the stored choice of calendar files into a status, a sorted list of events and a message
 * about the files that did not read. A load refreshes the status, reads the files through the
 * cache, in place or in the background, and applyLoaded() publishes what was found. A background
 * load works on a copy of the cache, which replaces cache_ when the result comes back. Callbacks
 * that may outlive the service hold a weak reference to alive_ and touch no member once it has
 * expired.
 */
#include "talvero/CalendarService.h"

#include "CalendarFileCache.h"
#include "IcsCalendarFile.h"
#include "LocalCalendar.h"
#include "talvero/ShownFileName.h"
#include "talvero/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace talvero {

namespace fs = std::filesystem;

// What a load found, made on whichever thread ran it.
struct CalendarService::Loaded {
    std::unique_ptr<CalendarFileCache> cache;
    std::vector<fs::path> files;
    std::vector<CalendarEvent> events;
    std::vector<UnreadableFile> unreadable;
};

namespace {

// The events of `files` overlapping today's start + windowDays that end after
// `now` or start today, sorted by start; the files read through `cache`.
CalendarService::AuthorizationStatus loadFrom(CalendarFileCache& cache, const std::vector<fs::path>& files,
                                              const std::string& timeZone, WallTime now,
                                              std::vector<CalendarEvent>& found,
                                              std::vector<CalendarService::UnreadableFile>& unreadable) {
    // Works on its arguments only, so it can run on another thread while the service goes on using
    // its own cache.
    const LocalCalendar local(timeZone);
    const WallTime today = local.startOfDay(now);
    const WallTime tomorrow = local.addingDays(today, 1);
    const WallTime windowEnd = local.addingDays(today, CalendarService::windowDays);
    bool any = false;
    for (const fs::path& file : files) {
        const CachedCalendarFile& reading = cache.read(file);
        if (!reading.file) {
            // It adds nothing, and the user is told which and why.
            unreadable.push_back({file, reading.problem});
            continue;
        }
        // One file that reads is enough for fullAccess; denied means that none did.
        any = true;
        auto occurrences = reading.file->occurrences(today, windowEnd, local);
        std::move(occurrences.begin(), occurrences.end(), std::back_inserter(found));
    }
    // Equal starts keep the files' order.
    std::stable_sort(found.begin(), found.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.startDate < b.startDate; });
    // Still running, or started today.
    std::erase_if(found, [&](const CalendarEvent& event) {
        // With now at 15:00, an event from 9:00 to 10:00 today stays because it started today, one
        // that began yesterday and ended at 14:00 goes, and one that began yesterday and ends at
        // 16:00 stays.
        return !(event.endDate > now || (event.startDate >= today && event.startDate < tomorrow));
    });
    cache.keepOnly(files);
    return any ? CalendarService::AuthorizationStatus::fullAccess : CalendarService::AuthorizationStatus::denied;
}

}  // namespace

CalendarService::CalendarService(Services services)
    : services_(std::move(services)), cache_(std::make_unique<CalendarFileCache>()),
      alive_(std::make_shared<bool>(true)) {
    if (!services_.clock) services_.clock = Clock::system();
    // Gives the first status without loading events. When loads do not run in the background, this
    // already parses the chosen files.
    refreshStatus();
}

CalendarService::~CalendarService() = default;

std::vector<fs::path> CalendarService::calendarFiles() const {
    if (!services_.defaults) return {};
    const auto stored = services_.defaults->stringValue(std::string(calendarFilesKey));
    if (!stored) return {};
    // The false argument makes a syntax error give a discarded value instead of an exception. That
    // value is not an array, so malformed text counts as no choice.
    const auto list = nlohmann::json::parse(*stored, nullptr, false);
    if (!list.is_array()) return {};
    std::vector<fs::path> files;
    for (const auto& entry : list) {
        if (!entry.is_string()) return {};  // all or nothing, like the other structured settings
        files.emplace_back(entry.get<std::string>());
    }
    return files;
}

CalendarService::FilesRead CalendarService::readFiles() const {
    FilesRead read;
    const auto files = calendarFiles();
    // With nothing chosen the status keeps the default of FilesRead instead of becoming denied.
    if (files.empty()) return read;
    bool any = false;
    for (const fs::path& file : files) {
        // A file read before and unchanged since answers from what was read;
        // a new or changed one is parsed here, or, when loads run in the
        // background, only checked until the next load has parsed it.
        const CachedCalendarFile* kept = cache_->fresh(file);
        std::optional<std::string> problem;
        if (kept) {
            if (!kept->file) problem = kept->problem;
        } else if (loadsInBackground()) {
            // A file that passes the precheck counts as readable for now; the status can still
            // turn to denied once the load has parsed it.
            problem = IcsCalendarFile::precheck(file);
        } else if (const CachedCalendarFile& reading = cache_->read(file); !reading.file) {
            problem = reading.problem;
        }
        if (problem) {
            read.unreadable.push_back({file, std::move(*problem)});
        } else {
            any = true;
        }
    }
    read.status = any ? AuthorizationStatus::fullAccess : AuthorizationStatus::denied;
    return read;
}

CalendarService::AuthorizationStatus CalendarService::readAuthorizationStatus() const { return readFiles().status; }

std::string CalendarService::unreadableFilesMessage(const std::vector<UnreadableFile>& files, bool othersRead) {
    if (files.empty()) return {};
    const auto name = [](const UnreadableFile& unreadable) {
        const std::string base = unreadable.file.filename().string();
        // A path without a last component, such as one ending in a slash, is shown whole.
        return "\"" + shownFileName(base.empty() ? unreadable.file.string() : base) + "\"";
    };
    std::string text;
    if (files.size() == 1) {
        text = "The calendar file " + name(files[0]) + " could not be read: " + files[0].problem + ".";
    } else {
        text = "The calendar files ";
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Three files give "a" (x), "b" (y) and "c" (z): the last name is joined by "and", the
            // ones between by a comma.
            if (i > 0) text += i + 1 == files.size() ? " and " : ", ";
            text += name(files[i]) + " (" + files[i].problem + ")";
        }
        text += " could not be read.";
    }
    const bool one = files.size() == 1;
    if (othersRead) {
        return text + (one ? " Its events are left out; the other calendars are shown. Replace it with a working .ics "
                             "file and press Refresh."
                           : " Their events are left out; the other calendars are shown. Replace them with working "
                             ".ics files and press Refresh.");
    }
    return text + (one ? " Export the calendar again as an .ics file and choose it with Open Calendar Settings."
                       : " Export the calendars again as .ics files and choose them with Open Calendar Settings.");
}

void CalendarService::refreshStatus() {
    const FilesRead read = readFiles();
    status.set(read.status);
    // Other statuses leave the message as it was; when only some files fail, applyLoaded() writes
    // it.
    if (read.status == AuthorizationStatus::denied) errorMessage.set(unreadableFilesMessage(read.unreadable, false));
    if (services_.statusChanged) services_.statusChanged(static_cast<int>(read.status));
}

void CalendarService::storeChoice(const std::vector<fs::path>& files) {
    nlohmann::json list = nlohmann::json::array();
    for (const fs::path& file : files) {
        std::error_code error;
        // Stored as an absolute path, so the choice still resolves when the program is next
        // started from another folder. If that fails, the path is kept as given.
        const fs::path absolute = fs::absolute(file, error);
        list.push_back((error ? file : absolute).string());
    }
    if (services_.storeString) services_.storeString(std::string(calendarFilesKey), list.dump());
}

bool CalendarService::loadsInBackground() const {
    // Both are needed: one takes the work away, the other brings the result back. With either
    // absent, loads run in place.
    return services_.runInBackground && services_.postToMain;
}

void CalendarService::loadEvents() {
    refreshStatus();
    if (status.get() != AuthorizationStatus::fullAccess) return;
    isLoading.set(true);
    const std::vector<fs::path> files = calendarFiles();
    const WallTime now = services_.clock->now();
    if (!loadsInBackground()) {
        // This leaves cache_ null until applyLoaded() puts it back, so nothing in between may call
        // readFiles(), which dereferences it.
        Loaded loaded{std::move(cache_), files, {}, {}};
        loadFrom(*loaded.cache, files, services_.timeZone, now, loaded.events, loaded.unreadable);
        applyLoaded(std::move(loaded));
        return;
    }
    // One load at a time: one asked for meanwhile runs when it ends, with the files chosen then.
    if (loading_) {
        loadAgain_ = true;
        return;
    }
    loading_ = true;
    // The worker gets its own map, so readFiles() can keep using cache_ meanwhile. The entries
    // share their parsed files through shared_ptr, so no calendar is duplicated.
    auto copy = std::make_shared<CalendarFileCache>(*cache_);
    const std::weak_ptr<bool> alive = alive_;
    // Everything the worker uses is captured by value; `this` is only passed on to the posted
    // callback.
    services_.runInBackground([this, alive, copy, files, now, zone = services_.timeZone,
                               post = services_.postToMain] {
        auto loaded = std::make_shared<Loaded>(Loaded{std::make_unique<CalendarFileCache>(std::move(*copy)), files,
                                                      {}, {}});
        loadFrom(*loaded->cache, files, zone, now, loaded->events, loaded->unreadable);
        post([this, alive, loaded] {
            // Comes before any member is touched: if the service is gone, the result is dropped.
            if (alive.expired()) return;
            // Cleared before the repeat below, or that loadEvents() would find a load still
            // running and only set loadAgain_ again.
            loading_ = false;
            applyLoaded(std::move(*loaded));
            // The request is reset as it is read, so several made during one load lead to a single
            // repeat.
            if (std::exchange(loadAgain_, false)) loadEvents();
        });
    });
}

void CalendarService::applyLoaded(Loaded loaded) {
    cache_ = std::move(loaded.cache);
    // The files may have been chosen anew meanwhile: the status is read again, from what was just parsed.
    refreshStatus();
    if (status.get() == AuthorizationStatus::fullAccess) {
        events.set(std::move(loaded.events));
        // An empty list clears an earlier message. Otherwise the wording for a partial failure
        // fits, since denied was ruled out above.
        errorMessage.set(loaded.unreadable.empty()
                             ? std::nullopt
                             : std::optional<std::string>(unreadableFilesMessage(loaded.unreadable, true)));
    }
    // Done whatever the status, or a load that ends in denied would leave the loading state on.
    isLoading.set(false);
}

void CalendarService::openCalendarSettings() {
    if (!services_.chooseFiles) return;
    const std::weak_ptr<bool> alive = alive_;
    services_.chooseFiles([this, alive](std::vector<fs::path> files) {
        // An empty list, as from a cancelled chooser, leaves the stored choice alone.
        if (alive.expired() || files.empty()) return;
        storeChoice(files);
        loadEvents();
    });
}

void CalendarService::requestAccess(std::function<void()> done) {
    // Holds `done` by reference, so it must not be called once `done` has been moved into the
    // chooser's callback below; that branch returns directly and the callback calls `done` itself.
    const auto finish = [&done] {
        if (done) done();
    };
    refreshStatus();
    switch (status.get()) {
    case AuthorizationStatus::restricted:
    case AuthorizationStatus::denied:
        // The status read has named the files and why; the chooser lets the user pick others.
        if (!errorMessage.get()) errorMessage.set(std::string(accessOffMessage));
        openCalendarSettings();
        // Here `done` does not wait for the user's pick, unlike in the notDetermined case.
        return finish();
    case AuthorizationStatus::notDetermined: {
        // The chooser is the request; it is not shown a second time when
        // the user cancels it.
        if (!services_.chooseFiles) {
            errorMessage.set(std::string(accessNotGrantedMessage));
            return finish();
        }
        const std::weak_ptr<bool> alive = alive_;
        services_.chooseFiles([this, alive, done = std::move(done)](std::vector<fs::path> files) {
            if (!alive.expired()) {
                if (!files.empty()) storeChoice(files);
                refreshStatus();
                if (status.get() == AuthorizationStatus::fullAccess) {
                    loadEvents();
                } else if (status.get() == AuthorizationStatus::denied) {
                    // refreshStatus has named the files and why.
                } else {
                    errorMessage.set(std::string(accessNotGrantedMessage));
                }
            }
            // Outside the alive check, so the caller hears back even when the user cancelled or
            // the service is gone.
            if (done) done();
        });
        return;
    }
    case AuthorizationStatus::fullAccess:
    case AuthorizationStatus::writeOnly:
        loadEvents();
        return finish();
    }
    finish();
}

}  // namespace talvero

#include "talvero/CalendarService.h"

#include "IcsCalendarFile.h"
#include "LocalCalendar.h"
#include "talvero/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace talvero {

namespace fs = std::filesystem;

CalendarService::CalendarService(Services services)
    : services_(std::move(services)), alive_(std::make_shared<bool>(true)) {
    if (!services_.clock) services_.clock = Clock::system();
    refreshStatus();
}

CalendarService::~CalendarService() = default;

std::vector<fs::path> CalendarService::calendarFiles() const {
    if (!services_.defaults) return {};
    const auto stored = services_.defaults->stringValue(std::string(calendarFilesKey));
    if (!stored) return {};
    const auto list = nlohmann::json::parse(*stored, nullptr, false);
    if (!list.is_array()) return {};
    std::vector<fs::path> files;
    for (const auto& entry : list) {
        if (!entry.is_string()) return {};  // all or nothing, like the other structured settings
        files.emplace_back(entry.get<std::string>());
    }
    return files;
}

CalendarService::AuthorizationStatus CalendarService::readAuthorizationStatus() const {
    const auto files = calendarFiles();
    if (files.empty()) return AuthorizationStatus::notDetermined;
    for (const fs::path& file : files) {
        if (IcsCalendarFile::open(file)) return AuthorizationStatus::fullAccess;
    }
    return AuthorizationStatus::denied;
}

void CalendarService::refreshStatus() {
    const AuthorizationStatus read = readAuthorizationStatus();
    status.set(read);
    if (services_.statusChanged) services_.statusChanged(static_cast<int>(read));
}

void CalendarService::storeChoice(const std::vector<fs::path>& files) {
    nlohmann::json list = nlohmann::json::array();
    for (const fs::path& file : files) {
        std::error_code error;
        const fs::path absolute = fs::absolute(file, error);
        list.push_back((error ? file : absolute).string());
    }
    if (services_.storeString) services_.storeString(std::string(calendarFilesKey), list.dump());
}

void CalendarService::loadEvents() {
    refreshStatus();
    if (status.get() != AuthorizationStatus::fullAccess) return;
    isLoading.set(true);

    const LocalCalendar local(services_.timeZone);
    const WallTime now = services_.clock->now();
    const WallTime today = local.startOfDay(now);
    const WallTime tomorrow = local.addingDays(today, 1);
    const WallTime windowEnd = local.addingDays(today, windowDays);

    std::vector<CalendarEvent> found;
    for (const fs::path& file : calendarFiles()) {
        const auto calendar = IcsCalendarFile::open(file);
        if (!calendar) continue;  // a file that stopped reading adds nothing
        auto occurrences = calendar->occurrences(today, windowEnd, local);
        std::move(occurrences.begin(), occurrences.end(), std::back_inserter(found));
    }
    // Equal starts keep the files' order.
    std::stable_sort(found.begin(), found.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.startDate < b.startDate; });
    // Still running, or started today.
    std::erase_if(found, [&](const CalendarEvent& event) {
        return !(event.endDate > now || (event.startDate >= today && event.startDate < tomorrow));
    });

    events.set(std::move(found));
    errorMessage.set(std::nullopt);
    isLoading.set(false);
}

void CalendarService::openCalendarSettings() {
    if (!services_.chooseFiles) return;
    const std::weak_ptr<bool> alive = alive_;
    services_.chooseFiles([this, alive](std::vector<fs::path> files) {
        if (alive.expired() || files.empty()) return;
        storeChoice(files);
        loadEvents();
    });
}

void CalendarService::requestAccess(std::function<void()> done) {
    const auto finish = [&done] {
        if (done) done();
    };
    refreshStatus();
    switch (status.get()) {
    case AuthorizationStatus::restricted:
    case AuthorizationStatus::denied:
        errorMessage.set(std::string(accessOffMessage));
        openCalendarSettings();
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
                    errorMessage.set(std::string(accessOffMessage));
                } else {
                    errorMessage.set(std::string(accessNotGrantedMessage));
                }
            }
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

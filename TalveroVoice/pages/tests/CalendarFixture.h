#pragma once
// The real calendar service over .ics files written into a scratch folder:
// its settings in memory, a scripted file chooser, a manual clock at 31 March
// 2026, 10:00 in Berlin (tvtest::berlinTime(3, 10)) and floating times read
// in Berlin. For the calendar page's model and view tests.

#include "talvero/CalendarService.h"
#include "talvero/UserDefaults.h"
#include "talvero/pages/DateEnvironment.h"

#include "TestSupport.h"
#include "TranscriptFixtures.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QMetaObject>

#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <vector>

namespace calendartest {

// One VEVENT with floating times ("20260331T140000").
struct IcsEvent {
    std::string uid, start, end;
    std::optional<std::string> summary;
};

inline const char* const kWorkCalendar = "X-WR-CALNAME:Work\nX-APPLE-CALENDAR-COLOR:#1E90FFFF\n";

class CalendarWorld {
public:
    CalendarWorld() { calendar = makeService(false); }
    ~CalendarWorld() {
        for (auto& worker : workers) worker.join();
    }

    // Loads run on threads of their own (joined at the end), their results
    // posted to the Qt event loop, as the application runs them; the threads
    // that ran them are kept in `loadThreads`, in order.
    void loadInBackground() { calendar = makeService(true); }

    std::shared_ptr<talvero::CalendarService> makeService(bool background) {
        talvero::CalendarService::Services services;
        services.defaults = defaults;
        services.storeString = [this](const std::string& key, const std::string& value) { defaults->set(key, value); };
        services.chooseFiles = [this](std::function<void(std::vector<std::filesystem::path>)> chosen) {
            ++chooserShown;
            chosen(choice);
        };
        services.clock = clock;
        services.timeZone = "Europe/Berlin";
        if (background) {
            services.runInBackground = [this](std::function<void()> job) {
                workers.emplace_back([this, job = std::move(job)] {
                    {
                        const std::lock_guard lock(loadThreadsMutex);
                        loadThreads.push_back(std::this_thread::get_id());
                    }
                    job();
                });
            };
            services.postToMain = [](std::function<void()> work) {
                QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
            };
        }
        return std::make_shared<talvero::CalendarService>(std::move(services));
    }

    static talvero::pages::DateEnvironment dates(std::string locale = "en_US") {
        return {std::move(locale), "Europe/Berlin", [] { return tvtest::berlinTime(3, 10); }};
    }

    // Writes (or rewrites) `name` in the scratch folder.
    std::filesystem::path writeCalendar(const std::string& name, const std::vector<IcsEvent>& events,
                                        const std::string& header = kWorkCalendar) {
        const std::filesystem::path file = scratch.path() / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//TalveroVoice tests//EN\n" << header;
        for (const IcsEvent& e : events) {
            out << "BEGIN:VEVENT\nUID:" << e.uid << "\nDTSTAMP:20260301T000000Z\nDTSTART:" << e.start
                << "\nDTEND:" << e.end << "\n";
            if (e.summary) out << "SUMMARY:" << *e.summary << "\n";
            out << "END:VEVENT\n";
        }
        out << "END:VCALENDAR\n";
        return file;
    }

    // Stores the choice as if made in the chooser earlier.
    void choose(const std::vector<std::filesystem::path>& files) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& file : files) list.push_back(file.string());
        defaults->set(std::string(talvero::CalendarService::calendarFilesKey), list.dump());
    }

    tvtest::ScratchDir scratch;
    std::shared_ptr<talvero::MemoryUserDefaults> defaults = std::make_shared<talvero::MemoryUserDefaults>();
    std::shared_ptr<talvero::ManualClock> clock = std::make_shared<talvero::ManualClock>(tvtest::berlinTime(3, 10));
    std::vector<std::filesystem::path> choice;  // what the chooser answers
    int chooserShown = 0;
    std::shared_ptr<talvero::CalendarService> calendar;
    std::mutex loadThreadsMutex;
    std::vector<std::thread::id> loadThreads;
    std::vector<std::thread> workers;
};

}  // namespace calendartest

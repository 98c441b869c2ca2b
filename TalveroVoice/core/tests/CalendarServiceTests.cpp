#include "talvero/CalendarService.h"

#include "talvero/PermissionsCenter.h"
#include "talvero/UserDefaults.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace calendar_service_tests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using talvero::CalendarEvent;
using talvero::CalendarService;
using Status = talvero::CalendarService::AuthorizationStatus;

// Times are UTC in 2026, whatever zone the service under test uses: at(3, 10, 15h) is 10 March
// 2026, 15:00 UTC. Without a time of day it is midnight UTC, which is a day's start only for a
// service in UTC.
talvero::WallTime at(int month, int day, std::chrono::minutes timeOfDay = 0min) {
    return talvero::WallTime(std::chrono::sys_days{std::chrono::year{2026} / month / day} + timeOfDay);
}

fs::path calendarFixture(const std::string& name) { return tvtest::fixturePath("calendar/" + name); }

// Gives the exact text the service is expected to store: a compact JSON array of path strings, in
// the order given. Tests compare it character for character with the setting, so a change of
// spacing or order here would fail them.
std::string listOf(const std::vector<fs::path>& files) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& file : files) list.push_back(file.string());
    return list.dump();
}

// Holds everything the service reaches through its callbacks, and builds the service on demand so
// that a test can prepare the setting, the clock and the choice first.
class CalendarServiceTest : public ::testing::Test {
protected:
    // Builds the service on the first call and returns the same one afterwards. The zone counts
    // only on that first call: service("Europe/Berlin") after a plain service() would still give
    // the UTC one. Resetting service_ makes the next call build afresh.
    CalendarService& service(std::string zone = "UTC") {
        if (!service_) {
            CalendarService::Services services;
            services.defaults = defaults;
            services.storeString = [this](const std::string& key, const std::string& value) {
                defaults->set(key, value);
            };
            // Answers at once, inside the call, so whatever follows a choice has already happened
            // when requestAccess returns and no event loop is pumped. An empty choice stands for a
            // cancelled chooser.
            services.chooseFiles = [this](std::function<void(std::vector<fs::path>)> chosen) {
                ++chooserShown;
                chosen(choice);
            };
            services.clock = clock;
            services.timeZone = std::move(zone);
            // The status crosses to the PermissionsCenter as its plain integer, which is why tests
            // cast Status before comparing the two.
            services.statusChanged = [this](int raw) { permissions.setCalendar(raw); };
            service_ = std::make_unique<CalendarService>(std::move(services));
        }
        return *service_;
    }

    // Writes the setting directly, without the chooser, so chooserShown stays as it was. An
    // existing service sees the new list only when it is next told to refresh or load.
    void choose(const std::vector<fs::path>& files) {
        defaults->set(std::string(CalendarService::calendarFilesKey), listOf(files));
    }

    // Reads the events already loaded and starts no load itself. An event without a title shows as
    // "(none)", so it still takes its place in an order check.
    std::vector<std::string> titles() {
        std::vector<std::string> list;
        for (const CalendarEvent& event : service().events.get()) list.push_back(event.title.value_or("(none)"));
        return list;
    }

    std::shared_ptr<talvero::MemoryUserDefaults> defaults = std::make_shared<talvero::MemoryUserDefaults>();
    // Mid-afternoon on purpose of the checks: an event from the morning of 10 March is over at
    // 15:00 but still belongs to today.
    std::shared_ptr<talvero::ManualClock> clock = std::make_shared<talvero::ManualClock>(at(3, 10, 15h));
    talvero::PermissionsCenter permissions{{}};
    std::vector<fs::path> choice;
    int chooserShown = 0;
    tvtest::ScratchDir scratch;
    // Declared last so that it is destroyed first: its callbacks capture the fixture and use the
    // defaults, the choice and the permissions above.
    std::unique_ptr<CalendarService> service_;
};

TEST_F(CalendarServiceTest, AccessFollowsTheChosenFiles) {
    struct Row {
        std::optional<std::string> setting;
        Status expected;
    };
    // Text that is not a list of strings counts as no choice at all, hence notDetermined. A valid
    // list is denied when none of its files can be read, and one readable file is enough for full
    // access, even after a missing one.
    const std::vector<Row> table{
        {std::nullopt, Status::notDetermined},
        {"[]", Status::notDetermined},
        {"{not json", Status::notDetermined},
        {R"(["a.ics", 3])", Status::notDetermined},  // all or nothing
        {listOf({calendarFixture("missing.ics")}), Status::denied},
        {listOf({calendarFixture("not-a-calendar.ics"), calendarFixture("missing.ics")}), Status::denied},
        {listOf({calendarFixture("missing.ics"), calendarFixture("window.ics")}), Status::fullAccess},
    };
    for (const auto& row : table) {
        if (row.setting) {
            defaults->set(std::string(CalendarService::calendarFilesKey), *row.setting);
        } else {
            defaults->remove(std::string(CalendarService::calendarFilesKey));
        }
        // One service serves all rows, so each row also proves that the setting is read again and
        // no status lingers from the row before.
        service().refreshStatus();
        EXPECT_EQ(service().status.get(), row.expected) << row.setting.value_or("(unset)");
        EXPECT_EQ(permissions.calendar.get(), static_cast<int>(row.expected));
    }
}

TEST_F(CalendarServiceTest, WindowRunsFromTodaysStartForFourteenDays) {
    // With the clock at 10 March 15:00 UTC the window runs from 10 March 00:00 up to, but not
    // including, 24 March 00:00. The list is ordered by start, so Offsite, begun on 9 March and
    // still running, comes first.
    choose({calendarFixture("window.ics")});
    service().loadEvents();
    // Started today and over, still running, 13 days on, equal starts in file
    // order; not yesterday's, not at or after the window's end.
    const std::vector<std::string> expected{"Offsite", "Standup",  "Holiday",         "Beta",
                                            "Alpha",   "(none)",   "Thirteen days on"};
    EXPECT_EQ(titles(), expected);

    const auto& events = service().events.get();
    EXPECT_EQ(events[0].startDate, at(3, 9, 12h));
    EXPECT_EQ(events[0].endDate, at(3, 11, 12h));
    // An all-day event ends at the midnight after its last day: the holiday on 11 March runs from
    // 11 March 00:00 to 12 March 00:00.
    EXPECT_EQ(events[2].startDate, at(3, 11));
    EXPECT_EQ(events[2].endDate, at(3, 12));
    EXPECT_TRUE(events[2].isAllDay);
    EXPECT_EQ(events[5].startDate, at(3, 13, 14h));
    EXPECT_EQ(events[5].endDate, at(3, 13, 14h + 45min));
    EXPECT_EQ(events[1].identifier, "standup");
    EXPECT_EQ(events[1].calendarTitle, "Work");
    EXPECT_EQ(events[1].calendarColor, "#1e90ff");
    EXPECT_FALSE(service().isLoading.get());
    EXPECT_EQ(service().errorMessage.get(), std::nullopt);
}

TEST_F(CalendarServiceTest, TheNextDayEndedEventsFromEarlierDaysAreGone) {
    choose({calendarFixture("window.ics")});
    // Offsite ended at 12:00 on 11 March, an hour before this new time, and began on an earlier
    // day, so nothing keeps it. The window now reaches 25 March 00:00.
    clock->set(at(3, 11, 13h));  // the next day: Standup was yesterday, Offsite has ended
    service().loadEvents();
    // The window moved on a day with it.
    const std::vector<std::string> expected{"Holiday", "Beta", "Alpha", "(none)", "Thirteen days on",
                                            "At the window's end"};
    EXPECT_EQ(titles(), expected);
}

TEST_F(CalendarServiceTest, FloatingTimesAndDaysAreLocal) {
    choose({calendarFixture("window.ics")});
    // This has to be the test's first use of service(), or the zone would be ignored. Berlin is
    // one hour ahead of UTC on these dates, so local midnight on 11 March is 10 March 23:00 UTC.
    service("Europe/Berlin").loadEvents();
    const auto& events = service().events.get();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1].title, "Standup");
    EXPECT_EQ(events[1].startDate, at(3, 10, 7h));  // 08:00 in Berlin
    EXPECT_EQ(events[2].startDate, at(3, 10, 23h));  // the holiday starts at Berlin's midnight
}

TEST_F(CalendarServiceTest, RecurrencesAreExpandedInsideTheWindowOnly) {
    choose({calendarFixture("recurrence.ics")});
    service().loadEvents();
    const auto& events = service().events.get();
    std::map<std::string, std::vector<talvero::WallTime>> starts;
    // Groups the instances by title, keeping the order of the list. Each event in this fixture
    // needs a title, since the optional is dereferenced; a title that yields no instance later
    // compares as an empty list.
    for (const CalendarEvent& event : events) starts[*event.title].push_back(event.startDate);

    // Weekly since 2025, one week excluded: only the Monday left in the window.
    EXPECT_EQ(starts["Weekly planning"], std::vector<talvero::WallTime>{at(3, 23, 9h)});
    // A daily series with its middle instance moved.
    EXPECT_EQ(starts["Reading"], (std::vector<talvero::WallTime>{at(3, 10, 8h), at(3, 12, 8h)}));
    EXPECT_EQ(starts["Reading, moved"], std::vector<talvero::WallTime>{at(3, 11, 10h)});
    // Every day since 2020 without an end: today's (over, but today) to the 23rd.
    ASSERT_EQ(starts["Every morning"].size(), 14u);
    EXPECT_EQ(starts["Every morning"].front(), at(3, 10, 7h));
    EXPECT_EQ(starts["Every morning"].back(), at(3, 23, 7h));
    // Extra dates, the one after the window left out.
    EXPECT_EQ(starts["Choir"], (std::vector<talvero::WallTime>{at(3, 14, 18h), at(3, 20, 18h)}));
    // The groups above add up to the whole list, 1 + 2 + 1 + 14 + 2 = 20, so no excluded, replaced
    // or out-of-window instance slipped in under another title.
    EXPECT_EQ(events.size(), 20u);

    EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                               [](const auto& a, const auto& b) { return a.startDate < b.startDate; }));
    const auto weekly = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.title == "Weekly planning"; });
    // Instances of a series share one UID, so the identifier adds the instance's start in UTC to
    // tell them apart.
    EXPECT_EQ(weekly->identifier, "weekly@20260323T090000Z");
    EXPECT_EQ(weekly->endDate - weekly->startDate, 30min);
    EXPECT_EQ(weekly->calendarTitle, "recurrence");
}

TEST_F(CalendarServiceTest, UnchangedEventsNotifyOnce) {
    choose({calendarFixture("window.ics")});
    int notified = 0;
    // Observing does not deliver the current value: otherwise the count would be 2 and the loading
    // list would begin with an extra false.
    const auto subscription = service().events.observe([&](const auto&) { ++notified; });
    std::vector<bool> loading;
    const auto loadingWatch = service().isLoading.observe([&](bool value) { loading.push_back(value); });
    service().loadEvents();
    service().loadEvents();
    // The first load takes the list from empty to filled and notifies; the second finds equal
    // events and stays silent. The loading flag still goes up and down for each load.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(loading, (std::vector<bool>{true, false, true, false}));
}

TEST_F(CalendarServiceTest, NothingLoadsWithoutAccess) {
    // Loading never opens the chooser by itself; only an explicit request may do that.
    service().loadEvents();
    EXPECT_TRUE(service().events.get().empty());
    EXPECT_EQ(service().status.get(), Status::notDetermined);
    EXPECT_EQ(chooserShown, 0);
}

TEST_F(CalendarServiceTest, RequestingAccessChoosesFilesAndLoads) {
    choice = {calendarFixture("window.ics")};
    bool done = false;
    // With nothing chosen yet, one call goes through the whole path: the chooser, the stored
    // setting, the new status, the load and then the callback.
    service().requestAccess([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(service().status.get(), Status::fullAccess);
    EXPECT_EQ(permissions.calendar.get(), talvero::PermissionsCenter::calendarFullAccess);
    EXPECT_EQ(service().events.get().size(), 7u);
    EXPECT_EQ(defaults->stringValue(std::string(CalendarService::calendarFilesKey)), listOf(choice));
    EXPECT_EQ(service().errorMessage.get(), std::nullopt);

    // With access, asking again just loads.
    service().requestAccess();
    EXPECT_EQ(chooserShown, 1);
}

TEST_F(CalendarServiceTest, ACancelledChoiceIsNotGrantedAndNotAskedTwice) {
    service().requestAccess();
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(service().errorMessage.get(), std::string(CalendarService::accessNotGrantedMessage));
    EXPECT_EQ(service().status.get(), Status::notDetermined);
    // Cancelling leaves the key unset rather than storing an empty list.
    EXPECT_FALSE(defaults->stringValue(std::string(CalendarService::calendarFilesKey)));
}

TEST_F(CalendarServiceTest, UnreadableFilesAreDeniedUntilAReadableOneIsChosen) {
    choose({calendarFixture("not-a-calendar.ics")});
    service().requestAccess();  // the user cancels the chooser
    EXPECT_EQ(service().status.get(), Status::denied);
    // A cancelled chooser keeps the earlier choice, so the message explains what is wrong with
    // that file instead of saying that access was not granted.
    EXPECT_EQ(service().errorMessage.get(),
              std::string("The calendar file \"not-a-calendar.ics\" could not be read: it holds no calendar data (an "
                          ".ics file begins with BEGIN:VCALENDAR). Export the calendar again as an .ics file and choose "
                          "it with Open Calendar Settings."));
    EXPECT_EQ(chooserShown, 1);

    choice = {calendarFixture("recurrence.ics")};
    service().requestAccess();
    EXPECT_EQ(service().status.get(), Status::fullAccess);
    EXPECT_EQ(service().errorMessage.get(), std::nullopt);  // cleared by the load
    // A new choice replaces the old list. Only the 20 events of recurrence.ics are there.
    EXPECT_EQ(service().events.get().size(), 20u);
}

TEST_F(CalendarServiceTest, ABrokenFileSaysWhichAndWhyWhenChosenOrRefreshed) {
    const fs::path folder = scratch.path();
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // path is returned. Binary mode keeps the line endings exactly as written.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    };
    const fs::path directory = folder / "Calendars.ics";
    fs::create_directories(directory);
    const std::string nothing = "Export the calendar again as an .ics file and choose it with Open Calendar Settings.";
    const struct {
        const char* what;
        fs::path file;
        std::string message;
    } rows[] = {
        {"empty", write("work.ics", ""), "The calendar file \"work.ics\" could not be read: it is empty. " + nothing},
        {"only blanks", write("home.ics", "\n \r\n\t"),
         "The calendar file \"home.ics\" could not be read: it is empty. " + nothing},
        {"a note saved as .ics", write("team.ics", "Standup at ten, retro on Friday.\n"),
         "The calendar file \"team.ics\" could not be read: it holds no calendar data (an .ics file begins with "
         "BEGIN:VCALENDAR). " + nothing},
        {"a web page saved as .ics", write("holidays.ics", "<!DOCTYPE html><html><body>Sign in</body></html>"),
         "The calendar file \"holidays.ics\" could not be read: it holds no calendar data (an .ics file begins with "
         "BEGIN:VCALENDAR). " + nothing},
        {"gone", folder / "moved.ics", "The calendar file \"moved.ics\" could not be read: it is not there any more. " +
                                          nothing},
        {"a folder", directory, "The calendar file \"Calendars.ics\" could not be read: it is not a file. " + nothing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Chosen in the chooser: the page has a reason, and the choice is kept.
        service_.reset();
        // A new store gives the row an unset setting, without the path the previous row left. The
        // service was dropped first because it holds on to the store it was built with.
        defaults = std::make_shared<talvero::MemoryUserDefaults>();
        choice = {row.file};
        service().requestAccess();
        EXPECT_EQ(service().status.get(), Status::denied);
        EXPECT_EQ(service().errorMessage.get(), row.message);
        EXPECT_EQ(service().calendarFiles(), std::vector<fs::path>{row.file});

        // Connected and readable, then broken: Refresh says so.
        service_.reset();
        choose({calendarFixture("window.ics")});
        const fs::path connected = folder / "connected.ics";
        // copy_file throws when its target exists, so the path is cleared first; remove_all also
        // handles a folder left there.
        fs::remove_all(connected);
        fs::copy_file(calendarFixture("window.ics"), connected);
        choose({connected});
        service().loadEvents();
        ASSERT_EQ(service().status.get(), Status::fullAccess);
        ASSERT_EQ(service().errorMessage.get(), std::nullopt);
        fs::remove_all(connected);
        // The std::string makes this a comparison of text, not of pointers. The "gone" row copies
        // nothing, so the file stays missing, and the recursive option lets the folder row put a
        // directory in the file's place.
        if (row.what != std::string("gone")) fs::copy(row.file, connected, fs::copy_options::recursive);
        service().loadEvents();  // "Refresh"
        EXPECT_EQ(service().status.get(), Status::denied);
        ASSERT_TRUE(service().errorMessage.get());
        // A search for the prefix limited to position 0 means "begins with". Only the opening is
        // checked, as the reason differs from row to row.
        EXPECT_EQ(service().errorMessage.get()->rfind("The calendar file \"connected.ics\" could not be read: ", 0), 0u)
            << *service().errorMessage.get();
        EXPECT_EQ(service().calendarFiles(), std::vector<fs::path>{connected});
        fs::remove_all(connected);
    }
}

TEST_F(CalendarServiceTest, ABrokenFileBesideAGoodOneLeavesItsEventsOutAndSaysSo) {
    std::ofstream(scratch.path() / "broken.ics") << "BEGIN:NOTHING\n";
    // One readable file out of three keeps full access. The message then lists the two others in
    // the order chosen, each with its own reason.
    choose({calendarFixture("window.ics"), scratch.path() / "broken.ics", scratch.path() / "gone.ics"});
    service().loadEvents();
    EXPECT_EQ(service().status.get(), Status::fullAccess);
    EXPECT_FALSE(service().events.get().empty());
    EXPECT_EQ(service().errorMessage.get(),
              std::string("The calendar files \"broken.ics\" (it holds no calendar data (an .ics file begins with "
                          "BEGIN:VCALENDAR)) and \"gone.ics\" (it is not there any more) could not be read. Their "
                          "events are left out; the other calendars are shown. Replace them with working .ics files "
                          "and press Refresh."));
    // Mended: the next Refresh clears the message.
    fs::copy_file(calendarFixture("window.ics"), scratch.path() / "gone.ics");
    // Unlike gone.ics, broken.ics already exists, so the copy must be told to overwrite it.
    fs::copy_file(calendarFixture("window.ics"), scratch.path() / "broken.ics", fs::copy_options::overwrite_existing);
    service().loadEvents();
    EXPECT_EQ(service().errorMessage.get(), std::nullopt);
}

TEST_F(CalendarServiceTest, OpeningSettingsWithoutAChoiceChangesNothing) {
    choose({calendarFixture("window.ics")});
    service().loadEvents();
    const auto before = service().events.get();
    service().openCalendarSettings();  // cancelled
    EXPECT_EQ(chooserShown, 1);
    // Equal events and an unchanged setting show that a cancelled chooser neither empties the list
    // nor overwrites the stored files.
    EXPECT_EQ(service().events.get(), before);
    EXPECT_EQ(defaults->stringValue(std::string(CalendarService::calendarFilesKey)),
              listOf({calendarFixture("window.ics")}));
}

}  // namespace calendar_service_tests

/*
 * Checks the calendar page on two levels: the functions for texts and day groups on values made in
 * place, and CalendarModel over a real CalendarService that reads .ics files. The model tests
 * inherit CalendarWorld: they write files, set the stored choice or the chooser's answer, call the
 * model as the page would and read back status, content and events. The service is made without a
 * background runner, and results are read right after each call. Its clock stands at 31 March
 * 2026, 10:00 in Berlin.
 */
#include "talvero/pages/CalendarModel.h"

#include "CalendarFixture.h"

#include <gtest/gtest.h>

namespace calendar_model_tests {

namespace fs = std::filesystem;
namespace pages = talvero::pages;
using talvero::CalendarEvent;
using talvero::CalendarService;
using Status = CalendarService::AuthorizationStatus;
using Content = pages::CalendarModel::Content;
using tvtest::berlinTime;

// Whole minutes are counted downwards, so 59.99 gives "59m" and 89.9 gives "1h 29m", but never
// less than "1m", even for an end before the start. Zero minutes are left out after hours, and
// hours do not turn into days: 1501 minutes are 25 hours and 1 minute.
TEST(CalendarTexts, DurationTable) {
    const auto start = berlinTime(3, 9);
    const struct {
        double minutes;
        const char* expected;
    } cases[] = {{0, "1m"},      {-30, "1m"},  {0.5, "1m"},   {1, "1m"},      {45, "45m"},    {59, "59m"},
                 {59.99, "59m"}, {60, "1h"},   {61, "1h 1m"}, {89.9, "1h 29m"}, {90, "1h 30m"}, {120, "2h"},
                 {1440, "24h"},  {1501, "25h 1m"}};
    for (const auto& c : cases) {
        // The minutes are fractional, and a floating-point duration does not convert to the
        // clock's own by itself, so the cast is needed.
        const auto end = start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                     std::chrono::duration<double>(c.minutes * 60));
        EXPECT_EQ(pages::eventDurationText(start, end), c.expected) << c.minutes;
    }
}

// Only full access offers to load events. Denied and restricted both lead to the settings, and
// write-only access is treated like no decision yet, since both ask for access.
TEST(CalendarTexts, StatusButtonPerStatus) {
    using A = pages::CalendarAction;
    const struct {
        Status status;
        pages::CalendarStatusButton expected;
    } cases[] = {
        {Status::fullAccess, {"Calendar connected", "checkmark", true, A::loadEvents}},
        {Status::denied, {"Open Calendar Settings", "gearshape", false, A::openSettings}},
        {Status::restricted, {"Open Calendar Settings", "gearshape", false, A::openSettings}},
        {Status::notDetermined, {"Connect Calendar", "calendar.badge.plus", false, A::requestAccess}},
        {Status::writeOnly, {"Connect Calendar", "calendar.badge.plus", false, A::requestAccess}},
    };
    for (const auto& c : cases) EXPECT_EQ(pages::calendarStatusButton(c.status), c.expected) << c.expected.text;
}

TEST(CalendarTexts, EventTitle) {
    CalendarEvent event;
    // The placeholder stands for a missing title only. An empty title stays empty, and text that
    // looks like markup is passed on unchanged.
    EXPECT_EQ(pages::eventTitleText(event), "Untitled event");
    event.title = "";
    EXPECT_EQ(pages::eventTitleText(event), "");
    event.title = "<b>Standup</b>";
    EXPECT_EQ(pages::eventTitleText(event), "<b>Standup</b>");
}

TEST(CalendarTexts, GroupsByTheDayAnEventStarts) {
    // The first number of berlinTime is a day counted so that 3 is 31 March; 1 is therefore 29
    // March and 4 is 1 April.
    const pages::CalendarHelper calendar({"en_US", "Europe/Berlin", [] { return berlinTime(3, 10); }});
    const auto event = [](const char* title, talvero::WallTime start, talvero::WallTime end) {
        CalendarEvent made;
        made.title = title;
        made.startDate = start;
        made.endDate = end;
        return made;
    };
    // In the service's order: by start.
    const std::vector<CalendarEvent> events{
        event("Offsite", berlinTime(1, 9), berlinTime(5, 17)),        // started on 29 March, still running
        event("Standup", berlinTime(3, 9), berlinTime(3, 9, 15)),
        event("Late call", berlinTime(3, 23, 30), berlinTime(4, 0, 30)),  // ends tomorrow
        event("Planning", berlinTime(4, 0), berlinTime(4, 1)),          // at tomorrow's midnight
        event("Same start", berlinTime(4, 0), berlinTime(4, 2)),
    };
    // An event appears once, under the day it starts: "Offsite" is not repeated on the 31st
    // although it is still running, and "Late call" stays on the 31st although it ends after
    // midnight. A start at exactly midnight belongs to the new day.
    const auto groups = pages::groupEventsByDay(events, calendar);
    ASSERT_EQ(groups.size(), 3u);
    // A group's date is local midnight. This day has only 23 hours, so midnights cannot be found
    // by counting 24-hour steps.
    EXPECT_EQ(groups[0].date, berlinTime(1, 0));  // the day of the spring change
    EXPECT_EQ(groups[1].date, berlinTime(3, 0));
    EXPECT_EQ(groups[2].date, berlinTime(4, 0));
    std::vector<std::vector<std::string>> titles;
    for (const auto& group : groups) {
        titles.emplace_back();
        // Each event above was given a title, so the optional holds a value.
        for (const auto& e : group.events) titles.back().push_back(*e.title);
    }
    EXPECT_EQ(titles, (std::vector<std::vector<std::string>>{
                          {"Offsite"}, {"Standup", "Late call"}, {"Planning", "Same start"}}));
}

// The real service over scratch .ics files; the page's dates at the service's now.
class CalendarModelTest : public ::testing::Test, protected calendartest::CalendarWorld {
protected:
    std::vector<std::string> titles() const {
        std::vector<std::string> list;
        for (const auto& event : model_->calendarEvents()) list.push_back(pages::eventTitleText(event));
        return list;
    }

    // The CalendarWorld base is built before this member, so `calendar` is already set when the
    // model takes it.
    std::unique_ptr<pages::CalendarModel> model_ = std::make_unique<pages::CalendarModel>(calendar, dates());
};

TEST_F(CalendarModelTest, DaysTitlesAndTimesFromTheFiles) {
    // The choice is stored before the model first appears, because that first appearance is what
    // loads the files.
    choose({writeCalendar("work.ics", {{"offsite", "20260330T090000", "20260401T170000", "Offsite"},
                                       {"untitled", "20260331T110000", "20260331T111500", std::nullopt},
                                       {"late", "20260331T233000", "20260401T003000", "Late call"},
                                       {"planning", "20260401T090000", "20260401T103000", "Planning"},
                                       {"workshop", "20260403T100000", "20260403T120000", "Workshop"}})});
    model_->appeared();
    ASSERT_EQ(model_->content(), Content::days);
    const auto groups = model_->dayGroups();
    // Five events fall on four days. 2 April has none and gets no group, so the last group is 3
    // April.
    ASSERT_EQ(groups.size(), 4u);
    std::vector<std::string> dayTitles;
    for (const auto& group : groups) dayTitles.push_back(model_->dayTitle(group.date));
    // Only today and tomorrow are named by a word, seen from the fixed 31 March; other days show
    // weekday and date.
    EXPECT_EQ(dayTitles, (std::vector<std::string>{"Monday, Mar 30", "Today", "Tomorrow", "Friday, Apr 3"}));
    ASSERT_EQ(groups[1].events.size(), 2u);
    EXPECT_EQ(pages::eventTitleText(groups[1].events[0]), "Untitled event");
    // ICU puts a narrow no-break space before AM and PM, so a plain space in the expected text
    // would not match.
    EXPECT_EQ(model_->startTimeText(groups[1].events[1]), "11:30\u202FPM");
    EXPECT_EQ(pages::eventDurationText(groups[1].events[1].startDate, groups[1].events[1].endDate), "1h");
    EXPECT_EQ(model_->startTimeText(groups[0].events[0]), "9:00\u202FAM");
    EXPECT_EQ(pages::eventDurationText(groups[2].events[0].startDate, groups[2].events[0].endDate), "1h 30m");
    // The name comes from the X-WR-CALNAME line that writeCalendar puts into the file by default.
    EXPECT_EQ(groups[0].events[0].calendarTitle, "Work");

    // The German locale orders and punctuates its own way.
    pages::CalendarModel german(calendar, dates("de_DE"));
    // This model never appeared itself. Both calls only format instants taken from the first
    // model's groups.
    EXPECT_EQ(german.dayTitle(groups[3].date), "Freitag, 3. Apr.");
    EXPECT_EQ(german.startTimeText(groups[1].events[1]), "23:30");
}

TEST_F(CalendarModelTest, ContentAndButtonPerStatus) {
    // Nothing chosen: not determined.
    model_->appeared();
    EXPECT_EQ(model_->status(), Status::notDetermined);
    EXPECT_EQ(model_->content(), Content::connectCard);
    EXPECT_FALSE(model_->refreshEnabled());
    EXPECT_EQ(model_->statusButton().text, "Connect Calendar");

    // Chosen files that do not read: denied; the connect card opens the chooser.
    choose({scratch.path() / "missing.ics"});
    // Storing a choice does not tell the service. Activation makes it look at the files again, and
    // the missing one turns the status to denied.
    model_->applicationBecameActive();
    EXPECT_EQ(model_->status(), Status::denied);
    EXPECT_EQ(model_->content(), Content::connectCard);
    EXPECT_EQ(model_->statusButton().text, "Open Calendar Settings");
    // This sets what the chooser will answer, unlike choose(), which writes the stored setting.
    // The scripted chooser answers within the call, so the new status can be checked at once.
    choice = {writeCalendar("empty.ics", {})};
    model_->connectPressed();
    EXPECT_EQ(chooserShown, 1);

    // Full access to an empty window: the empty state; an error is said above
    // the content, which stays (the other files' events still show); then loading.
    EXPECT_EQ(model_->status(), Status::fullAccess);
    EXPECT_EQ(model_->content(), Content::empty);
    EXPECT_TRUE(model_->refreshEnabled());
    EXPECT_EQ(model_->statusButton().text, "Calendar connected");
    // Error and loading flag are set on the service directly, to reach each state without a real
    // failure or a slow load.
    calendar->errorMessage.set(std::string("The calendar file could not be read."));
    EXPECT_EQ(model_->content(), Content::empty);
    EXPECT_EQ(model_->errorMessage(), "The calendar file could not be read.");
    calendar->isLoading.set(true);
    // Loading takes the place of the empty state, with or without an error present.
    EXPECT_EQ(model_->content(), Content::loading);
    calendar->errorMessage.set(std::nullopt);
    EXPECT_EQ(model_->content(), Content::loading);
    calendar->isLoading.set(false);
    // "Calendar connected" reloads, which also clears an error.
    calendar->errorMessage.set(std::string("Stale."));
    model_->statusButtonPressed();
    EXPECT_EQ(model_->content(), Content::empty);
}

TEST_F(CalendarModelTest, ConnectRequestsAccessThroughTheChooser) {
    model_->appeared();
    // Nothing is stored with choose(), so the status is still undetermined and the button has to
    // go through the chooser to get the file.
    choice = {writeCalendar("work.ics", {{"standup", "20260331T110000", "20260331T111500", "Standup"}})};
    int changes = 0;
    // Connected after the first appearance, so only signals from the button press are counted. The
    // test asks for at least one, not for a fixed number.
    QObject::connect(model_.get(), &pages::ViewModel::changed, [&] { ++changes; });
    model_->statusButtonPressed();
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(model_->status(), Status::fullAccess);
    EXPECT_EQ(titles(), std::vector<std::string>{"Standup"});
    EXPECT_GT(changes, 0);
}

TEST_F(CalendarModelTest, FirstAppearanceLoadsAndActivationReloads) {
    // Rewrites the same file with another title. The stored path stays valid, and the title tells
    // which version of the file was loaded last.
    const auto write = [&](const char* title) {
        return writeCalendar("work.ics", {{"one", "20260331T140000", "20260331T144500", title}});
    };
    choose({write("First")});
    // Creating the model loads nothing, even with files already chosen.
    EXPECT_TRUE(model_->calendarEvents().empty());
    model_->appeared();
    EXPECT_TRUE(model_->hasAppeared());
    EXPECT_EQ(titles(), std::vector<std::string>{"First"});

    // A later appearance only syncs the status.
    write("Second");
    model_->appeared();
    // The file already says "Second", so the old title shows that this appearance did not read it
    // again.
    EXPECT_EQ(titles(), std::vector<std::string>{"First"});
    // Coming back to the application reloads.
    model_->applicationBecameActive();
    EXPECT_EQ(titles(), std::vector<std::string>{"Second"});
    // "Refresh" reloads too.
    write("Third");
    model_->refresh();
    EXPECT_EQ(titles(), std::vector<std::string>{"Third"});
}

TEST_F(CalendarModelTest, AccessGrantedElsewhereLoadsOnActivation) {
    model_->appeared();
    EXPECT_EQ(model_->status(), Status::notDetermined);
    // The files are chosen outside the page (the settings page).
    choose({writeCalendar("work.ics", {{"one", "20260401T090000", "20260401T100000", "Planning"}})});
    // The new choice is in the settings, but the status stays as it was until something makes the
    // service check.
    EXPECT_EQ(model_->status(), Status::notDetermined);
    // One activation does both steps: it picks up the new access and loads the events, without
    // another appearance or a button press.
    model_->applicationBecameActive();
    EXPECT_EQ(model_->status(), Status::fullAccess);
    EXPECT_EQ(titles(), std::vector<std::string>{"Planning"});
}

}  // namespace calendar_model_tests

/*
 * Drives a real calendar page against .ics files written to a scratch folder and compares its
 * widgets with the expected text, visibility and colours. The fixture hands the page the same
 * calendar service that the tests steer, so a change to the chosen files, or to the service's
 * observable values, can be followed from the service into the page's parts. Loading starts when
 * the page is shown, so a test sets up its files first and calls show() afterwards. Dates are laid
 * out around 31 March 2026, the day the page titles "Today". Loads finish within the call that
 * starts them, except in the last test, which turns on background loading and has to wait.
 */
#include "talvero/ui/CalendarPage.h"

#include "CalendarFixture.h"
#include "PageWorld.h"
#include "talvero/NotificationCenter.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/uikit/EmptyStateView.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/TextLabel.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace calendar_page_tests {

using talvero::ui::CalendarPage;
using calendartest::IcsEvent;

class CalendarPageTest : public ::testing::Test, protected calendartest::CalendarWorld {
protected:
    // Returns the page hidden, so that a test decides when its first load happens. The page is
    // given a pointer to `notifications` and a callback that captures the fixture, so it must not
    // outlive the fixture; the tests hold it in a local variable for that reason.
    std::unique_ptr<CalendarPage> makePage() {
        auto services = world.pageServices();
        services.calendar = calendar;
        services.dates = dates();
        services.notifications = &notifications;
        services.select = [this](talvero::AppSection section) { selected.push_back(section); };
        auto page = std::make_unique<CalendarPage>(services);
        page->resize(1100, 900);
        return page;
    }

    // Four events: one running since yesterday, three today (one untitled,
    // one from 23:30 to 00:30 in a calendar without a colour).
    void chooseStandardCalendars() {
        // The expected rows depend on these values: std::nullopt leaves the title out, the markup
        // in "Review" must survive as text, and home.ics passes a header with a name but no
        // colour.
        choose({writeCalendar("work.ics", {{"offsite", "20260330T090000", "20260401T170000", "Offsite"},
                                           {"untitled", "20260331T110000", "20260331T111500", std::nullopt},
                                           {"review", "20260331T140000", "20260331T144500", "<b>Review</b>"}}),
                writeCalendar("home.ics", {{"late", "20260331T233000", "20260401T003000", "Late call"}},
                              "X-WR-CALNAME:Home\n")});
    }

    tvtest::PageWorld world;
    talvero::NotificationCenter notifications;
    // Sections the page asked to open, in order; filled by the `select` callback from makePage().
    std::vector<talvero::AppSection> selected;
};

TEST_F(CalendarPageTest, NotDeterminedShowsTheConnectCard) {
    auto page = makePage();
    page->show();
    const auto& parts = page->parts();
    EXPECT_FALSE(parts.connectCard->isHidden());
    EXPECT_EQ(parts.connect->text(), "Connect Calendar");
    EXPECT_EQ(parts.connect->buttonStyle(), talvero::uikit::ButtonStyle::signal);
    EXPECT_FALSE(parts.connect->compact());
    // The status button is one of two widgets: statusSignal while access is still to be given,
    // statusQuiet once connected. Comparing pointers shows which of them is in use.
    EXPECT_EQ(page->statusButton(), parts.statusSignal);
    EXPECT_EQ(parts.statusSignal->text(), "Connect Calendar");
    EXPECT_EQ(parts.statusSignal->symbol(), QString("calendar.badge.plus"));
    EXPECT_FALSE(parts.refresh->isEnabled());
    EXPECT_TRUE(parts.dayList->isHidden());
    EXPECT_TRUE(parts.empty->isHidden());

    // The connect button is the access request: the chooser, then the events.
    chooseStandardCalendars();
    // Forgets the stored choice but leaves the files on disk, so the click below has to go through
    // the chooser, which answers with `choice`.
    defaults->remove(std::string(talvero::CalendarService::calendarFilesKey));
    choice = {scratch.path() / "work.ics"};
    parts.connect->click();
    EXPECT_EQ(chooserShown, 1);
    EXPECT_TRUE(parts.connectCard->isHidden());
    EXPECT_EQ(page->statusButton(), parts.statusQuiet);
    EXPECT_EQ(parts.statusQuiet->text(), "Calendar connected");
    EXPECT_EQ(parts.statusQuiet->symbol(), QString("checkmark"));
    EXPECT_TRUE(parts.refresh->isEnabled());
    EXPECT_FALSE(parts.dayList->isHidden());
}

TEST_F(CalendarPageTest, DeniedOpensTheSettingsChooser) {
    // A chosen file that does not exist counts as denied, not as undetermined: the button offers
    // the settings instead of "Connect Calendar".
    choose({scratch.path() / "missing.ics"});
    auto page = makePage();
    page->show();
    EXPECT_EQ(page->statusButton()->text(), "Open Calendar Settings");
    EXPECT_EQ(page->statusButton()->symbol(), QString("gearshape"));
    EXPECT_EQ(page->parts().connect->text(), "Open Calendar Settings");
    page->statusButton()->click();
    EXPECT_EQ(chooserShown, 1);  // cancelled (no files): nothing changes
    EXPECT_FALSE(page->parts().connectCard->isHidden());
}

TEST_F(CalendarPageTest, ABrokenFileIsNamedAboveTheConnectCardOrTheDays) {
    const std::filesystem::path broken = scratch.path() / "Team Calendar.ics";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the page reads them.
    std::ofstream(broken) << "<html>Sign in to see this calendar</html>";
    const std::string why = "The calendar file \"Team Calendar.ics\" could not be read: it holds no calendar data (an "
                            ".ics file begins with BEGIN:VCALENDAR).";

    // Chosen in the chooser: the connect card stays, with the reason above it.
    choice = {broken};
    auto page = makePage();
    page->show();
    page->parts().connect->click();
    EXPECT_EQ(chooserShown, 1);
    // A reference, not a copy: the banner pointer changes as messages come and go, and the later
    // checks must see its current value.
    const auto& parts = page->parts();
    EXPECT_FALSE(parts.connectCard->isHidden());
    ASSERT_NE(parts.errorBanner, nullptr);
    QApplication::processEvents();  // a widget added to a shown layout shows at the next turn
    EXPECT_FALSE(parts.errorBanner->isHidden());
    // rfind(why, 0) matches only at position 0, so this is a "starts with" test; the message may
    // go on after the reason.
    EXPECT_EQ(parts.errorBanner->message().toStdString().rfind(why, 0), 0u) << parts.errorBanner->message().toStdString();
    // Both positions are mapped into the page's coordinates, as y values are comparable only
    // within one widget; the smaller y is higher up.
    EXPECT_LT(parts.errorBanner->mapTo(page.get(), QPoint()).y(), parts.connectCard->mapTo(page.get(), QPoint()).y());

    // Beside a good file: its events show, and the broken one is named.
    choose({writeCalendar("work.ics", {{"standup", "20260331T110000", "20260331T111500", "Standup"}}), broken});
    calendar->loadEvents();
    EXPECT_TRUE(parts.connectCard->isHidden());
    EXPECT_FALSE(parts.dayList->isHidden());
    ASSERT_NE(parts.errorBanner, nullptr);
    EXPECT_EQ(parts.errorBanner->message().toStdString().rfind(why, 0), 0u);

    // The good one broken too, and Refresh pressed: the page says so, not just "Connect".
    std::ofstream(scratch.path() / "work.ics", std::ios::trunc) << "";
    // Reopening with trunc left work.ics at zero bytes, so now neither chosen file yields events
    // and the connect card returns.
    page->parts().refresh->click();
    EXPECT_FALSE(parts.connectCard->isHidden());
    ASSERT_NE(parts.errorBanner, nullptr);
    // Searched for anywhere in the message, since two files are now at fault and this one need not
    // be named first.
    EXPECT_NE(parts.errorBanner->message().indexOf("\"work.ics\" (it is empty)"), -1) << parts.errorBanner->message().toStdString();
    EXPECT_NE(parts.errorBanner->message().indexOf("Open Calendar Settings"), -1);
}

TEST_F(CalendarPageTest, DaysRowsAndTheNoteButton) {
    chooseStandardCalendars();
    auto page = makePage();
    EXPECT_TRUE(page->parts().days.empty());  // nothing loads before the page appears
    page->show();
    const auto& days = page->parts().days;
    // Stops the test on a wrong count, because the lines below index into the vector.
    ASSERT_EQ(days.size(), 2u);
    // The offsite runs through today as well, but is listed once, under the day it starts; that is
    // why today counts 3 and not 4.
    EXPECT_EQ(days[0].title->text(), "Monday, Mar 30");
    EXPECT_EQ(days[0].count->text(), "1");
    // Separators stand between rows, so there is one fewer than rows: 0 for one row, 2 for three.
    EXPECT_EQ(days[0].separators, 0);
    EXPECT_EQ(days[1].title->text(), "Today");
    EXPECT_EQ(days[1].count->text(), "3");
    EXPECT_EQ(days[1].separators, 2);

    const auto& today = days[1].rows;
    ASSERT_EQ(today.size(), 3u);
    EXPECT_EQ(today[0].title->text(), "Untitled event");
    EXPECT_EQ(today[0].start->text(), "11:00\u202FAM");
    EXPECT_EQ(today[0].duration->text(), "15m");
    EXPECT_EQ(today[1].title->text(), "<b>Review</b>");
    // Plain text format keeps a title from the file from being rendered as markup.
    EXPECT_EQ(today[1].title->textFormat(), Qt::PlainText);
    EXPECT_EQ(today[1].duration->text(), "45m");
    EXPECT_EQ(today[1].calendar->text(), "Work");
    EXPECT_EQ(today[1].barColor, QColor("#1e90ff"));
    EXPECT_EQ(today[2].title->text(), "Late call");
    EXPECT_EQ(today[2].calendar->text(), "Home");
    EXPECT_EQ(today[2].barColor, talvero::uikit::Palette::inkMuted());  // no calendar colour
    // 23:30 to 00:30 is measured across midnight, and the event stays under the day it starts.
    EXPECT_EQ(today[2].duration->text(), "1h");
    // 15 hours left of 30 March, 24 of 31 March and 17 of 1 April make 56; the duration is not
    // broken into days for a timed event.
    EXPECT_EQ(days[0].rows[0].duration->text(), "56h");  // 30 March 09:00 to 1 April 17:00

    today[1].note->click();
    // Comparing the whole vector also proves that the click selected exactly one section.
    EXPECT_EQ(selected, std::vector<talvero::AppSection>{talvero::AppSection::noteTaker});
}

TEST_F(CalendarPageTest, EmptyErrorAndLoading) {
    choose({writeCalendar("work.ics", {})});
    auto page = makePage();
    page->show();
    const auto& parts = page->parts();
    EXPECT_FALSE(parts.empty->isHidden());
    EXPECT_TRUE(parts.dayList->isHidden());
    EXPECT_EQ(parts.errorBanner, nullptr);

    // Set directly on the service, so the page's reaction is tested without a file that fails.
    calendar->errorMessage.set(std::string("The calendar file could not be read."));
    ASSERT_NE(parts.errorBanner, nullptr);
    EXPECT_EQ(parts.errorBanner->message(), "The calendar file could not be read.");
    EXPECT_EQ(parts.errorBanner->retryButton(), nullptr);
    EXPECT_FALSE(parts.empty->isHidden());  // said above what the other files hold
    // The close belongs to the banner: the service's message stays.
    parts.errorBanner->closeButton()->click();
    EXPECT_EQ(calendar->errorMessage.get(), "The calendar file could not be read.");
    EXPECT_NE(parts.errorBanner, nullptr);

    calendar->errorMessage.set(std::nullopt);
    // Clearing the service's message is what removes the banner from the parts; closing it above
    // left the pointer set.
    EXPECT_EQ(parts.errorBanner, nullptr);
    calendar->isLoading.set(true);
    EXPECT_FALSE(parts.loading->isHidden());
    // Loading takes the place of the empty state, which comes back once loading ends.
    EXPECT_TRUE(parts.empty->isHidden());
    calendar->isLoading.set(false);
    EXPECT_FALSE(parts.empty->isHidden());
    QApplication::processEvents();
}

TEST_F(CalendarPageTest, BecomingActiveReloadsWhileShown) {
    // Rewrites the same path, so the choice stays valid. "First" and "Second" differ in length, so
    // the file's size changes even if both writes get the same timestamp.
    const auto write = [&](const char* title) {
        return writeCalendar("work.ics", {{"one", "20260331T140000", "20260331T150000", title}});
    };
    choose({write("First")});
    auto page = makePage();
    page->show();
    ASSERT_EQ(page->parts().days.size(), 1u);
    EXPECT_EQ(page->parts().days[0].rows[0].title->text(), "First");

    write("Second");
    page->hide();
    notifications.post(talvero::notification::applicationDidBecomeActive);
    EXPECT_EQ(page->parts().days[0].rows[0].title->text(), "First");  // not on screen
    page->show();  // a later appearance only syncs the status
    // Still the old title: the notification posted while hidden was neither acted on nor kept for
    // the next appearance.
    EXPECT_EQ(page->parts().days[0].rows[0].title->text(), "First");
    notifications.post(talvero::notification::applicationDidBecomeActive);
    EXPECT_EQ(page->parts().days[0].rows[0].title->text(), "Second");
    QApplication::processEvents();
}

// A calendar file written byte for byte: `events` are whole VEVENT blocks.
std::filesystem::path writeRawCalendar(const std::filesystem::path& file, const std::string& events) {
    // Binary mode keeps the \r\n line ends and the non-ASCII bytes exactly as given.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//TalveroVoice tests//EN\r\n" << events << "END:VCALENDAR\r\n";
    return file;
}

// `times` must consist of complete lines ending in \r\n, because SUMMARY follows directly.
// `summary` is inserted without escaping or re-encoding.
std::string rawEvent(const std::string& uid, const std::string& times, const std::string& summary) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260301T000000Z\r\n" + times + "SUMMARY:" + summary +
           "\r\nEND:VEVENT\r\n";
}

// Files as calendars are found in the wild: titles in Windows-1252 or Latin-1
// read with their accents, and all-day events say so instead of a midnight.
TEST_F(CalendarPageTest, ForeignBytesAndAllDayEventsReadAsWritten) {
    const std::string timed = "DTSTART:20260331T140000\r\nDTEND:20260331T150000\r\n";
    struct Case {
        const char* name;
        std::string times;
        std::string summary;  // the file's bytes
        QString title;
        QString start;
        QString duration;
    };
    // The literal after \x93 is split because a hex escape takes in every hex digit that follows,
    // and the B of "Budget" is one. DTEND of an all-day event is exclusive: 31 March to 1 April is
    // one day and shows no duration, while 31 March to 3 April covers 31 March, 1 April and 2
    // April, hence "3 days".
    const std::vector<Case> cases{
        {"latin1.ics", timed, "R\xE9union caf\xE9", QString::fromUtf8("R\u00E9union caf\u00E9"), "2:00\u202FPM", "1h"},
        {"cp1252.ics", timed, "\x93" "Budget\x94 \x80 5", QString::fromUtf8("\u201CBudget\u201D \u20AC 5"),
         "2:00\u202FPM", "1h"},
        {"utf8.ics", timed, "R\xC3\xA9union", QString::fromUtf8("R\u00E9union"), "2:00\u202FPM", "1h"},
        {"day.ics", "DTSTART;VALUE=DATE:20260331\r\nDTEND;VALUE=DATE:20260401\r\n", "Holiday", "Holiday",
         "All day", ""},
        {"days.ics", "DTSTART;VALUE=DATE:20260331\r\nDTEND;VALUE=DATE:20260403\r\n", "Trip", "Trip", "All day",
         "3 days"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose({writeRawCalendar(scratch.path() / c.name, rawEvent(c.name, c.times, c.summary))});
        auto page = makePage();
        page->show();
        const auto& days = page->parts().days;
        ASSERT_EQ(days.size(), 1u);
        ASSERT_EQ(days[0].rows.size(), 1u);
        EXPECT_EQ(days[0].rows[0].title->text(), c.title);
        EXPECT_EQ(days[0].rows[0].start->text(), c.start);
        EXPECT_EQ(days[0].rows[0].duration->text(), c.duration);
        // Bytes that are not UTF-8 are decoded without being reported as an error.
        EXPECT_EQ(page->parts().errorBanner, nullptr);
    }
}

// A large calendar is parsed off the main thread while the page shows that it
// loads, and once per change of the file: later visits and status checks
// answer from what was read.
TEST_F(CalendarPageTest, ALargeCalendarLoadsBesideThePageOncePerChange) {
    // Must come before the page is shown, as showing it starts the first load.
    loadInBackground();
    // Megabytes of past events (TV_CALENDAR_TEST_MB, 2 by default: what is
    // checked does not depend on the size), and one today.
    const char* chosenSize = std::getenv("TV_CALENDAR_TEST_MB");
    // The size is in units of 2^20 bytes, so 2 gives 2097152. A value that is not a number parses
    // as 0, which skips the loop and leaves only today's event.
    const std::size_t megabytes = chosenSize ? std::strtoul(chosenSize, nullptr, 10) : 2;
    std::string events;
    for (int i = 0; events.size() < (megabytes << 20); ++i) {
        events += rawEvent("old" + std::to_string(i), "DTSTART:20240105T090000\r\nDTEND:20240105T100000\r\n",
                           "Old meeting " + std::to_string(i) + " " + std::string(200, 'x'));
    }
    // Appended last, so the parser has to get through the old events before it finds the one that
    // is shown.
    events += rawEvent("today", "DTSTART:20260331T140000\r\nDTEND:20260331T150000\r\n", "Review");
    const auto file = writeRawCalendar(scratch.path() / "big.ics", events);
    choose({file});

    auto page = makePage();
    page->show();
    const auto& parts = page->parts();
    EXPECT_FALSE(parts.loading->isHidden());  // at once, before the parse has ended
    EXPECT_TRUE(parts.dayList->isHidden());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !calendar->isLoading.get(); }));
    ASSERT_EQ(parts.days.size(), 1u);
    EXPECT_EQ(parts.days[0].rows[0].title->text(), "Review");
    EXPECT_TRUE(parts.loading->isHidden());
    {
        // Guards the list shared with the loading thread. The braces release the lock before the
        // reloads further down.
        const std::lock_guard lock(loadThreadsMutex);
        // Showing the page started one load, and it ran on a thread other than the test's.
        ASSERT_EQ(loadThreads.size(), 1u);
        EXPECT_NE(loadThreads[0], std::this_thread::get_id());
    }

    // Its size and time unchanged, it is not read again: what was read answers.
    const auto written = std::filesystem::last_write_time(file);
    std::string renamed = events;
    // Both strings are 14 characters long, so the size stays the same and only the content
    // differs.
    renamed.replace(renamed.rfind("SUMMARY:Review"), 14, "SUMMARY:Weiter");
    writeRawCalendar(file, renamed);
    std::filesystem::last_write_time(file, written);
    page->hide();
    page->show();
    EXPECT_EQ(calendar->status.get(), talvero::CalendarService::AuthorizationStatus::fullAccess);
    parts.refresh->click();
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !calendar->isLoading.get(); }));
    ASSERT_EQ(parts.days.size(), 1u);
    // The file already says "Weiter", so the old title proves that neither the new appearance nor
    // Refresh read it again.
    EXPECT_EQ(parts.days[0].rows[0].title->text(), "Review");
    EXPECT_EQ(parts.errorBanner, nullptr);

    // Changed, it is read again.
    std::filesystem::last_write_time(file, written + std::chrono::seconds(2));
    parts.refresh->click();
    EXPECT_FALSE(parts.loading->isHidden());
    ASSERT_TRUE(tvtest::PageWorld::waitFor([&] { return !calendar->isLoading.get(); }));
    ASSERT_EQ(parts.days.size(), 1u);
    EXPECT_EQ(parts.days[0].rows[0].title->text(), "Weiter");
}

}  // namespace calendar_page_tests

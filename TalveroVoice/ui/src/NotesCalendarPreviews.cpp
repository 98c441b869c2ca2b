/*
 * Builds the note taker and calendar pages over sample data, so they can be drawn without a user's
 * own notes or calendars. The builders make a preview world first, put records, settings or
 * calendar files into it, and only then create the page. Sample times are counted from the current
 * moment or from the start of today, so the entries stay recent on whatever day the page is drawn.
 * The world is handed on together with the returned widget, because a builder's own reference to
 * it ends when the builder returns.
 */
#include "NotesCalendarPreviews.h"

#include "PreviewWorld.h"

#include "talvero/CalendarService.h"
#include "talvero/UserDefaults.h"
#include "talvero/pages/CalendarHelper.h"
#include "talvero/ui/CalendarPage.h"
#include "talvero/ui/NoteTakerPage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <chrono>
#include <ctime>

namespace talvero::ui {

namespace {

// The ages spread the notes over several days: 60 * 26 is 26 hours, which falls on yesterday or
// the day before whatever the time is now, while 40 minutes is usually still today. One title is
// empty on purpose of the data, to show a note without a name.
void addPreviewNotes(ModelContext& context) {
    const struct {
        const char* title;
        const char* text;
        int minutesAgo;
    } notes[] = {
        {"Pricing follow-up", "Send Maren the pricing sheet and ask for the Friday numbers.", 40},
        {"", "Try the shorter onboarding with a sample recording.", 60 * 5},
        {"Interview notes", "The support team wants search in the history page.", 60 * 26},
        {"Design review", "Bigger record button, calmer colours in the dark mode.", 60 * 50},
    };
    // Read once, so the gaps between the notes are exactly those in the table.
    const auto now = std::chrono::system_clock::now();
    for (const auto& note : notes) {
        TranscriptRecord::Values values;
        values.id = Uuid::random();
        values.rawText = note.text;
        values.text = note.text;
        values.createdAt = now - std::chrono::minutes(note.minutesAgo);
        values.sourceRaw = "note";
        values.appName = std::string(note.title);
        values.notes = std::string("Bring up on Thursday.");
        context.insert(std::make_shared<TranscriptRecord>(std::move(values)));
    }
    // One save after the loop covers all the inserted records.
    context.save();
}

// "yyyymmddThhmmssZ" of a time.
QString previewIcsTime(std::chrono::system_clock::time_point time) {
    // The trailing Z in the format means UTC, so the time is split with gmtime_r and not in the
    // local zone: 09:30 in a zone two hours ahead is written as T073000Z. The result has 16
    // characters and its end mark, which fits the 24 bytes.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[24];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return QString::fromLatin1(text);
}

// A calendar file around today in the system's zone: a running trip, three
// events today and two tomorrow.
QString writePreviewCalendar(const QString& folder, const QString& name, const QString& header,
                             const std::vector<std::tuple<const char*, int, int, int>>& events) {
    // An event is a title, a day counted from today, a start in minutes after that day's midnight,
    // and a length in minutes. {"Standup", 0, 570, 15} runs today from 09:30 to 09:45.
    const pages::CalendarHelper days(pages::DateEnvironment{});
    const auto today = days.startOfDay(std::chrono::system_clock::now());
    const QString path = folder + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return path;
    QTextStream out(&file);
    // The header goes in as it stands, between PRODID and the first event, so each of its lines
    // must bring its own line end.
    out << "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//TalveroVoice previews//EN\n" << header;
    // Counts from 1 in each file: a UID is unique within its file, not across files.
    int uid = 0;
    for (const auto& [title, day, startMinute, minutes] : events) {
        const auto start = days.addingDays(today, day) + std::chrono::minutes(startMinute);
        out << "BEGIN:VEVENT\nUID:preview-" << ++uid << "\nDTSTAMP:20260101T000000Z\nDTSTART:" << previewIcsTime(start)
            << "\nDTEND:" << previewIcsTime(start + std::chrono::minutes(minutes)) << "\nSUMMARY:" << title
            << "\nEND:VEVENT\n";
    }
    out << "END:VCALENDAR\n";
    // On return the stream is destroyed before the file, since it was declared later. It flushes
    // into the open file, which then closes, so the calendar is complete on disk for the caller.
    return path;
}

// Members are released in reverse order: the reference to the service first, then the settings,
// and the world with the folder of calendar files last.
struct CalendarPreviewWorld {
    PreviewWorld world;
    std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
    std::shared_ptr<CalendarService> calendar;
};

}  // namespace

QWidget* makeNoteTakerPreview() {
    auto world = std::make_shared<PreviewWorld>();
    world->makeEnvironment();
    addPreviewNotes(world->container->mainContext());
    AppEnvironment& env = *world->env;
    env.recordingContext.set(TranscriptSource::note);
    env.lastTranscriptIsNote.set(true);  // a note's, as the end of a note leaves it
    env.lastRaw.set("so the launch is ready for friday and maren gets the notes");
    env.lastCleaned.set("So the launch is ready for Friday, and Maren gets the notes. The pricing section needs one "
                        "more pass before we send it.");
    // Reads the cleaned text back from the environment, so the output and the text set above
    // cannot differ.
    env.lastOutput = TranscriptionOutput{env.lastCleaned.get(), 0.93f, 14.6, 0.8, "parakeet-v3"};
    QWidget* host = hostPreview(world, makeNoteTakerPage);
    if (auto* page = host->findChild<NoteTakerPage*>()) {
        page->model().setTitle("Launch check-in");
        page->model().setNotesText("Friday is fixed.\nPricing: one more pass.\nAsk Maren about the notes.");
    }
    return host;
}

namespace {

// The cases differ in what the calendar files key holds: two paths, nothing at all, or the path of
// one HTML file.
enum class PreviewCalendars { connected, none, broken };

// The page over two calendar files, before any was chosen, or over one that
// is not a calendar.
QWidget* previewCalendarPage(PreviewCalendars calendars) {
    auto kept = std::make_shared<CalendarPreviewWorld>();
    kept->world.makeEnvironment();
    const QString folder = kept->world.folder.path();
    // Both files are written in every case; the setting below decides whether the service is told
    // of them. The offsite starts yesterday at 09:00 and lasts 50 hours, until 11:00 tomorrow, so
    // it covers all of today and overlaps Planning.
    const QString work = writePreviewCalendar(folder, "work.ics", "X-WR-CALNAME:Work\nX-APPLE-CALENDAR-COLOR:#2F32FF\n",
                                              {{"Launch offsite", -1, 9 * 60, 50 * 60},
                                               {"Standup", 0, 9 * 60 + 30, 15},
                                               {"Pricing review with Maren", 0, 14 * 60, 45},
                                               {"Planning", 1, 10 * 60, 90}});
    // The call starts at 23:30 and lasts an hour, so it crosses midnight into tomorrow.
    const QString home = writePreviewCalendar(folder, "home.ics", "X-WR-CALNAME:Home\n",
                                              {{"Call with Jonas", 0, 23 * 60 + 30, 60}, {"Dentist", 1, 16 * 60, 30}});
    if (calendars == PreviewCalendars::connected) {
        // The paths are stored as one string, a compact JSON array. This happens before the
        // service is made, so they are there whenever it first reads them.
        kept->defaults->set(std::string(CalendarService::calendarFilesKey),
                            QJsonDocument(QJsonArray{work, home}).toJson(QJsonDocument::Compact).toStdString());
    } else if (calendars == PreviewCalendars::broken) {
        // A sign-in page saved under the calendar's name.
        const QString team = folder + "/Team calendar.ics";
        // Closed at the end of this branch, which writes its content out before the service
        // exists.
        QFile page(team);
        if (page.open(QIODevice::WriteOnly)) page.write("<!DOCTYPE html><html><body>Sign in</body></html>\n");
        kept->defaults->set(std::string(CalendarService::calendarFilesKey),
                            QJsonDocument(QJsonArray{team}).toJson(QJsonDocument::Compact).toStdString());
    }
    CalendarService::Services services;
    services.defaults = kept->defaults;
    kept->calendar = std::make_shared<CalendarService>(std::move(services));

    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    PageServices pageServices;
    pageServices.env = kept->world.env;
    pageServices.context = &kept->world.container->mainContext();
    pageServices.calendar = kept->calendar;
    layout->addWidget(makeCalendarPage(pageServices, host));
    // The page was given a bare pointer to the world's main context, so the world has to outlive
    // this function; the keeper receives the shared reference along with the host.
    new PreviewKeeper(host, kept);
    return host;
}

}  // namespace

QWidget* makeCalendarPreview() { return previewCalendarPage(PreviewCalendars::connected); }
QWidget* makeCalendarConnectPreview() { return previewCalendarPage(PreviewCalendars::none); }
QWidget* makeCalendarBrokenPreview() { return previewCalendarPage(PreviewCalendars::broken); }

}  // namespace talvero::ui

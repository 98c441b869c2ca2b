/*
 * Builds page widgets filled with sample transcripts and a clock that stands still, so the same
 * figures can be drawn on each run. A builder makes a PreviewWorld and puts the records into its
 * store first. The history and insights builders then wait for the store's indexes, while the home
 * builders make an application environment and set its state by hand. Last, hostPreview gets the
 * world, the page's factory and the fixed dates. The order matters: the indexes are to count the
 * records, and the environment must exist before its state can be set.
 */
#include "PagePreviews.h"

#include "PreviewWorld.h"

#include "talvero/AppEnvironment.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/MainTask.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/ModelInstallState.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/RecorderError.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/ui/HistoryPage.h"
#include "talvero/ui/HomePage.h"
#include "talvero/ui/InsightsPage.h"

#include "talvero/pages/StoreIndexes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <chrono>

namespace talvero::ui {

namespace {

// 2026-03-31 10:00 in Berlin (UTC+2).
const pages::TimePoint kPreviewNow{std::chrono::seconds(1774944000)};

// The clock is a function that returns the same constant at each call, so the time a page reads
// doesn't move while it is being drawn.
pages::DateEnvironment previewDates() { return {"en_US", "Europe/Berlin", [] { return kPreviewNow; }}; }

// One row of the sample table, holding pointers to string literals. An empty raw text means it
// equals the final text, while a null notes pointer means there are none; raw itself must not be
// null, because its first character is read.
struct PreviewRecord {
    const char* text;
    const char* raw;
    int minutesAgo;
    double duration;
    const char* language;
    const char* source;
    const char* app;
    bool favourite;
    const char* notes;
};

// Fills the store with rows dated back from the fixed moment. The 25-minute row lands at 09:35 the
// same day and the 13-hour row (780 minutes) at 21:00 the evening before. The offsets are elapsed
// time, not calendar days: the nine-day row is 216 hours back, across the change to summer time,
// so it reads 09:00 on 22 March in Berlin, not 10:00.
void addPreviewRecords(ModelContext& context) {
    const PreviewRecord records[] = {
        {"Can you send the launch notes to Maren before Friday? I want one more pass on the pricing section.",
         "can you send the the launch notes to maren before friday um i want one more pass on the pricing section",
         25, 8.4, "auto", "dictation", "Slack", false, nullptr},
        {"Reminder: book the room for the design review.", "", 95, 3.1, "en", "live", "Mail", true, nullptr},
        {"Ideas for the onboarding: shorter first step, a sample recording, and a clear shortcut hint.", "", 60 * 13,
         12.5, "en", "note", "", false, "Bring this up on Thursday."},
        {"Quarterly interview with the support team", "", 60 * 26, 310, "auto", "file", "Interview.M4A", false, nullptr},
        {"Thanks, that works for me. Let's ship it tomorrow morning.", "", 60 * 30, 4.2, "de", "dictation",
         "iPhone companion", false, nullptr},
        {"Fix the flaky test in the download module and rerun the suite.", "", 60 * 50, 5.5, "en", "dictation",
         "Terminal", false, nullptr},
        {"Dear Jonas, thank you for the quick answer.", "", 60 * 74, 6.0, "en", "dictation", "Mail", false, nullptr},
        {"Summary of the planning call.", "", 60 * 24 * 9, 44, "auto", "live", "Notes", false, nullptr},
    };
    for (const PreviewRecord& preview : records) {
        TranscriptRecord::Values values;
        values.id = Uuid::random();
        values.text = preview.text;
        // Only the first row has a raw text of its own, with doubled and filler words; the others
        // fall back to the final text.
        values.rawText = *preview.raw ? preview.raw : preview.text;
        values.createdAt = kPreviewNow - std::chrono::minutes(preview.minutesAgo);
        values.duration = preview.duration;
        values.language = preview.language;
        values.modelID = "parakeet-ultra";
        values.sourceRaw = preview.source;
        // A row without an app, such as the onboarding note, gets an empty string here.
        values.appName = std::string(preview.app);
        values.isFavorite = preview.favourite;
        // Tested first because building a std::string from a null pointer is undefined.
        if (preview.notes) values.notes = std::string(preview.notes);
        context.insert(std::make_shared<TranscriptRecord>(std::move(values)));
    }
    // One save after the loop covers all the rows.
    context.save();
}

// The indexes made before the page, so the shot shows the figures rather
// than the moment they are added up.
void makeReadyIndexes(PreviewWorld& world) {
    // Kept in the world, not in a local, so the indexes that were waited for outlive this
    // function.
    world.indexes = std::make_shared<pages::StoreIndexes>(world.container->mainContext(), previewDates());
    const auto history = world.indexes->history();
    const auto insights = world.indexes->insights();
    QElapsedTimer waited;
    waited.start();
    // Either index being unready keeps the loop going. Events are processed here because no event
    // loop may be running yet, and work queued to this thread would otherwise not be delivered.
    // The wait ends after 60,000 ms at the latest, and the function then returns as usual, so a
    // builder can't hang. A QCoreApplication must exist before this is called.
    while (!(history->ready() && insights->ready()) && waited.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

}  // namespace

QWidget* makeHistoryPreview() {
    auto world = std::make_shared<PreviewWorld>();
    addPreviewRecords(world->container->mainContext());
    makeReadyIndexes(*world);
    return hostPreview(world, makeHistoryPage, previewDates());
}

QWidget* makeHistoryLongNamePreview() {
    auto world = std::make_shared<PreviewWorld>();
    ModelContext& context = world->container->mainContext();
    addPreviewRecords(context);
    // The newest, so it is the one shown: a phone recording imported under its own long name.
    TranscriptRecord::Values values;
    values.id = Uuid::random();
    values.text = "Budget first, then hiring. The offsite moves to the second week of May.";
    values.rawText = "budget first then hiring the offsite moves to the second week of may";
    // Five minutes back is 09:55, later than the newest sample row at 09:35, which puts this
    // record first by date.
    values.createdAt = kPreviewNow - std::chrono::minutes(5);
    values.duration = 312;
    values.language = "en";
    values.modelID = "parakeet-v3";
    values.sourceRaw = "file";
    values.appName = std::string("Quarterly review with the whole support team and the partners from Lyon, recorded "
                                 "in the big meeting room (second half).m4a");
    context.insert(std::make_shared<TranscriptRecord>(std::move(values)));
    // The sample rows were saved by their own function; this save is for the added record and
    // comes before the indexes are made.
    context.save();
    makeReadyIndexes(*world);
    return hostPreview(world, makeHistoryPage, previewDates());
}

QWidget* makeInsightsPreview() {
    auto world = std::make_shared<PreviewWorld>();
    addPreviewRecords(world->container->mainContext());
    makeReadyIndexes(*world);
    return hostPreview(world, makeInsightsPage, previewDates());
}

namespace {

// `microphone`: how the sound server answers; `modelInstalled`: the default model's state.
QWidget* homePreview(platform::audio::CaptureAccess microphone, bool modelInstalled) {
    auto world = std::make_shared<PreviewWorld>();
    addPreviewRecords(world->container->mainContext());
    PreviewDesktop desktop;
    desktop.microphone = microphone;
    world->makeEnvironment(desktop);
    if (modelInstalled) {
        const auto& services = world->env->services();
        // The id is resolved through the settings instead of being written out, so the model
        // marked as installed is the one the default setting selects.
        const std::string id = ModelDescriptor::selected(services.settings->defaultModelID.get()).id;
        // The state map and the set of installed ids are separate values, so both are set to agree
        // on the same model.
        services.modelStore->states.set({{id, ModelInstallState::installed()}});
        services.modelStore->installedIDs.set({id});
    }
    // The same words as the first sample record, so the last result and the newest transcript
    // match.
    world->env->lastCleaned.set("Can you send the launch notes to Maren before Friday? I want one more pass on the "
                                "pricing section.");
    return hostPreview(world, makeHomePage, previewDates());
}

}  // namespace

// Microphone access is granted but no model is marked as installed.
QWidget* makeHomePreview() { return homePreview(platform::audio::CaptureAccess::granted, false); }

// The model is marked as installed here, leaving the microphone's answer as the one thing that
// varies between calls.
QWidget* makeHomePreviewWithMicrophone(platform::audio::CaptureAccess microphone) {
    return homePreview(microphone, true);
}

QWidget* makeHomeSilentMicrophonePreview() {
    auto world = std::make_shared<PreviewWorld>();
    addPreviewRecords(world->container->mainContext());
    world->makeEnvironment();
    // Set directly, with no recording started; the message is the text the recorder's own error
    // type builds from the device name and the reason.
    world->env->state.set(RecordingState::failed(
        RecorderError::captureFailed("Webcam C270 Analog Mono", "no audio arrived from the input source").what()));
    return hostPreview(world, makeHomePage, previewDates());
}

}  // namespace talvero::ui

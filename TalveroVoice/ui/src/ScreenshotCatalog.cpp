/*
 * Lists the screenshots as rows of a name, a size and a function that builds the widget to show.
 * The list is put together in three stages whose order matters: the rows written out here, then
 * narrow twins of selected pages, then the rows appendShellScreenshots adds. The rows here hold
 * the functions without calling them, so listing them builds none of their widgets.
 */
#include "talvero/ui/ScreenshotCatalog.h"

#include "talvero/ui/KitSheet.h"

#include "AlertSheet.h"
#include "CapsulePreviews.h"
#include "NotesCalendarPreviews.h"
#include "PagePreviews.h"
#include "SettingsPreviews.h"
#include "ShellScreenshots.h"
#include "ToolPagePreviews.h"
#include "TranscribePreviews.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

namespace talvero::ui {

// Built on the first call and kept for the life of the program, so the reference stays valid. That
// first call needs the QApplication to exist, since the style supplies the scroll bar's width; a
// style set later does not change the narrow sizes.
const std::vector<Screenshot>& screenshotCatalog() {
    static const std::vector<Screenshot> catalog = [] {
        std::vector<Screenshot> rows{
            {"kit-sheet", QSize(1240, 1480), [] { return static_cast<QWidget*>(new KitSheet); }},
            {"capsule-recording", QSize(480, 200), makeRecordingCapsulePreview},
            {"capsule-live", QSize(480, 200), makeLiveCapsulePreview},
            {"capsule-status", QSize(360, 100), makeStatusCapsulePreview},
            {"capsule-status-refused", QSize(360, 140), makeRefusedStatusCapsulePreview},
            {"capsule-no-compositor", QSize(480, 300), makeUncompositedCapsulesPreview},
            {"home", QSize(1240, 1100), makeHomePreview},
            {"home-silent-microphone", QSize(1240, 1100), makeHomeSilentMicrophonePreview},
            {"history", QSize(1240, 900), makeHistoryPreview},
            {"history-long-name", QSize(1240, 900), makeHistoryLongNamePreview},
            {"insights", QSize(1240, 1100), makeInsightsPreview},
            {"models", QSize(1240, 860), makeModelsPreview},
            {"vocabulary", QSize(1240, 900), makeVocabularyPreview},
            {"vocabulary-duplicate", QSize(1240, 900), makeVocabularyDuplicatePreview},
            {"vocabulary-long-term-narrow", QSize(708, 600), makeVocabularyLongTermPreview},
            {"vocabulary-editor", QSize(420, 300), makeVocabularyEditorPreview},
            {"confirmation-sheet", QSize(420, 141),
             [] {
                 // The cast gives the lambda the return type QWidget*, like the named functions in
                 // the other rows.
                 return static_cast<QWidget*>(new AlertSheet(nullptr, "Delete all transcripts?",
                                                             "All local transcripts will be removed. This cannot be "
                                                             "undone.",
                                                             QString("Delete everything")));
             }},
            {"style", QSize(1240, 900), makeStylePreview},
            {"transcribe", QSize(1240, 900), makeTranscribePreview},
            {"transcribe-empty", QSize(1240, 900), makeTranscribeEmptyPreview},
            {"transcribe-not-audio", QSize(1240, 1000), makeTranscribeNotAudioPreview},
            {"note-taker", QSize(1240, 860), makeNoteTakerPreview},
            {"calendar", QSize(1240, 900), makeCalendarPreview},
            {"calendar-connect", QSize(1240, 500), makeCalendarConnectPreview},
            {"calendar-broken", QSize(1240, 600), makeCalendarBrokenPreview},
            {"settings-essentials", QSize(1000, 1500), [] { return makeSettingsPreview(pages::SettingsPane::essentials); }},
            {"settings-audio", QSize(1000, 1260), [] { return makeSettingsPreview(pages::SettingsPane::audio); }},
            {"settings-app", QSize(1000, 1000), [] { return makeSettingsPreview(pages::SettingsPane::app); }},
            {"settings-privacy", QSize(1000, 900), [] { return makeSettingsPreview(pages::SettingsPane::privacy); }},
        };
        // The pages at full length in the width the smallest window leaves them
        // (940 less the sidebar's 232 and the page's scroll bar).
        const int narrow = 940 - 232 - QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Compared with the whole name, so "home" gets a narrow twin and "home-silent-microphone"
        // does not. A name here that matches no row is passed over silently; rename a page in both
        // places.
        const std::vector<QString> pageShots{"home",        "history",   "history-long-name", "insights", "models",
                                             "vocabulary",  "style",     "transcribe",     "note-taker",
                                             "calendar",    "settings-essentials", "settings-audio",
                                             "settings-app", "settings-privacy"};
        // Taken before the loop because the loop appends to the same vector; the twins are not
        // visited in their turn.
        const std::size_t pageRows = rows.size();
        for (std::size_t i = 0; i < pageRows; ++i) {
            const Screenshot shot = rows[i];  // a copy: the vector grows
            if (std::find(pageShots.begin(), pageShots.end(), shot.name) == pageShots.end()) continue;
            // With a scroll bar of 14 the width is 694, so "home" at 1240 by 1100 gains
            // "home-narrow" at 694 by 1700. The extra 600 leaves room for content that grows
            // taller as it wraps, and the page is built by the same function.
            rows.push_back({shot.name + "-narrow", QSize(narrow, shot.size.height() + 600), shot.make});
        }
        // Comes after the loop, so the rows added here get no narrow twins from it, whatever their
        // names.
        appendShellScreenshots(rows);
        return rows;
    }();
    return catalog;
}

}  // namespace talvero::ui

#pragma once
// What the home, history and insights pages are built from: the application,
// the store's context, dates, page switching and the dialogs. The shell's
// router fills one and calls the page factories (HomePage.h, HistoryPage.h,
// InsightsPage.h). Empty functions fall back to Qt's standard dialogs and
// clipboard, or do nothing. Main thread only.

#include "platform/observe/Observable.h"
#include "talvero/AppSection.h"
#include "talvero/pages/DateEnvironment.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace sembrel {
class LinkServer;
}

namespace talvero {
class AppEnvironment;
class ModelContext;
}  // namespace talvero
namespace talvero::pages {
class StoreIndexes;
}

// The note taker's and the calendar page's services.
namespace talvero {
class CalendarService;
class NotificationCenter;
class TimerScheduler;
}  // namespace talvero

namespace talvero::ui {

struct PageServices {
    std::shared_ptr<AppEnvironment> env;  // the home page needs it; history and insights work without
    ModelContext* context = nullptr;      // the store's main context (required); outlives the pages
    // History's and Insights' indexes, kept by the application for the life
    // of the store so that every visit shares them; none: a page makes its own.
    std::shared_ptr<pages::StoreIndexes> indexes;
    pages::DateEnvironment dates;         // locale, zone and clock of every date shown
    std::function<void(AppSection)> select;  // switches the window's page

    // The save dialog: a path for the proposed name ("Plain text (*.txt)"), none on cancel.
    std::function<std::optional<std::filesystem::path>(QWidget*, const QString& proposedName)> chooseSaveFile;
    // The open dialog: the chosen files (one unless `several`) for a name filter
    // ("Audio files (*.wav *.mp3)"), none on cancel.
    std::function<std::vector<std::filesystem::path>(QWidget*, const QString& nameFilter, bool several)> chooseOpenFiles;
    // An alert with a title and a message.
    std::function<void(QWidget*, const QString& title, const QString& message)> alert;
    // A confirmation with a destructive action; true when it was chosen.
    std::function<bool(QWidget*, const QString& title, const QString& message, const QString& action)> confirm;
    // (old text, new text): learns corrections from a saved edit.
    std::function<void(const std::string&, const std::string&)> learnCorrections;
    // Puts the text at the cursor of the frontmost application (here: copies it).
    std::function<void(const std::string&)> insertText;
    // Replaces the clipboard's contents with plain text.
    std::function<void(const QString&)> copyToClipboard;

    // The phone-link server the home page's card follows and the settings page pairs with;
    // none: no phone link.
    std::shared_ptr<sembrel::LinkServer> companion;
    // Transcribes the sample recording as a file (nothing when it is missing).
    std::function<void()> transcribeSample;
    // Asks the desktop for Accessibility trust (the permissions are refreshed after it).
    std::function<void()> requestAccessibility;

    // The calendar page reads it (required there); its chooser is calendarFileChooser().
    std::shared_ptr<CalendarService> calendar;
    // Runs the note taker's "Saved" timeout; null: the Qt event loop.
    std::shared_ptr<TimerScheduler> scheduler;
    // Where the application's activation is announced; null: the default centre.
    NotificationCenter* notifications = nullptr;
    // Whether a tray takes the icon now (Settings' "Tray icon" row); null: taken as there.
    const platform::Observable<bool>* trayPresent = nullptr;
};

// The defaults above for every empty function of `services`.
PageServices withDefaultDialogs(PageServices services);
// learnCorrections and transcribeSample from `services.env` (held weakly)
// where they are empty; nothing without an environment.
PageServices withEnvironmentOperations(PageServices services);

}  // namespace talvero::ui

// The standard dialogs the pages fall back to: confirmations and alerts that
// show their question in themselves, destructive confirmations that only a
// deliberate choice of the action confirms, and file dialogs that open in the home
// folder or the folder last used, never the process's working directory.
#include "talvero/ui/CalendarFileDialog.h"
#include "talvero/ui/PageServices.h"
#include "talvero/ui/SettingsPage.h"
#include "talvero/uikit/KitButton.h"

#include "TestSupport.h"
#include "TranscriptFixtures.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace standard_dialogs_tests {

namespace ui = talvero::ui;

// Runs `act` on the first shown modal dialog of type Dialog, from inside the
// event loop the dialog's exec() runs.
template <typename Dialog>
void whenShown(std::function<void(Dialog*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start(0);
}

QAbstractButton* buttonLabelled(QDialog* dialog, const QString& text) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text().remove('&') == text) return button;
    }
    return nullptr;
}

// The texts the dialog itself draws (not its window title, which a desktop
// without a window manager never shows).
std::string drawnTexts(QDialog* dialog) {
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
    }
    return texts.join(" | ").toStdString();
}

TEST(StandardDialogsTest, AConfirmationAsksInItselfAndOnlyItsActionConfirms) {
    const auto confirm = ui::withDefaultDialogs({}).confirm;
    const struct {
        const char* name;
        std::function<void(QDialog*)> answer;
        bool confirmed;
    } rows[] = {
        {"Return", [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Return); }, false},
        {"Enter", [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Enter); }, false},
        {"Escape", [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }, false},
        {"Space", [](QDialog* dialog) { QTest::keyClick(dialog->focusWidget(), Qt::Key_Space); }, false},
        {"Cancel clicked", [](QDialog* dialog) { buttonLabelled(dialog, "Cancel")->click(); }, false},
        {"Delete clicked", [](QDialog* dialog) { buttonLabelled(dialog, "Delete")->click(); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string shown;
        whenShown<QDialog>([&](QDialog* dialog) {
            shown = drawnTexts(dialog);
            row.answer(dialog);
        });
        EXPECT_EQ(confirm(nullptr, "Delete this transcript?", "This cannot be undone.", "Delete"), row.confirmed);
        EXPECT_EQ(shown, "Delete this transcript? | This cannot be undone.");
    }
}

// Every confirmation the pages ask asks before something goes: its Cancel,
// the default that Return chooses, is drawn as the default, and its action
// as destructive, never as the glowing primary button.
TEST(StandardDialogsTest, EveryConfirmationDrawsCancelAsTheDefaultAndItsActionAsDestructive) {
    const auto confirm = ui::withDefaultDialogs({}).confirm;
    const struct {
        const char* title;
        const char* action;
    } confirmations[] = {{"Delete all transcripts?", "Delete everything"},
                         {"Remove all downloaded models?", "Remove models"},
                         {"Remove model?", "Remove"},
                         {"Delete this transcript?", "Delete"},
                         {"Clear this transcript?", "Clear"}};
    for (const auto& row : confirmations) {
        SCOPED_TRACE(row.title);
        std::optional<talvero::uikit::ButtonStyle> cancelStyle;
        std::optional<talvero::uikit::ButtonStyle> actionStyle;
        bool cancelFocused = false;
        whenShown<QDialog>([&](QDialog* dialog) {
            auto* cancel = qobject_cast<talvero::uikit::KitButton*>(buttonLabelled(dialog, "Cancel"));
            auto* action = qobject_cast<talvero::uikit::KitButton*>(buttonLabelled(dialog, row.action));
            if (cancel) cancelStyle = cancel->buttonStyle();
            if (action) actionStyle = action->buttonStyle();
            cancelFocused = dialog->focusWidget() == cancel;
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        EXPECT_FALSE(confirm(nullptr, row.title, "", row.action));
        EXPECT_EQ(cancelStyle, talvero::uikit::ButtonStyle::signal);
        EXPECT_EQ(actionStyle, talvero::uikit::ButtonStyle::destructive);
        EXPECT_TRUE(cancelFocused);
    }
}

TEST(StandardDialogsTest, AnAlertShowsItsTitleInItselfAndReturnDismissesIt) {
    std::string shown;
    whenShown<QDialog>([&](QDialog* dialog) {
        shown = drawnTexts(dialog);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    ui::withDefaultDialogs({}).alert(nullptr, "Could not export the transcript", "The disk is full.");
    EXPECT_EQ(shown, "Could not export the transcript | The disk is full.");
}

TEST(StandardDialogsTest, ReturnInDeleteAllTranscriptsKeepsTheStore) {
    tvtest::ScratchDir scratch;
    tvtest::TranscriptFixtureStore store;
    store.add({"kept", "", tvtest::unixTime(1000)});
    store.context().save();
    ui::SettingsPageServices services;
    services.model.settings =
        std::make_shared<talvero::SettingsStore>(std::make_shared<talvero::IniUserDefaults>(scratch / "settings.ini"));
    services.model.context = &store.context();
    services.scheduler = std::make_shared<talvero::ManualTimerScheduler>();
    services.confirm = ui::withDefaultDialogs({}).confirm;
    ui::SettingsPage page(services);

    std::string shown;
    whenShown<QDialog>([&](QDialog* dialog) {
        shown = drawnTexts(dialog);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    page.confirmDeleteHistory();
    EXPECT_EQ(shown, "Delete all transcripts? | All local transcripts will be removed. This cannot be undone.");
    EXPECT_EQ(store.context().transcriptsNewestFirst().size(), 1u);

    whenShown<QDialog>([](QDialog* dialog) { buttonLabelled(dialog, "Delete everything")->click(); });
    page.confirmDeleteHistory();
    // The delete runs away from the event loop; the store empties when it ends.
    QTRY_VERIFY_WITH_TIMEOUT(!page.model().deletingTranscripts(), 60000);
    EXPECT_TRUE(store.context().transcriptsNewestFirst().empty());
}

// HOME pointed at a scratch folder for the test's life.
class ScratchHome {
public:
    ScratchHome() : previous_(qEnvironmentVariable("HOME")) {
        std::filesystem::create_directories(home());
        qputenv("HOME", QFile::encodeName(QString::fromStdString(home().string())));
    }
    ~ScratchHome() { qputenv("HOME", QFile::encodeName(previous_)); }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    std::filesystem::path home() const { return scratch_ / "home"; }
    QString folder(const std::string& relative = {}) const {
        return QDir::cleanPath(QString::fromStdString((relative.empty() ? home() : home() / relative).string()));
    }

private:
    tvtest::ScratchDir scratch_;
    QString previous_;
};

TEST(StandardDialogsTest, FileDialogsStartAtHomeThenInTheFolderLastUsed) {
    ScratchHome home;
    std::filesystem::create_directories(home.home() / "recordings");
    std::ofstream(home.home() / "recordings" / "talk.wav") << "RIFF";
    const auto services = ui::withDefaultDialogs({});

    // Nothing chosen yet in this run: the home folder, whatever the working directory.
    QString shownIn;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        shownIn = dialog->directory().absolutePath();
        dialog->selectFile(home.folder("recordings/talk.wav"));
        static_cast<QDialog*>(dialog)->accept();  // through the base: QFileDialog keeps it protected
    });
    const auto opened = services.chooseOpenFiles(nullptr, "Audio files (*.wav)", false);
    EXPECT_EQ(shownIn, home.folder());
    ASSERT_EQ(opened.size(), 1u);

    // The export proposes its name in the folder the import used.
    QString proposed;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        shownIn = dialog->directory().absolutePath();
        proposed = dialog->selectedFiles().value(0);
        dialog->reject();
    });
    EXPECT_EQ(services.chooseSaveFile(nullptr, "Transcript.txt"), std::nullopt);
    EXPECT_EQ(shownIn, home.folder("recordings"));
    EXPECT_EQ(proposed, home.folder("recordings/Transcript.txt"));

    // The calendar's dialog does not block; it opens there too.
    std::optional<std::vector<std::filesystem::path>> answered;
    ui::calendarFileChooser()([&](std::vector<std::filesystem::path> files) { answered = std::move(files); });
    QFileDialog* calendar = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) calendar = dialog;
    }
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->directory().absolutePath(), home.folder("recordings"));
    calendar->reject();
    EXPECT_EQ(answered, std::vector<std::filesystem::path>{});

    // A remembered folder that is gone gives home again.
    std::filesystem::remove_all(home.home() / "recordings");
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        shownIn = dialog->directory().absolutePath();
        dialog->reject();
    });
    EXPECT_TRUE(services.chooseOpenFiles(nullptr, "Audio files (*.wav)", true).empty());
    EXPECT_EQ(shownIn, home.folder());
}

// A page can be replaced while one of its dialogs waits for an answer (a
// section chosen behind it by a screen reader's action, a theme change):
// each dialog then goes with the page, unanswered, and nothing of it is
// freed twice or touched after (the sanitizers would end the test).
TEST(StandardDialogsTest, EveryDialogGoesWithAPageReplacedWhileItWaits) {
    ScratchHome home;
    const auto services = ui::withDefaultDialogs({});
    const std::vector<std::pair<std::string, std::function<bool(QWidget*)>>> dialogs{
        {"open", [&](QWidget* page) { return services.chooseOpenFiles(page, "Audio files (*.wav)", false).empty(); }},
        {"open several", [&](QWidget* page) { return services.chooseOpenFiles(page, "Audio files (*.wav)", true).empty(); }},
        {"save", [&](QWidget* page) { return !services.chooseSaveFile(page, "Transcript.txt").has_value(); }},
        {"confirm", [&](QWidget* page) { return !services.confirm(page, "Delete this transcript?", "Gone.", "Delete"); }},
        {"alert",
         [&](QWidget* page) {
             services.alert(page, "Could not export the transcript", "No room.");
             return true;
         }},
    };
    for (const auto& [name, ask] : dialogs) {
        SCOPED_TRACE(name);
        auto* page = new QWidget;
        page->resize(600, 400);
        page->show();
        const QPointer<QWidget> alive(page);
        // Replaced from inside the dialog's own event loop, as the window retires a page.
        whenShown<QDialog>([page](QDialog*) { page->deleteLater(); });
        EXPECT_TRUE(ask(page));
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// Which of `windows` Qt has told held by a modal dialog, and not let go since.
class BlockedWindows final : public QObject {
public:
    explicit BlockedWindows(std::vector<QWidget*> windows) {
        for (QWidget* window : windows) window->installEventFilter(this);
    }
    bool held(QWidget* window) const { return held_.count(window) > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked) held_.insert(watched);
        if (event->type() == QEvent::WindowUnblocked) held_.erase(watched);
        return false;
    }

private:
    std::set<QObject*> held_;
};

// A dialog waits over its own window only: the tray icon and the floating
// panels, windows of their own, still take the user's clicks meanwhile (the
// tray's Open and Quit among them), while the window under it takes none.
TEST(StandardDialogsTest, EveryDialogHoldsOnlyTheWindowItIsOver) {
    ScratchHome home;
    const auto services = ui::withDefaultDialogs({});
    const std::vector<std::pair<std::string, std::function<void(QWidget*)>>> dialogs{
        {"open", [&](QWidget* page) { services.chooseOpenFiles(page, "Audio files (*.wav)", false); }},
        {"save", [&](QWidget* page) { services.chooseSaveFile(page, "Transcript.txt"); }},
        {"confirm", [&](QWidget* page) { services.confirm(page, "Delete this transcript?", "Gone.", "Delete"); }},
        {"alert", [&](QWidget* page) { services.alert(page, "Could not export the transcript", "No room."); }},
    };
    for (const auto& [name, ask] : dialogs) {
        SCOPED_TRACE(name);
        QWidget window;
        window.resize(600, 400);
        window.show();
        QWidget elsewhere;  // the tray icon's window, a floating panel
        elsewhere.resize(40, 40);
        elsewhere.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
        // Qt tells each window its dialog holds from the user's input.
        BlockedWindows blocked({&window, &elsewhere});
        bool windowHeld = false;
        bool elsewhereHeld = false;
        whenShown<QDialog>([&](QDialog* dialog) {
            windowHeld = blocked.held(&window);
            elsewhereHeld = blocked.held(&elsewhere);
            dialog->reject();
        });
        ask(&window);
        EXPECT_TRUE(windowHeld) << "the window under the dialog took the user's input";
        EXPECT_FALSE(elsewhereHeld) << "another window of the application was held by the dialog";
    }
}

}  // namespace standard_dialogs_tests

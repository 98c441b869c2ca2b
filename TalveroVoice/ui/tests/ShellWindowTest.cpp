#include "talvero/pages/AboutModel.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/MicrophoneTexts.h"
#include "talvero/pages/OnboardingModel.h"
#include "talvero/pages/RootModel.h"
#include "talvero/pages/SidebarModel.h"
#include "talvero/ui/AboutView.h"
#include "talvero/ui/MainWindow.h"
#include "talvero/ui/OnboardingView.h"
#include "talvero/ui/ScreenshotCatalog.h"
#include "talvero/ui/ShellApplication.h"
#include "talvero/ui/SidebarView.h"
#include "talvero/ui/SingleInstanceGuard.h"
#include "talvero/ui/WebAddressOpener.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include "AlertSheet.h"
#include "NotesCalendarPreviews.h"
#include "PagePreviews.h"
#include "SettingsPreviews.h"
#include "ToolPagePreviews.h"
#include "TranscribePreviews.h"
#include "ShellFixture.h"
#include "WindowFit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <map>
#include <set>
#include <memory>

namespace shell_window_tests {

using talvero::AppSection;
using talvero::RecordingState;
namespace ui = talvero::ui;
namespace pages = talvero::pages;

class ShellWindowTest : public shelltest::ShellTest {
protected:
    ui::ShellContext context(std::vector<std::string> arguments = {"talvero-voice"}) {
        ui::ShellContext c = ui::shellContextOver(settings_, models(), permissions_, notifications_, scheduler_, state_,
                                                  listening_, liveStatus_, appearanceVersion_);
        c.operations = log_.operations();
        c.arguments = std::move(arguments);
        return c;
    }
    void settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::shared_ptr<talvero::ManualTimerScheduler> scheduler_ = std::make_shared<talvero::ManualTimerScheduler>();
    platform::Observable<RecordingState> state_;
    platform::Observable<bool> listening_{false};
    platform::Observable<std::string> liveStatus_{std::string("Off")};
    platform::Observable<int> appearanceVersion_{0};
};

TEST_F(ShellWindowTest, WithNoWindowOnlyOpenWindowActsAndANewWindowStartsOver) {
    settings_.hasCompletedOnboarding.set(true);
    ui::ShellApplication shell(context({"talvero-voice", "--section", "about"}));
    notifications_.post(talvero::notification::openModels);
    EXPECT_EQ(shell.window(), nullptr);
    notifications_.post(talvero::notification::openWindow);
    ASSERT_NE(shell.window(), nullptr);
    EXPECT_EQ(shell.window()->root().selection(), AppSection::about);
    EXPECT_NE(dynamic_cast<ui::AboutView*>(shell.window()->page()), nullptr);
    notifications_.post(talvero::notification::openModels);
    EXPECT_EQ(shell.window()->root().selection(), AppSection::models);

    auto* first = shell.window();
    first->close();  // deleted on close
    settle();
    EXPECT_EQ(shell.window(), nullptr);
    EXPECT_EQ(log_.calls, std::vector<std::string>{"bootstrap"});
    notifications_.post(talvero::notification::openWindow);
    ASSERT_NE(shell.window(), nullptr);
    EXPECT_EQ(shell.window()->root().selection(), AppSection::about);  // "--section" again
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"bootstrap", "bootstrap"}));
}

TEST_F(ShellWindowTest, TheStartUpThatCanWaitRunsOnceAfterTheFirstFrame) {
    settings_.hasCompletedOnboarding.set(true);
    ui::MainWindow window(context());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    EXPECT_EQ(log_.calls, std::vector<std::string>{"bootstrap"});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log_.calls.size() == 2; }, 5000));
    window.repaint();
    window.hide();
    window.show();
    settle();
    EXPECT_EQ(log_.calls, (std::vector<std::string>{"bootstrap", "finishBootstrap"}));
}

// Alt and a menu's letter opens that menu, as on every desktop: without a
// mouse the user still reaches Quit and the dictation items.
TEST_F(ShellWindowTest, EachMenuOfTheWindowOpensFromTheKeyboard) {
    settings_.hasCompletedOnboarding.set(true);
    std::set<int> letters;
    // A window of its own for each menu: the offscreen platform gives no
    // activation back after a popup closes.
    for (int index = 0; index < 2; ++index) {
        ui::MainWindow window(context());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const auto entries = window.menuBar()->actions();
        ASSERT_EQ(entries.size(), 2);
        QAction* entry = entries[index];
        SCOPED_TRACE(entry->text().toStdString());
        const QKeySequence mnemonic = QKeySequence::mnemonic(entry->text());
        ASSERT_FALSE(mnemonic.isEmpty());
        EXPECT_TRUE(letters.insert(mnemonic[0].key()).second) << "a letter two menus share";
        // A key goes where the focus is, as the desktop sends it.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(focus, mnemonic[0].key(), mnemonic[0].keyboardModifiers());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == entry->menu(); }, 5000));
        entry->menu()->close();
        settle();
    }
}

TEST_F(ShellWindowTest, ASecondLaunchOverARealSocketOpensAFreshWindow) {
    settings_.hasCompletedOnboarding.set(true);
    ui::ShellApplication shell(context());
    const QString path = QString::fromStdString((scratch_ / "guard.socket").string());
    ui::SingleInstanceGuard first(path);
    ASSERT_TRUE(first.listen()) << first.errorString().toStdString();
    QObject::connect(&first, &ui::SingleInstanceGuard::openRequested, &shell, &ui::ShellApplication::handleSecondLaunch);

    // Anything but "open" is ignored.
    QLocalSocket stranger;
    stranger.connectToServer(path);
    ASSERT_TRUE(stranger.waitForConnected(1000));
    stranger.write("close-everything");
    stranger.waitForBytesWritten(1000);
    for (int i = 0; i < 20; ++i) QTest::qWait(5);
    EXPECT_EQ(shell.window(), nullptr);

    ui::SingleInstanceGuard second(path);
    EXPECT_FALSE(second.listen());  // the first one answers
    std::thread launch([&] { EXPECT_TRUE(second.notifyRunningInstance()); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.window() != nullptr; }, 5000));
    launch.join();
    ASSERT_NE(shell.window(), nullptr);
    EXPECT_TRUE(shell.window()->isVisible());

    // A launch that asks for a page: the open window shows it.
    EXPECT_EQ(shell.window()->root().selection(), AppSection::home);
    std::thread about([&] { EXPECT_TRUE(second.notifyRunningInstance(1000, "about")); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.window()->root().selection() == AppSection::about; }, 5000));
    about.join();
    std::thread models([&] { EXPECT_TRUE(second.notifyRunningInstance(1000, "models")); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.window()->root().selection() == AppSection::models; }, 5000));
    models.join();
}

TEST_F(ShellWindowTest, AStaleSocketIsReplaced) {
    const QString path = QString::fromStdString((scratch_ / "stale.socket").string());
    {
        // A dead instance's socket file: the server object goes, the file stays.
        QLocalServer dead;
        dead.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(dead.listen(path));
    }
    ui::SingleInstanceGuard guard(path);
    EXPECT_FALSE(guard.notifyRunningInstance(200));
    EXPECT_TRUE(guard.listen()) << guard.errorString().toStdString();
}

TEST_F(ShellWindowTest, TheGuardsSocketIsTheUsersOnlyAndGoesWithIt) {
    const std::filesystem::path path = scratch_ / "own.socket";
    {
        ui::SingleInstanceGuard guard(QString::fromStdString(path.string()));
        ASSERT_TRUE(guard.listen()) << guard.errorString().toStdString();
        const auto permissions = std::filesystem::status(path).permissions();
        EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none);
        EXPECT_TRUE(guard.listen());  // already listening
        // The folder it was made in is gone.
        for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
            EXPECT_NE(entry.path().filename().string().rfind(".talvero-", 0), 0U) << entry.path();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The page starts over in the new appearance; the section and the Tools
// group's fold stay as the user left them, open or folded.
TEST_F(ShellWindowTest, AppearanceChangeKeepsTheSectionAndTheToolsFoldAndResetsThePage) {
    settings_.hasCompletedOnboarding.set(true);
    int version = 0;
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "Tools open" : "Tools folded");
        ui::MainWindow window(context({"x", "--section", "calendar"}));
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        EXPECT_TRUE(window.sidebar()->model().showTools());
        window.sidebar()->toolsButton()->click();
        EXPECT_FALSE(window.sidebar()->model().showTools());
        if (open) window.sidebar()->toolsButton()->click();
        window.sidebar()->rows().front()->click();  // Home
        window.sidebar()->model().choose(AppSection::about);
        QWidget* pageBefore = window.page();
        appearanceVersion_.set(++version);
        settle();
        EXPECT_EQ(window.root().selection(), AppSection::about);
        EXPECT_NE(window.page(), pageBefore);
        EXPECT_EQ(window.sidebar()->model().showTools(), open);
        // Exactly one row drawn selected, the current one.
        int selected = 0;
        for (auto* row : window.sidebar()->rows()) {
            if (row->isSelectedRow()) {
                ++selected;
                EXPECT_EQ(row->section(), AppSection::about);
            }
        }
        EXPECT_EQ(selected, 1);
    }
}

// What a row looked like each time it was painted.
class RowPaints : public QObject {
public:
    std::vector<bool> selected;  // the row's selected state at each paint

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) selected.push_back(static_cast<ui::SidebarRow*>(watched)->isSelectedRow());
        return QObject::eventFilter(watched, event);
    }
};

// A click on a sidebar row is drawn in the sidebar before the page is made,
// however long the page takes: the page factory finds the row already
// painted as selected, for every section, Tools open or not, from any page.
TEST_F(ShellWindowTest, TheSidebarShowsTheChoiceBeforeThePageIsMade) {
    settings_.hasCompletedOnboarding.set(true);
    auto c = context();
    std::map<AppSection, RowPaints*> watching;
    std::vector<std::pair<AppSection, bool>> made;  // section, its row painted selected by then
    c.makePage = [&](AppSection section) -> QWidget* {
        const auto found = watching.find(section);
        const bool painted = found != watching.end() && !found->second->selected.empty() &&
                             found->second->selected.back();
        made.emplace_back(section, painted);
        return nullptr;
    };
    ui::MainWindow window(c);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    settle();
    const auto click = [&](AppSection section) {
        settle();
        ui::SidebarRow* row = nullptr;
        for (auto* candidate : window.sidebar()->rows()) {
            if (candidate->section() == section) row = candidate;
        }
        ASSERT_NE(row, nullptr) << rawValue(section);
        auto paints = std::make_unique<RowPaints>();
        row->installEventFilter(paints.get());
        watching[section] = paints.get();
        made.clear();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        if (section == AppSection::home) {
            // The start page, kept between visits: shown again, not made.
            EXPECT_TRUE(made.empty());
            EXPECT_TRUE(!paints->selected.empty() && paints->selected.back());
            row->removeEventFilter(paints.get());
            watching.erase(section);
            return;
        }
        ASSERT_EQ(made.size(), 1U) << rawValue(section);
        EXPECT_EQ(made.front().first, section);
        EXPECT_TRUE(made.front().second) << rawValue(section) << ": the page was made before the row showed the choice";
        row->removeEventFilter(paints.get());
        watching.erase(section);
    };
    for (const AppSection section : {AppSection::history, AppSection::insights, AppSection::noteTaker,
                                     AppSection::settings, AppSection::about, AppSection::home, AppSection::history}) {
        click(section);
    }
    // The Tools rows, once the group is open.
    window.sidebar()->toolsButton()->click();
    for (const AppSection section : {AppSection::transcribe, AppSection::models, AppSection::calendar,
                                     AppSection::insights, AppSection::style}) {
        click(section);
    }
}

// What the sidebar draws: its visible rows and Tools buttons, top to bottom,
// whatever is still waiting for deletion included.
std::vector<std::string> drawnSidebar(ui::SidebarView& sidebar) {
    std::vector<std::pair<int, std::string>> drawn;
    for (auto* button : sidebar.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&sidebar) || button == sidebar.footerButton()) continue;
        std::string name = button->accessibleName().toStdString();
        if (auto* row = qobject_cast<ui::SidebarRow*>(button); row && row->isSelectedRow()) name += " *";
        drawn.emplace_back(button->mapTo(&sidebar, QPoint()).y(), name);
    }
    std::sort(drawn.begin(), drawn.end());
    std::vector<std::string> names;
    for (const auto& [y, name] : drawn) names.push_back(name);
    return names;
}

TEST_F(ShellWindowTest, TheSidebarDrawsOnlyItsRowsOnAFirstLaunchAndLaterOnes) {
    const std::vector<std::string> collapsed{"Home *", "Notes", "History", "Insights", "Tools", "Settings",
                                             "About"};
    for (const bool firstLaunch : {true, false}) {
        SCOPED_TRACE(firstLaunch ? "first launch" : "a later launch");
        settings_.hasCompletedOnboarding.set(!firstLaunch);
        ui::MainWindow window(context());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        ASSERT_EQ(window.onboarding() != nullptr, firstLaunch);
        if (firstLaunch) {
            window.onboarding()->skipButton()->click();
            settle();
        }
        ui::SidebarView& sidebar = *window.sidebar();
        EXPECT_EQ(drawnSidebar(sidebar), collapsed);

        // Expanded: the tools in place at once, one Tools header, nothing left
        // over (no event loop turns here, so nothing waiting to be deleted is gone).
        sidebar.toolsButton()->click();
        EXPECT_EQ(drawnSidebar(sidebar),
                  (std::vector<std::string>{"Home *", "Notes", "History", "Insights", "Tools", "Transcribe",
                                            "Calendar", "Vocabulary", "Style", "Models", "Settings", "About"}));
        // The selection follows the page shown, however it was reached.
        const std::vector<std::pair<std::function<void()>, std::string>> routes{
            {[&] { sidebar.rows()[5]->click(); }, "Calendar"},
            {[&] { notifications_.post(talvero::notification::openSettings); }, "Settings"},
            {[&] { notifications_.post(talvero::notification::openModels); }, "Models"},
            {[&] { sidebar.rows()[1]->click(); }, "Notes"},
        };
        for (const auto& [route, shown] : routes) {
            route();
            std::vector<std::string> selected;
            for (const auto& name : drawnSidebar(sidebar)) {
                if (name.ends_with(" *")) selected.push_back(name.substr(0, name.size() - 2));
            }
            EXPECT_EQ(selected, std::vector<std::string>{shown});
            EXPECT_EQ(talvero::title(window.root().selection()), shown);
        }
        sidebar.toolsButton()->click();
        EXPECT_EQ(drawnSidebar(sidebar), (std::vector<std::string>{"Home", "Notes *", "History", "Insights", "Tools",
                                                                   "Settings", "About"}));
        window.close();
        settle();
    }
}

TEST_F(ShellWindowTest, MenusInEveryRecordingState) {
    settings_.hasCompletedOnboarding.set(true);
    ui::ShellApplication shell(context());
    shell.openMainWindow();
    ui::MainWindow* window = shell.window();
    const struct {
        RecordingState state;
        const char* command;
        const char* tray;
        bool cancel;
        const char* call;
    } rows[] = {
        {RecordingState::idle(), "Start Dictation", "Start Dictation", false, "toggleDictation"},
        {RecordingState::failed("Nothing was heard."), "Start Dictation", "Start Dictation", false, "toggleDictation"},
        {RecordingState::requestingPermission(), "Cancel Transcription", "Cancel Transcription", true,
         "cancelDictation"},
        {RecordingState::recording(), "Stop and Transcribe", "Stop Dictation", true, "stopRecording"},
        {RecordingState::transcribing(), "Cancel Transcription", "Cancel Transcription", true, "cancelDictation"},
    };
    for (const auto& row : rows) {
        state_.set(row.state);
        EXPECT_EQ(window->dictationAction()->text(), row.command);
        EXPECT_EQ(window->cancelAction()->isEnabled(), row.cancel);
        const auto trayActions = shell.menuContent().menu()->actions();
        EXPECT_EQ(trayActions[0]->text(), row.tray);
        EXPECT_EQ(trayActions[1]->isEnabled(), row.cancel);
        log_.calls.clear();
        window->dictationAction()->trigger();
        trayActions[0]->trigger();
        EXPECT_EQ(log_.calls, (std::vector<std::string>{row.call, row.call})) << row.command;
        // Escape acts only while "Cancel Recording" is enabled.
        log_.calls.clear();
        window->cancelAction()->activate(QAction::Trigger);
        EXPECT_EQ(log_.calls.size(), row.cancel ? 1u : 0u) << row.command;
    }
    const auto trayActions = shell.menuContent().menu()->actions();
    EXPECT_EQ(trayActions[4]->text(), "Live listening is off");
    EXPECT_FALSE(trayActions[4]->isEnabled());
    listening_.set(true);
    liveStatus_.set("Paused while audio plays");
    EXPECT_EQ(shell.menuContent().menu()->actions()[4]->text(), "Paused while audio plays");
    EXPECT_EQ(window->liveAction()->text(), "Stop Live Listening");
}

TEST_F(ShellWindowTest, TheGuideOpensAtStartUpIgnoresEscapeAndEndsBySkip) {
    ui::MainWindow window(context());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    ASSERT_NE(window.onboarding(), nullptr);
    ui::OnboardingView* guide = window.onboarding();
    QTest::keyClick(guide, Qt::Key_Escape);
    guide->reject();
    EXPECT_TRUE(guide->isVisible());
    // A page notification changes the page under the sheet.
    notifications_.post(talvero::notification::openSettings);
    EXPECT_EQ(window.root().selection(), AppSection::settings);
    guide->skipButton()->click();
    settle();
    EXPECT_EQ(window.onboarding(), nullptr);
    EXPECT_TRUE(settings_.hasCompletedOnboarding.get());
}

TEST_F(ShellWindowTest, TheGuideIsOnTopAndFocusedWheneverTheWindowComesForward) {
    // The guide opens while the window is being shown, before the window is
    // up; a desktop without a window manager would leave it underneath.
    ui::ShellApplication shell(context());
    notifications_.post(talvero::notification::openWindow);
    ASSERT_NE(shell.window(), nullptr);
    ui::OnboardingView* guide = shell.window()->onboarding();
    ASSERT_NE(guide, nullptr);
    settle();
    EXPECT_EQ(QApplication::activeWindow(), guide);

    // Brought forward again (a second launch, the tray's "Open"): the guide stays over it.
    shell.handleSecondLaunch();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), guide);
    // Activated under the guide (a window manager's late activation).
    shell.window()->activateWindow();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), guide);

    // Asked for again from the menu after it was skipped.
    guide->skipButton()->click();
    settle();
    ASSERT_EQ(shell.window()->onboarding(), nullptr);
    notifications_.post(talvero::notification::openOnboarding);
    notifications_.post(talvero::notification::openWindow);
    ASSERT_NE(shell.window()->onboarding(), nullptr);
    settle();
    EXPECT_EQ(QApplication::activeWindow(), shell.window()->onboarding());
}

// Quit from the tray and from the window's File menu, whatever is open: the
// guide (which refuses a close), a confirmation waiting in its own event
// loop, both, a recording. The application's loop ends every time, nothing
// is confirmed on the way, and an unfinished guide comes back next time.
TEST_F(ShellWindowTest, QuitEndsTheApplicationFromEveryState) {
    enum class Open { nothing, guide, confirmation, guideAndConfirmation, recording };
    enum class From { tray, fileMenu };
    const struct {
        const char* name;
        Open open;
    } states[] = {{"nothing open", Open::nothing},
                  {"guide open", Open::guide},
                  {"confirmation open", Open::confirmation},
                  {"guide and a confirmation", Open::guideAndConfirmation},
                  {"recording", Open::recording}};
    for (const From from : {From::tray, From::fileMenu}) {
        for (const auto& state : states) {
            SCOPED_TRACE(std::string(state.name) + (from == From::tray ? ", tray" : ", File menu"));
            const bool guide = state.open == Open::guide || state.open == Open::guideAndConfirmation;
            const bool confirmation = state.open == Open::confirmation || state.open == Open::guideAndConfirmation;
            settings_.hasCompletedOnboarding.set(!guide);
            state_.set(state.open == Open::recording ? RecordingState::recording() : RecordingState::idle());
            ui::ShellContext quitting = context();
            quitting.operations.quit = ui::quitApplication;
            ui::ShellApplication shell(quitting);
            shell.openMainWindow();
            ui::MainWindow* window = shell.window();
            ASSERT_NE(window, nullptr);
            settle();
            ASSERT_EQ(window->onboarding() != nullptr, guide);

            std::optional<bool> confirmed;
            QAction* quit = nullptr;
            if (from == From::tray) {
                quit = shell.menuContent().menu()->actions().back();
            } else {
                for (QAction* item : window->menuBar()->actions().front()->menu()->actions()) {
                    if (item->text() == "Quit Talvero Vurer") quit = item;
                }
            }
            ASSERT_NE(quit, nullptr);
            ASSERT_EQ(quit->text(), "Quit Talvero Vurer");
            // Quit once what the state opens is up; a confirmation runs its own loop.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (confirmation && !QApplication::activeModalWidget()) return;
                poll.stop();
                quit->trigger();
            });
            if (confirmation) {
                QTimer::singleShot(0, window, [&] {
                    confirmed = ui::confirmInSheet(window, "Delete everything?", "All of it.", "Delete");
                });
            }
            poll.start(10);
            // Should the quit not end the loop, the test ends it with another code.
            QTimer giveUp;
            giveUp.setSingleShot(true);
            QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(99); });
            giveUp.start(30000);
            EXPECT_EQ(QApplication::exec(), 0);
            if (confirmation) EXPECT_EQ(confirmed, std::optional<bool>(false));
            EXPECT_EQ(settings_.hasCompletedOnboarding.get(), !guide);
        }
    }
    // The next start shows the guide that was not finished.
    settings_.hasCompletedOnboarding.set(false);
    ui::MainWindow again(context());
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    again.show();
    EXPECT_NE(again.onboarding(), nullptr);
}

// A minimised window comes back, unminimised, from every way in: the tray's
// "Open", a second start, the "talvero.open.window" notification; the guide
// over it too.
TEST_F(ShellWindowTest, AMinimisedWindowIsRestoredByOpenAndBySecondStart) {
    const struct {
        const char* name;
        std::function<void(ui::ShellApplication&)> open;
    } ways[] = {
        {"tray Open",
         [](ui::ShellApplication& shell) {
             for (QAction* item : shell.menuContent().menu()->actions()) {
                 if (item->text() == "Open Talvero Vurer") item->trigger();
             }
         }},
        {"second start", [](ui::ShellApplication& shell) { shell.handleSecondLaunch(); }},
        {"open notification", [this](ui::ShellApplication&) { notifications_.post(talvero::notification::openWindow); }},
    };
    for (const bool guide : {false, true}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (guide ? ", guide open" : ""));
            settings_.hasCompletedOnboarding.set(!guide);
            ui::ShellApplication shell(context());
            shell.openMainWindow();
            ui::MainWindow* window = shell.window();
            settle();
            window->showMinimized();
            if (guide) window->onboarding()->showMinimized();
            settle();
            ASSERT_TRUE(window->isMinimized());
            way.open(shell);
            settle();
            ASSERT_EQ(shell.window(), window);  // the same window, not a new one
            EXPECT_FALSE(window->isMinimized());
            EXPECT_TRUE(window->isVisible());
            if (guide) {
                ASSERT_NE(window->onboarding(), nullptr);
                EXPECT_FALSE(window->onboarding()->isMinimized());
                EXPECT_EQ(QApplication::activeWindow(), window->onboarding());
            } else {
                EXPECT_EQ(QApplication::activeWindow(), window);
            }
        }
    }
}

// The window opens inside the screen's free area with the title bar
// counted, at its preferred size where that fits, and its minimum never
// pushes it off a small screen.
TEST(WindowFitTest, TheWindowFitsEveryScreenWithItsFrame) {
    const QSize preferred(1200, 800);
    const QSize minimum(940, 640);
    const QRect screens[] = {{0, 0, 1920, 1080}, {0, 0, 1366, 768}, {0, 0, 1280, 720}, {0, 0, 1024, 600},
                             {0, 0, 800, 600},   {1920, 0, 1280, 720}};
    const QMargins panels[] = {{0, 0, 0, 0}, {0, 0, 0, 40}, {0, 27, 0, 0}, {48, 0, 0, 0}};
    const QMargins frames[] = {{0, 0, 0, 0}, {1, 22, 1, 1}, {4, 40, 4, 4}, {0, 37, 0, 0}};
    for (const QRect& screen : screens) {
        for (const QMargins& panel : panels) {
            for (const QMargins& frame : frames) {
                const QRect available = screen.marginsRemoved(panel);
                SCOPED_TRACE(std::to_string(available.width()) + "x" + std::to_string(available.height()) +
                             " frame top " + std::to_string(frame.top()));
                const ui::WindowFit fit = ui::fitWindow(preferred, minimum, available, frame);
                const QSize framed = fit.size.grownBy(frame);
                EXPECT_LE(framed.width(), available.width());
                EXPECT_LE(framed.height(), available.height());
                EXPECT_LE(fit.minimum.width(), fit.size.width());
                EXPECT_LE(fit.minimum.height(), fit.size.height());
                const bool roomy = available.width() >= preferred.width() + frame.left() + frame.right() &&
                                   available.height() >= preferred.height() + frame.top() + frame.bottom();
                if (roomy) EXPECT_EQ(fit.size, preferred);
                // As large as the area allows otherwise, in each direction.
                EXPECT_TRUE(fit.size.width() == preferred.width() || framed.width() == available.width());
                EXPECT_TRUE(fit.size.height() == preferred.height() || framed.height() == available.height());
                if (fit.size.width() >= minimum.width() && fit.size.height() >= minimum.height()) {
                    EXPECT_EQ(fit.minimum, minimum);
                }
                // Wherever the window manager first put the frame, it is moved inside.
                for (const QPoint at : {available.topLeft(), QPoint(available.right() - 100, available.bottom() - 50),
                                        QPoint(available.left() - 300, available.top() - 20)}) {
                    const QPoint placed = ui::placeInside(QRect(at, framed), available);
                    EXPECT_TRUE(available.contains(QRect(placed, framed)));
                }
            }
        }
    }
}

// Screens changed under a floating panel (one shrunk, moved, added or
// gone): the screen holding most of it takes it, wholly, moved as little as
// that takes; one already wholly on a screen stays. TV_PANEL_SCREEN_SEED
// sets the seed, TV_PANEL_SCREEN_CASES the cases.
TEST(WindowFitTest, APanelIsKeptWhollyOnTheScreenHoldingMostOfIt) {
    const char* seedText = std::getenv("TV_PANEL_SCREEN_SEED");
    const char* casesText = std::getenv("TV_PANEL_SCREEN_CASES");
    const unsigned long long seed = seedText && *seedText ? std::strtoull(seedText, nullptr, 10) : std::random_device{}();
    const unsigned long long cases = casesText && *casesText ? std::strtoull(casesText, nullptr, 10) : 2000;
    SCOPED_TRACE("TV_PANEL_SCREEN_SEED=" + std::to_string(seed));
    std::mt19937_64 draw(seed);
    const auto between = [&](int low, int high) { return low + static_cast<int>(draw() % (high - low + 1)); };
    for (unsigned long long i = 0; i < cases; ++i) {
        // Side by side, left to right, each less a panel along one edge.
        std::vector<QRect> areas;
        int left = between(-2000, 0);
        const int count = between(1, 3);
        for (int n = 0; n < count; ++n) {
            const QRect screen(left, between(-300, 300), between(640, 2560), between(480, 1600));
            const int strut = between(0, 48);
            const QMargins panels[] = {{0, strut, 0, 0}, {0, 0, 0, strut}, {strut, 0, 0, 0}, {0, 0, strut, 0}};
            areas.push_back(screen.marginsRemoved(panels[draw() % 4]));
            left = screen.right() + 1;
        }
        const QRect fallback = areas[draw() % areas.size()];
        // The panel fits every screen's free area (a 640-wide screen less a
        // 48-wide panel leaves 592): one larger cannot be wholly on any.
        int narrowest = 600, lowest = 400;
        for (const QRect& free : areas) {
            narrowest = std::min(narrowest, free.width());
            lowest = std::min(lowest, free.height());
        }
        const QRect panel(between(-3000, 6000), between(-1000, 2500), between(1, narrowest), between(1, lowest));
        const QRect area = ui::areaHolding(panel, areas, fallback);
        const QRect kept(ui::placeInside(panel, area), panel.size());
        SCOPED_TRACE("case " + std::to_string(i) + ": panel at " + std::to_string(panel.x()) + "," +
                     std::to_string(panel.y()) + " " + std::to_string(panel.width()) + "x" +
                     std::to_string(panel.height()));
        ASSERT_TRUE(area.contains(kept));
        long long most = 0;
        for (const QRect& other : areas) {
            const QRect common = other.intersected(panel);
            if (!common.isEmpty()) most = std::max(most, static_cast<long long>(common.width()) * common.height());
        }
        const QRect common = area.intersected(panel);
        const long long held = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
        ASSERT_EQ(held, most);
        if (most == 0) ASSERT_EQ(area, fallback);
        // Moved as little as it takes: along each axis only as far as the area's edge.
        if (panel.left() >= area.left() && panel.right() <= area.right()) ASSERT_EQ(kept.x(), panel.x());
        if (panel.top() >= area.top() && panel.bottom() <= area.bottom()) ASSERT_EQ(kept.y(), panel.y());
        const bool onOne = std::any_of(areas.begin(), areas.end(), [&](const QRect& a) { return a.contains(panel); });
        if (onOne) ASSERT_EQ(kept, panel);
    }
}

TEST_F(ShellWindowTest, TheWindowOpensWithinTheScreen) {
    settings_.hasCompletedOnboarding.set(true);
    ui::ShellApplication shell(context());
    shell.openMainWindow();
    ui::MainWindow* window = shell.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    settle();
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_LE(window->minimumWidth(), window->width());
    EXPECT_LE(window->minimumHeight(), window->height());
}

// At the size the window opens at on a 1366x768 or a 1280x720 screen (a
// 24-pixel panel, openbox's frame), the sidebar's footer shows whole and
// Home's "Models" button comes into view by scrolling, at the window's
// smallest too.
TEST(WindowFitTest, TheFooterAndHomesButtonsAreReachableOnLaptopScreens) {
    const QMargins openboxFrame(1, 20, 1, 5);
    const QMargins panel(0, 24, 0, 0);
    const talvero::ui::Screenshot* homeShot = nullptr;
    for (const auto& shot : talvero::ui::screenshotCatalog()) {
        if (shot.name == "window-home") homeShot = &shot;
    }
    ASSERT_NE(homeShot, nullptr);
    for (const QRect screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1280, 720)}) {
        const ui::WindowFit fit =
            ui::fitWindow(QSize(1200, 800), QSize(940, 640), screen.marginsRemoved(panel), openboxFrame);
        for (const QSize size : {fit.size, fit.minimum}) {
            SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + ", window " +
                         std::to_string(size.width()) + "x" + std::to_string(size.height()));
            std::unique_ptr<QWidget> made(homeShot->make());
            auto* window = dynamic_cast<ui::MainWindow*>(made.get());
            ASSERT_NE(window, nullptr);
            window->resize(size);
            window->show();
            for (int i = 0; i < 4; ++i) QApplication::processEvents();
            ASSERT_EQ(window->size(), size);
            const auto inWindow = [&](QWidget* widget) {
                return window->rect().contains(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
            };
            QAbstractButton* footer = window->sidebar()->footerButton();
            EXPECT_TRUE(footer->isVisible());
            EXPECT_TRUE(inWindow(footer));
            QAbstractButton* models = nullptr;
            for (auto* button : window->page()->findChildren<QAbstractButton*>()) {
                if (button->text() == "Models" && button->isVisibleTo(window)) models = button;
            }
            ASSERT_NE(models, nullptr);
            auto* scroll = qobject_cast<QScrollArea*>(window->page()->findChild<QScrollArea*>());
            ASSERT_NE(scroll, nullptr);
            scroll->ensureWidgetVisible(models);
            QApplication::processEvents();
            EXPECT_TRUE(inWindow(models));
            EXPECT_TRUE(scroll->viewport()->rect().contains(
                QRect(models->mapTo(scroll->viewport(), QPoint(0, 0)), models->size())));
        }
    }
}

// The tray's status line after a start of live listening that did not
// happen: why, while it holds (a missing microphone until the sound server
// has one).
TEST_F(ShellWindowTest, TheTraySaysWhyLiveListeningDidNotStart) {
    settings_.hasCompletedOnboarding.set(true);
    platform::Observable<std::optional<talvero::LiveStartProblem>> problem;
    ui::ShellContext withProblem = context();
    withProblem.liveStartProblem = &problem;
    ui::ShellApplication shell(withProblem);
    const auto statusLine = [&] { return shell.menuContent().menu()->actions()[4]->text().toStdString(); };
    EXPECT_EQ(statusLine(), "Live listening is off");
    settings_.defaultModelID.set("parakeet-v3");
    models().installedIDs.set({});
    problem.set(talvero::LiveStartProblem{talvero::LiveStartProblem::Kind::modelMissing, "Install.", "Models."});
    EXPECT_EQ(statusLine(), "Not started: install a speech model");
    models().installedIDs.set({"parakeet-v3"});
    EXPECT_EQ(statusLine(), "Live listening is off");
    permissions_.setMicrophone(talvero::PermissionsCenter::MicrophoneState::noInput);
    problem.set(talvero::LiveStartProblem{talvero::LiveStartProblem::Kind::microphoneNeeded, "No microphone.", ""});
    EXPECT_EQ(statusLine(), "Not started: the microphone cannot be used");
    permissions_.setMicrophone(talvero::PermissionsCenter::MicrophoneState::granted);  // plugged in since
    EXPECT_EQ(statusLine(), "Live listening is off");
    problem.set(talvero::LiveStartProblem{talvero::LiveStartProblem::Kind::captureFailed, "No microphone.", ""});
    EXPECT_EQ(statusLine(), "Not started: the microphone did not start");
    listening_.set(true);
    liveStatus_.set("Listening");
    EXPECT_EQ(statusLine(), "Listening");
}

// The tray's menu tells the microphone as the other places do, following
// its state, and its tooltip adds the way out while it cannot be used.
TEST_F(ShellWindowTest, TheTrayTellsWhatARecordingWouldFind) {
    using Mic = talvero::PermissionsCenter::MicrophoneState;
    settings_.hasCompletedOnboarding.set(true);
    ui::ShellApplication shell(context());
    const struct {
        Mic microphone;
        const char* line;
        const char* tooltipStart;
    } rows[] = {
        {Mic::notDetermined, "No sound server is running.", "Talvero Vurer \u2014 No sound server is running. Start PipeWire"},
        {Mic::noInput, "No microphone is connected.", "Talvero Vurer \u2014 No microphone is connected. The sound server"},
        {Mic::granted, "Talvero Vurer can hear you.", "Talvero Vurer"},
        {Mic::denied, "The sound server refused this application\u2019s connection.", "Talvero Vurer \u2014 The sound"},
        {Mic::notDetermined, "No sound server is running.", "Talvero Vurer \u2014 No sound server is running."},
    };
    for (const auto& row : rows) {
        permissions_.setMicrophone(row.microphone);
        const auto actions = shell.menuContent().menu()->actions();
        EXPECT_EQ(actions[5]->text().toStdString(), row.line);
        EXPECT_FALSE(actions[5]->isEnabled());
        const std::string tooltip = pages::microphoneTrayTooltip(row.microphone, false);
        EXPECT_EQ(tooltip.rfind(row.tooltipStart, 0), 0u) << tooltip;
        EXPECT_EQ(tooltip.find("sound settings"), std::string::npos) << tooltip;
    }
}

TEST_F(ShellWindowTest, LicenseSheetOpensClosesAndOpensAgain) {
    ui::AboutView about(new pages::AboutModel(settings_, models(), *scheduler_, log_.operations()));
    about.show();
    about.licensesButton()->click();
    ASSERT_NE(about.licenseSheet(), nullptr);
    about.licenseSheet()->doneButton()->click();
    settle();
    EXPECT_EQ(about.licenseSheet(), nullptr);
    about.licensesButton()->click();
    EXPECT_NE(about.licenseSheet(), nullptr);
    about.copyButton()->click();
    EXPECT_EQ(about.copyButton()->text(), "Copied");
    scheduler_->advance(std::chrono::milliseconds(1600));
    EXPECT_EQ(about.copyButton()->text(), "Copy diagnostics");
}

// The real opener on this desktop's tools: stand-ins for xdg-mime (what it
// answers) and xdg-open (what it was given) on a PATH of the test's own.
TEST_F(ShellWindowTest, ALinkNoBrowserTakesSaysSoOnTheAboutPage) {
    const std::filesystem::path bin = scratch_ / "bin";
    const std::filesystem::path opened = scratch_ / "opened";
    std::filesystem::create_directories(bin);
    const auto script = [&](const std::string& name, const std::string& body) {
        std::ofstream(bin / name) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
    };
    script("xdg-open", "echo \"$1\" >> '" + opened.string() + "'");
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    // Put back also when an assertion ends the test early: later tests start programs.
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        if (browser.isNull()) {
            qunsetenv("BROWSER");
        } else {
            qputenv("BROWSER", browser);
        }
    });
    qputenv("PATH", QByteArray::fromStdString(bin.string()));
    qunsetenv("BROWSER");
    const struct {
        const char* what;
        std::function<void()> arrange;
        bool opens;
    } rows[] = {
        {"no xdg-utils", [&] { std::filesystem::remove(bin / "xdg-mime"); }, false},
        {"no handler for https", [&] { script("xdg-mime", "exit 0"); }, false},
        {"xdg-mime refuses", [&] { script("xdg-mime", "exit 4"); }, false},
        {"a browser is set up", [&] { script("xdg-mime", "echo firefox-esr.desktop"); }, true},
        {"only $BROWSER", [&] { std::filesystem::remove(bin / "xdg-mime"); qputenv("BROWSER", "lynx"); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.arrange();
        std::filesystem::remove(opened);
        log_.calls.clear();
        auto operations = log_.operations();
        operations.openWebAddress = [](const std::string& address, std::function<void()> notOpened) {
            ui::openWebAddress(address, std::move(notOpened));
        };
        ui::AboutView about(new pages::AboutModel(settings_, models(), *scheduler_, operations));
        about.show();
        EXPECT_TRUE(about.linkNotice()->isHidden());
        about.model().openPrivacyPage();
        if (row.opens) {
            // The stub browser makes its file before it writes the address: wait for the whole line.
            auto written = [&] {
                std::ifstream in(opened);
                return std::string(std::istreambuf_iterator<char>(in), {});
            };
            EXPECT_TRUE(QTest::qWaitFor([&] { return written().ends_with('\n'); }, 60000));
            EXPECT_EQ(written(), "https://talvero.app/privacy\n");
            EXPECT_TRUE(about.linkNotice()->isHidden());
            EXPECT_TRUE(log_.calls.empty());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !about.linkNotice()->isHidden(); }, 60000));
            EXPECT_NE(about.linkNotice()->text().indexOf("https://talvero.app/privacy"), -1);
            EXPECT_EQ(log_.calls, std::vector<std::string>{"copy https://talvero.app/privacy"});
            EXPECT_FALSE(std::filesystem::exists(opened));
        }
        qunsetenv("BROWSER");
    }
}

// Every link on About is reached with Tab (and Shift+Tab) and opens its
// address with Enter as with Space, each named to a screen reader; the
// page's other buttons stay in the order. The Tab order is walked from the
// page's first stop round to it again, as a keyboard user goes.
TEST_F(ShellWindowTest, EveryLinkOnAboutIsReachedAndPressedFromTheKeyboard) {
    ui::AboutView about(new pages::AboutModel(settings_, models(), *scheduler_, log_.operations()));
    about.resize(1000, 760);
    about.show();
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    const std::vector<std::string> links{"https://talvero.app", "https://talvero.org", "https://talvero.app/privacy"};
    for (const auto key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        about.setFocus();
        QTest::keyClick(&about, key);
        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr) << "nothing on About takes the focus";
        std::vector<QWidget*> stops{first};
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QWidget* now = QApplication::focusWidget();
            if (now == first) break;
            stops.push_back(now);
        }
        EXPECT_EQ(QApplication::focusWidget(), first) << "the Tab order does not come round";
        std::set<std::string> opened;
        for (int round = 0; round < 2; ++round) {
            const Qt::Key press = round == 0 ? Qt::Key_Return : Qt::Key_Space;
            SCOPED_TRACE(round == 0 ? "Enter" : "Space");
            for (QWidget* stop : stops) {
                auto* button = qobject_cast<QAbstractButton*>(stop);
                if (!button || button == about.licensesButton()) continue;  // the sheet is its own test
                log_.calls.clear();
                stop->setFocus(Qt::TabFocusReason);
                QTest::keyClick(stop, press);
                for (const auto& call : log_.calls) {
                    if (call.rfind("open ", 0) != 0) continue;
                    const std::string address = call.substr(5);
                    opened.insert(address + (round == 0 ? " by Enter" : " by Space"));
                    const QString name = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
                    EXPECT_FALSE(name.trimmed().isEmpty()) << address << " has no name for a screen reader";
                }
            }
        }
        for (const auto& link : links) {
            EXPECT_TRUE(opened.contains(link + " by Enter")) << link << " not reached and opened with Enter";
            EXPECT_TRUE(opened.contains(link + " by Space")) << link << " not reached and opened with Space";
        }
        EXPECT_NE(std::find(stops.begin(), stops.end(), about.copyButton()), stops.end());
        EXPECT_NE(std::find(stops.begin(), stops.end(), about.licensesButton()), stops.end());
    }
}

// The page of a section over the screenshots' fixtures.
QWidget* fixturePage(AppSection section) {
    switch (section) {
        case AppSection::home: return ui::makeHomePreview();
        case AppSection::transcribe: return ui::makeTranscribePreview();
        case AppSection::noteTaker: return ui::makeNoteTakerPreview();
        case AppSection::calendar: return ui::makeCalendarPreview();
        case AppSection::history: return ui::makeHistoryPreview();
        case AppSection::insights: return ui::makeInsightsPreview();
        case AppSection::vocabulary: return ui::makeVocabularyPreview();
        case AppSection::style: return ui::makeStylePreview();
        case AppSection::models: return ui::makeModelsPreview();
        case AppSection::settings: return ui::makeSettingsPreview(pages::SettingsPane::essentials);
        case AppSection::about: return nullptr;
    }
    return nullptr;
}

// A theme chosen from the keyboard makes the sidebar and the page again: the
// focus lands on the same stop of the new one, marked as the keyboard's, on
// every page and in the sidebar (seeded: which stops, TV_THEME_FOCUS_SEED).
TEST_F(ShellWindowTest, AThemeChangeKeepsTheKeyboardFocusWhereTheUserIsOnEveryPage) {
    settings_.hasCompletedOnboarding.set(true);
    const char* seedText = std::getenv("TV_THEME_FOCUS_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (TV_THEME_FOCUS_SEED)");
    std::mt19937 random(seed);
    int version = 0;
    int checked = 0;
    for (const AppSection section : talvero::allAppSections()) {
        SCOPED_TRACE(std::string(talvero::rawValue(section)));
        ui::ShellContext c = context({"x", "--section", std::string(talvero::rawValue(section))});
        c.makePage = fixturePage;
        ui::MainWindow window(c);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
        // The window's Tab order once round.
        window.setFocus();
        QTest::keyClick(&window, Qt::Key_Tab);
        std::vector<QWidget*> order{QApplication::focusWidget()};
        for (int step = 0; step < 120 && order.front(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == order.front()) break;
            order.push_back(QApplication::focusWidget());
        }
        ASSERT_GT(order.size(), 2u);
        for (int round = 0; round < 3; ++round) {
            // Reached by Tab from the first stop, as the user goes.
            const std::size_t index = std::uniform_int_distribution<std::size_t>(0, order.size() - 1)(random);
            window.setFocus();
            QTest::keyClick(&window, Qt::Key_Tab);
            for (std::size_t i = 0; i < index; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* before = QApplication::focusWidget();
            ASSERT_NE(before, nullptr);
            const bool inSidebar = window.sidebar()->isAncestorOf(before);
            const QString kind = before->metaObject()->className();
            const QString beforeName = before->accessibleName();
            const QString name = beforeName.isEmpty() ? kind : beforeName;
            appearanceVersion_.set(++version);
            settle();
            settle();
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr) << "stop " << index << " (" << name.toStdString() << "): the focus went nowhere";
            EXPECT_EQ(window.sidebar()->isAncestorOf(now), inSidebar) << "stop " << index << " (" << name.toStdString()
                                                                      << "): the focus changed sides";
            // The same control of the new one: its kind and its name.
            EXPECT_EQ(QString(now->metaObject()->className()), kind) << "stop " << index << " (" << name.toStdString() << ")";
            EXPECT_EQ(now->accessibleName(), beforeName) << "stop " << index;
            EXPECT_TRUE(talvero::uikit::hasKeyboardFocus(now))
                << "stop " << index << " (" << name.toStdString() << "): not marked as the keyboard's";
            ++checked;
        }
    }
    EXPECT_GT(checked, 20);
}

}  // namespace shell_window_tests

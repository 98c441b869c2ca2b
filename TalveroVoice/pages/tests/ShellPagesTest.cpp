/*
 * Checks the view models behind the sidebar and the about page, along with the plain functions
 * that build their texts. The fixture supplies the settings, model store and notification centre
 * they share, and a log that records calls to the shell instead of carrying them out. Sidebar
 * tests change the root's selection, the store or a setting and then read back the visible rows or
 * the footer. About tests press buttons against a clock moved by hand and read the log. Change
 * counts start at the connection, so setup done before it is not counted.
 */
#include "talvero/ModelDescriptor.h"
#include "talvero/pages/AboutModel.h"
#include "talvero/TimerScheduler.h"
#include "talvero/pages/RootModel.h"
#include "talvero/pages/SidebarModel.h"

#include "ShellFixture.h"

#include <filesystem>
#include <fstream>

namespace shell_pages_tests {

using talvero::AppSection;
namespace pages = talvero::pages;

class SidebarModelTest : public shelltest::ShellTest {
protected:
    // Picks the starting section through command-line style arguments; "x" stands where the
    // program name would be. A SidebarModel is built on the returned object, so the tests keep it
    // in a variable declared before the sidebar.
    std::unique_ptr<pages::RootModel> root(const std::string& section) {
        return std::make_unique<pages::RootModel>(std::vector<std::string>{"x", "--section", section}, notifications_,
                                                  settings_, &permissions_, log_.operations());
    }
    // Reads selection through the visible rows only. The result is empty when the selected section
    // lies in a collapsed group, even though the root still has it selected.
    std::vector<AppSection> selectedVisible(const pages::SidebarModel& sidebar) const {
        std::vector<AppSection> selected;
        for (const auto s : sidebar.visibleRows()) {
            if (sidebar.isSelected(s)) selected.push_back(s);
        }
        return selected;
    }
};

TEST_F(SidebarModelTest, ToolsExpandForAToolAndCollapseOnlyByTheHeader) {
    auto calendarRoot = root("calendar");
    pages::SidebarModel onCalendar(*calendarRoot, settings_, models());
    // Calendar is one of the tools, so starting there opens the group at once; starting at home
    // below leaves it closed.
    EXPECT_TRUE(onCalendar.showTools());
    EXPECT_EQ(selectedVisible(onCalendar), std::vector<AppSection>{AppSection::calendar});

    auto homeRoot = root("home");
    pages::SidebarModel sidebar(*homeRoot, settings_, models());
    EXPECT_FALSE(sidebar.showTools());
    EXPECT_EQ(sidebar.visibleRows().size(), 6u);
    // The models section also belongs to the tools, so going there from the footer has to open the
    // group.
    sidebar.chooseModels();  // the footer
    EXPECT_EQ(homeRoot->selection(), AppSection::models);
    EXPECT_TRUE(sidebar.showTools());
    sidebar.choose(AppSection::history);  // leaving the tools keeps them open
    EXPECT_TRUE(sidebar.showTools());

    sidebar.choose(AppSection::style);
    // Drops the cues from the navigation so far, so the comparison below sees the header's cue
    // alone.
    log_.haptics.clear();
    sidebar.toggleTools();  // collapsed while a tool is selected
    EXPECT_EQ(log_.haptics, std::vector<platform::haptics::HapticPattern>{platform::haptics::HapticPattern::alignment});
    EXPECT_FALSE(sidebar.showTools());
    // Collapsing hides the selected row but leaves the selection itself unchanged.
    EXPECT_EQ(homeRoot->selection(), AppSection::style);
    EXPECT_TRUE(selectedVisible(sidebar).empty());
    // Selecting a tool from outside the sidebar opens the group again, even though the user had
    // just collapsed it.
    notifications_.post(talvero::notification::openVocabulary);
    EXPECT_TRUE(sidebar.showTools());
    EXPECT_EQ(selectedVisible(sidebar), std::vector<AppSection>{AppSection::vocabulary});
}

TEST_F(SidebarModelTest, FooterTable) {
    // The flag says whether the default model is installed, and the text is chosen separately.
    // Having another model installed does not help, as in the third row. An installed default
    // unknown to the catalogue gives true with "No model".
    const struct {
        std::string defaultID;
        std::set<std::string> installed;
        pages::ModelFooter expected;
    } rows[] = {
        {"parakeet-v3", {"parakeet-v3"}, {true, "Parakeet TDT v3"}},
        {"parakeet-v3", {}, {false, "Install a model"}},
        {"parakeet-v3", {"parakeet-v2"}, {false, "Install a model"}},
        {"retired-model", {"retired-model"}, {true, "No model"}},
    };
    for (const auto& row : rows) EXPECT_EQ(pages::modelFooter(row.defaultID, row.installed), row.expected);
}

TEST_F(SidebarModelTest, FooterFollowsTheStoreAndTheSetting) {
    auto homeRoot = root("home");
    pages::SidebarModel sidebar(*homeRoot, settings_, models());
    // Set before the signal is connected, so it does not add to the change count.
    settings_.defaultModelID.set("parakeet-v3");
    EXPECT_EQ(sidebar.footer().text, "Install a model");
    int changes = 0;
    QObject::connect(&sidebar, &pages::ViewModel::changed, [&] { ++changes; });
    models().installedIDs.set({"parakeet-v3"});
    EXPECT_EQ(sidebar.footer(), (pages::ModelFooter{true, "Parakeet TDT v3"}));
    settings_.defaultModelID.set("parakeet-v2");
    EXPECT_EQ(sidebar.footer().text, "Install a model");
    // One signal for the installed set and one for the default model, so the footer has to listen
    // to both sources.
    EXPECT_EQ(changes, 2);
}

// A running, failed or paused installation is not shown as untried.
TEST_F(SidebarModelTest, FooterSaysHowTheInstallationStands) {
    using State = talvero::ModelInstallState;
    auto homeRoot = root("home");
    pages::SidebarModel sidebar(*homeRoot, settings_, models());
    settings_.defaultModelID.set("parakeet-v2");
    // The flag is false in each of these states. Fractions become whole percentages, so 0.42 reads
    // 42%, while the messages carried by the failed and damaged states stay out of the footer.
    const struct {
        State state;
        std::string text;
    } rows[] = {
        {State::notInstalled(), "Install a model"},
        {State::downloading(0.42, "Downloading model"), "Installing · 42%"},
        {State::failed("The model host refused the download."), "Install failed"},
        {State::partial(0.5), "Download paused · 50%"},
        {State::damaged({"vocab.txt"}, "The file vocab.txt is damaged."), "Model damaged"},
    };
    int changes = 0;
    QObject::connect(&sidebar, &pages::ViewModel::changed, [&] { ++changes; });
    for (const auto& row : rows) {
        models().states.set({{"parakeet-v2", row.state}});
        EXPECT_EQ(sidebar.footer(), (pages::ModelFooter{false, row.text}));
    }
    // One signal per row, the first included, although not being installed is nothing new for this
    // model.
    EXPECT_EQ(changes, 5);
}

TEST(AboutModelTest, DiagnosticsTable) {
    // The installed models are given with v3 first, yet the text is expected to name v2 first. The
    // last field is the retention in days, where 0 means forever.
    pages::DiagnosticsFacts base{"0.1.0", "1", "Debian GNU/Linux 12 (bookworm)", "x86_64", "parakeet-v3",
                                 {"parakeet-v3", "parakeet-v2"}, true, 0};
    EXPECT_EQ(pages::diagnosticsText(base),
              "Talvero Vurer 0.1.0 (1)\nDebian GNU/Linux 12 (bookworm)\nx86_64\nDefault model: parakeet-v3\n"
              "Installed models: parakeet-v2, parakeet-v3\nHistory: on, retention: forever");
    // The unit stays plural for a single day, giving "1 days", and the retention is still named
    // when history is off.
    const struct {
        int retention;
        bool history;
        const char* tail;
    } retention[] = {{0, true, "History: on, retention: forever"},
                     {1, false, "History: off, retention: 1 days"},
                     {30, true, "History: on, retention: 30 days"}};
    for (const auto& row : retention) {
        auto facts = base;
        facts.retentionDays = row.retention;
        facts.historyEnabled = row.history;
        const std::string text = pages::diagnosticsText(facts);
        // Takes what follows the last line break, which works because the text does not end with
        // one.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), row.tail);
    }
    auto none = base;
    none.installedIDs = {};
    // An ID missing from the catalogue is handled in two ways: the diagnostics text prints it
    // unchanged, while the page's row says "None".
    none.defaultModelID = "gone-model";
    const std::string text = pages::diagnosticsText(none);
    EXPECT_NE(text.find("\nDefault model: gone-model\nInstalled models: \nHistory"), std::string::npos);
    const auto rows = pages::systemRows(none);
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::string> labels;
    for (const auto& row : rows) labels.push_back(row.first);
    EXPECT_EQ(labels, (std::vector<std::string>{"System", "Processor", "Default model", "Installed models", "History"}));
    EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{"Default model", "None"}));
    // This row shows how many models are installed, not their names, so an empty set reads "0".
    EXPECT_EQ(rows[3].second, "0");
    EXPECT_EQ(pages::systemRows(base)[2].second, "Parakeet TDT v3");
    EXPECT_EQ(pages::systemRows(base)[4].second, "On");

    // No version keys: 0.1.0 and 1.
    EXPECT_EQ(pages::appVersion(""), "0.1.0");
    EXPECT_EQ(pages::buildNumber(""), "1");
    EXPECT_EQ(pages::appVersion("2.3.0"), "2.3.0");
    EXPECT_EQ(pages::hostName(pages::webAddress::product), "talvero.app");
    EXPECT_EQ(pages::appendingPathComponent(pages::webAddress::product, "privacy"), "https://talvero.app/privacy");
}

class AboutCopyTest : public shelltest::ShellTest {};

TEST_F(AboutCopyTest, CopiedTurnsBackOnTheSchedulersClockFromTheFirstPress) {
    // Time moves only through advance(), so the 1.6 s limit can be checked to the millisecond
    // without waiting.
    talvero::ManualTimerScheduler scheduler;
    settings_.retentionDays.set(30);
    pages::AboutModel about(settings_, models(), scheduler, log_.operations());
    about.copyDiagnostics();
    ASSERT_EQ(log_.calls.size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this tests the prefix.
    EXPECT_EQ(log_.calls[0].rfind("copy Talvero Vurer ", 0), 0u);
    EXPECT_NE(log_.calls[0].find("retention: 30 days"), std::string::npos);
    EXPECT_EQ(about.copyButtonTitle(), "Copied");
    scheduler.advance(std::chrono::milliseconds(1000));
    // Pressed at 1000 ms. The button still reads as copied at 1599 ms and turns back at 1600 ms;
    // had this press restarted the time, it would last until 2600 ms.
    about.copyDiagnostics();  // again within 1.6 s
    scheduler.advance(std::chrono::milliseconds(599));
    EXPECT_TRUE(about.copiedDiagnostics());
    scheduler.advance(std::chrono::milliseconds(1));  // the first press's 1.6 s
    EXPECT_EQ(about.copyButtonTitle(), "Copy diagnostics");
    // The second press copies again, even though it does not extend the "Copied" title.
    EXPECT_EQ(log_.calls.size(), 2u);
}

TEST_F(AboutCopyTest, ALinkNoBrowserOpensIsCopiedAndSaysSo) {
    talvero::ManualTimerScheduler scheduler;
    pages::AboutModel about(settings_, models(), scheduler, log_.operations());
    const struct {
        void (pages::AboutModel::*open)();
        const char* address;
    } links[] = {{&pages::AboutModel::openPrivacyPage, "https://talvero.app/privacy"},
                 {&pages::AboutModel::openProductSite, "https://talvero.app"},
                 {&pages::AboutModel::openMakerSite, "https://talvero.org"}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.address);
        log_.calls.clear();
        log_.browserOpens = true;
        (about.*link.open)();
        EXPECT_EQ(log_.calls, std::vector<std::string>{std::string("open ") + link.address});
        // From the second link on, this also checks that a successful opening clears the notice
        // left by the previous link's failure.
        EXPECT_EQ(about.linkNotice(), std::nullopt);

        log_.calls.clear();
        // The log now calls the fallback from within the open request, so the copy is recorded
        // directly after it.
        log_.browserOpens = false;
        (about.*link.open)();
        EXPECT_EQ(log_.calls, (std::vector<std::string>{std::string("open ") + link.address,
                                                        std::string("copy ") + link.address}));
        EXPECT_EQ(about.linkNotice(), pages::linkNotOpenedNotice(link.address));
        EXPECT_NE(about.linkNotice()->find(link.address), std::string::npos);
    }
}

TEST(LicenseEntriesTest, NameTheLinkedLibrariesFontsAndSymbols) {
    std::string all;
    // Joins the titles and details into one text, so a name counts as present whichever entry or
    // field carries it.
    for (const auto& entry : pages::licenseEntries()) all += entry.title + ": " + entry.detail + "\n";
    for (const char* needle : {"SIL OFL 1.1", "Lucide", "ISC", "Qt 6", "ONNX Runtime", "FFmpeg", "ICU", "OpenFst",
                               "SQLite", "CC BY 4.0"}) {
        EXPECT_NE(all.find(needle), std::string::npos) << needle;
    }
}

}  // namespace shell_pages_tests

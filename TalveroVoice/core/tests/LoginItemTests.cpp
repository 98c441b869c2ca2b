#include "ombrisonic/foundation/Environment.h"
#include "talvero/LoginItem.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using talvero::AutostartEntry;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(LoginItemTest, AutostartEntryFollowsXdgConfigHome) {
    tvtest::ScratchDir scratch;
    ombrisonic::ScopedEnvironment environment({{"XDG_CONFIG_HOME", scratch.path().string()}});
    EXPECT_EQ(talvero::autostartDirectory(), scratch / "autostart");
    AutostartEntry entry;
    EXPECT_EQ(entry.file(), scratch / "autostart" / "com.talvero.voice.desktop");

    EXPECT_FALSE(entry.isEnabled());
    EXPECT_TRUE(talvero::setLoginItemEnabled(true));
    EXPECT_TRUE(entry.isEnabled());
    const std::string text = readFile(entry.file());
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0U);
    EXPECT_NE(text.find("Exec=\"" + fs::read_symlink("/proc/self/exe").string() + "\"\n"), std::string::npos);
    EXPECT_NE(text.find("Name=Talvero Vurer\n"), std::string::npos);

    EXPECT_TRUE(talvero::setLoginItemEnabled(true));
    EXPECT_FALSE(talvero::setLoginItemEnabled(false));
    EXPECT_FALSE(fs::exists(entry.file()));
    EXPECT_TRUE(fs::is_empty(scratch / "autostart"));  // no temporary file left behind
}

TEST(LoginItemTest, EnabledMeansAReadableEntryNotHidden) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "autostart" / "app.desktop";
    const AutostartEntry entry(file, "/usr/bin/talvero");
    const std::vector<std::pair<std::string, bool>> table{
        {"[Desktop Entry]\nType=Application\nExec=x\n", true},
        {"# comment\n\n[Desktop Entry]\nExec=x\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=x\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=x\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n", true},
        {"", false},
        {"Exec=x\n", false},
        {"[Other]\nExec=x\n", false},
        {"[Desktop Entry]\nthis is not a key\n", false},
        {"\x7f"
         "ELF binary",
         false},
    };
    for (const auto& [text, expected] : table) {
        writeFile(file, text);
        EXPECT_EQ(entry.isEnabled(), expected) << text;
    }
}

TEST(LoginItemTest, ExecIsQuotedAndEscaped) {
    EXPECT_EQ(AutostartEntry::quotedExecArgument("/opt/Talvero Vurer/talvero"), "\"/opt/Talvero Vurer/talvero\"");
    EXPECT_EQ(AutostartEntry::quotedExecArgument("/a\"b`c$d\\e%f"), "\"/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e%%f\"");
    EXPECT_THROW(AutostartEntry::entryText("/tmp/bad\nname"), talvero::LoginItemError);
    EXPECT_THROW(AutostartEntry::entryText("/tmp/bad\xff"), talvero::LoginItemError);
}

TEST(LoginItemTest, WriteFailurePassesToTheCaller) {
    tvtest::ScratchDir scratch;
    writeFile(scratch / "autostart", "a file where the folder should be");
    AutostartEntry entry(scratch / "autostart" / "app.desktop", "/usr/bin/talvero");
    EXPECT_THROW(talvero::setLoginItemEnabled(true, entry), talvero::LoginItemError);
    EXPECT_FALSE(entry.isEnabled());
}

class CountingService : public talvero::LoginItemService {
public:
    bool enabled = false;
    int registers = 0;
    int unregisters = 0;
    bool isEnabled() const override { return enabled; }
    void registerItem() override {
        ++registers;
        enabled = true;
    }
    void unregisterItem() override {
        ++unregisters;
        enabled = false;
    }
};

TEST(LoginItemTest, NoCallWhenAlreadyAsAsked) {
    CountingService service;
    EXPECT_FALSE(talvero::setLoginItemEnabled(false, service));
    EXPECT_EQ(service.unregisters, 0);
    EXPECT_TRUE(talvero::setLoginItemEnabled(true, service));
    EXPECT_TRUE(talvero::setLoginItemEnabled(true, service));
    EXPECT_EQ(service.registers, 1);
    EXPECT_FALSE(talvero::setLoginItemEnabled(false, service));
    EXPECT_EQ(service.unregisters, 1);
}

}  // namespace

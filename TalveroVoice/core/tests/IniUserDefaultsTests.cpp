/*
 * Checks a settings store kept in an ini file: how stored text reads as each type, when registered
 * values answer, and which permissions the file gets. Each test works in a scratch folder of its
 * own. Written values are mostly read back through a second store on the same file, since the
 * first could answer from memory. The last test runs random steps against a plain map and checks
 * the modes after each step.
 */
#include "talvero/IniUserDefaults.h"

#include "ombrisonic/foundation/Environment.h"

#include "SeededOrders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>

#include <sys/stat.h>

namespace {

using talvero::IniUserDefaults;

// A file that cannot be opened gives an empty string, so a search that must find nothing would
// pass on a missing file too. The read of 0.25 before its use below shows that the file exists.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(IniUserDefaultsTest, RegisteredValuesAnswerForMissingKeysAndAreNeverWritten) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "nested" / "settings.ini";
    IniUserDefaults defaults(file);
    defaults.registerDefaults({{"volume", 0.7}, {"on", true}, {"name", std::string("Tink")}, {"days", std::int64_t{10}}});
    EXPECT_EQ(defaults.numberValue("volume"), 0.7);
    EXPECT_EQ(defaults.numberValue("days"), 10.0);
    EXPECT_EQ(defaults.integerValue("days"), 10);
    EXPECT_EQ(defaults.boolValue("on"), true);
    EXPECT_EQ(defaults.stringValue("name"), "Tink");
    // Registered values are not turned into text: a bool has no string value, though the integer
    // 10 does answer as the number 10.0.
    EXPECT_EQ(defaults.stringValue("on"), std::nullopt);
    EXPECT_EQ(defaults.boolValue("absent"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));

    defaults.setDouble("volume", 0.25);
    EXPECT_EQ(IniUserDefaults(file).numberValue("volume"), 0.25);  // on disk at once
    EXPECT_EQ(fileText(file).find("on="), std::string::npos);
    defaults.remove("volume");
    EXPECT_EQ(defaults.numberValue("volume"), 0.7);
}

TEST(IniUserDefaultsTest, StoredTextReadsAsEachTypeItSpells) {
    tvtest::ScratchDir scratch;
    IniUserDefaults defaults(scratch / "settings.ini");
    struct Case {
        std::string text;
        std::optional<bool> asBool;
        std::optional<std::int64_t> asInteger;
        std::optional<double> asNumber;
    };
    // The whole text has to fit the type: "7 " with its trailing space is no number, "True" is no
    // bool, and "1" is an integer but not a bool. "1e3" reads as 1000.0 yet not as an integer. The
    // last row must come back as that very text, not as the bytes x.
    const std::vector<Case> cases{
        {"true", true, std::nullopt, std::nullopt},
        {"false", false, std::nullopt, std::nullopt},
        {"True", std::nullopt, std::nullopt, std::nullopt},
        {"1", std::nullopt, 1, 1.0},
        {"-12", std::nullopt, -12, -12.0},
        {"0.7", std::nullopt, std::nullopt, 0.7},
        {"1e3", std::nullopt, std::nullopt, 1000.0},
        {"7 ", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"@ByteArray(x)", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        defaults.setString("key", testCase.text);
        IniUserDefaults reread(scratch / "settings.ini");
        EXPECT_EQ(reread.stringValue("key"), testCase.text);
        EXPECT_EQ(reread.boolValue("key"), testCase.asBool) << testCase.text;
        EXPECT_EQ(reread.integerValue("key"), testCase.asInteger) << testCase.text;
        EXPECT_EQ(reread.numberValue("key"), testCase.asNumber) << testCase.text;
        EXPECT_EQ(reread.dataValue("key"), testCase.text);
    }
}

TEST(IniUserDefaultsTest, NumbersAndDataSurviveTheFile) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "settings.ini";
    IniUserDefaults defaults(file);
    // The comparison below is exact, so the file needs enough digits (up to 17 for a double) to
    // bring back the same bits.
    defaults.setDouble("third", 1.0 / 3.0);
    defaults.setDouble("infinite", std::numeric_limits<double>::infinity());
    defaults.setInteger("large", std::numeric_limits<std::int64_t>::min());
    // The length is given because of the zero byte: without it the string would end after 16 of
    // its 18 bytes.
    const std::string data = std::string("{\"a\":\"\xe2\x8c\xa5\",\n\"b\":\0}", 18);
    defaults.setData("json", data);

    IniUserDefaults reread(file);
    EXPECT_EQ(reread.numberValue("third"), 1.0 / 3.0);
    EXPECT_EQ(reread.numberValue("infinite"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(reread.integerValue("large"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(reread.dataValue("json"), data);
    EXPECT_EQ(reread.stringValue("json"), std::nullopt);  // data is not text
}

TEST(IniUserDefaultsTest, AHandWrittenListIsNoUsableValue) {
    tvtest::ScratchDir scratch;
    const auto file = scratch / "settings.ini";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // store reads it. The unquoted comma makes sounds a list: neither getter returns it, yet the
    // key counts as stored and volume still reads.
    std::ofstream(file) << "[General]\nsounds=Tink, Purr\nvolume=0.5\n";
    IniUserDefaults defaults(file);
    EXPECT_EQ(defaults.stringValue("sounds"), std::nullopt);
    EXPECT_EQ(defaults.dataValue("sounds"), std::nullopt);
    EXPECT_TRUE(defaults.hasStoredValue("sounds"));
    EXPECT_EQ(defaults.numberValue("volume"), 0.5);
}

TEST(IniUserDefaultsTest, StandardFileIsInTheConfigFolder) {
    tvtest::ScratchDir scratch;
    ombrisonic::ScopedEnvironment environment({{"XDG_CONFIG_HOME", scratch.path().string()}});
    EXPECT_EQ(IniUserDefaults::standardFile(), scratch / "Talvero Vurer" / "settings.ini");
}

// lstat looks at a link itself, not at its target. A path it cannot read gives 0, which matches
// neither 0600 nor 0700, so the check fails rather than passes.
unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// The umask of a usual login (022) while it lives.
struct UsualUmask {
    // umask() returns the mask it replaces, kept here for the destructor because the mask belongs
    // to the whole process.
    UsualUmask() : before(::umask(022)) {}
    ~UsualUmask() { ::umask(before); }
    mode_t before;
};

// The settings file holds what the user chose (words and shortcuts among
// them): the user's alone, 0600 in a 0700 folder, whatever the umask, when
// made new and when an earlier version left it open to others.
TEST(IniUserDefaultsTest, TheSettingsFileIsTheUsersAloneHoweverItWasLeft) {
    const tvtest::SeededOrders orders("TV_SETTINGS_FILE", 8);
    const UsualUmask umask;
    for (unsigned long seed = orders.first; seed < orders.first + orders.count; ++seed) {
        SCOPED_TRACE("TV_SETTINGS_FILE_SEED=" + std::to_string(seed) + " TV_SETTINGS_FILE_ORDERS=1");
        // This one generator makes all the choices of a round, so a draw added or moved changes
        // what each seed tests.
        std::mt19937_64 draw(seed);
        tvtest::ScratchDir scratch;
        ombrisonic::ScopedEnvironment environment({{"XDG_CONFIG_HOME", scratch.path().string()}});
        const auto file = IniUserDefaults::standardFile();
        const auto folder = file.parent_path();
        // As found at the start: nothing yet, the folder alone, or both as an earlier version left them.
        const int found = static_cast<int>(draw() % 3);
        // Set with chmod after creation, because the umask would turn 0777 into 0755. The % 4 and
        // % 5 below must match the array lengths.
        const unsigned folderModes[] = {0755, 0775, 0777, 0700};
        const unsigned fileModes[] = {0644, 0664, 0666, 0640, 0600};
        std::map<std::string, std::string> expected;
        if (found >= 1) {
            std::filesystem::create_directories(folder);
            ::chmod(folder.c_str(), folderModes[draw() % 4]);
        }
        if (found == 2) {
            std::ofstream(file) << "[General]\nearlier=kept words\n";
            ::chmod(file.c_str(), fileModes[draw() % 5]);
            expected["earlier"] = "kept words";
        }
        IniUserDefaults defaults(file);
        const auto alone = [&](const std::string& when) {
            if (std::filesystem::exists(folder)) EXPECT_EQ(modeOf(folder), 0700u) << when;
            if (std::filesystem::exists(file)) EXPECT_EQ(modeOf(file), 0600u) << when;
        };
        // Nothing has been written yet, so building the store must by itself narrow a 0777 folder
        // or a 0666 file.
        alone("at the start");
        const int steps = 1 + static_cast<int>(draw() % 5);
        for (int step = 0; step < steps; ++step) {
            // Three keys for up to five steps make repeats likely, such as text replaced by bytes,
            // or the removal of a key that is not there.
            const std::string key = "key" + std::to_string(draw() % 3);
            switch (draw() % 3) {
                case 0:
                    defaults.setString(key, "words " + std::to_string(step));
                    expected[key] = "words " + std::to_string(step);
                    break;
                case 1:
                    defaults.setData(key, std::string("\x01\x02", 2));
                    expected[key] = std::string("\x01\x02", 2);
                    break;
                default:
                    defaults.remove(key);
                    expected.erase(key);
                    break;
            }
            alone("after step " + std::to_string(step));
        }
        // A missing file is right only when nothing is expected, as after a start from nothing
        // with removals alone.
        EXPECT_TRUE(std::filesystem::exists(file) || expected.empty());
        IniUserDefaults next(file);
        for (const auto& [key, value] : expected) {
            // dataValue answers for text and bytes alike, so one comparison serves both setters; a
            // lost key shows up as (none).
            EXPECT_EQ(next.dataValue(key).value_or("(none)"), value) << key;
        }
    }
}

}  // namespace

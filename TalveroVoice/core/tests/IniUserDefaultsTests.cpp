#include "talvero/IniUserDefaults.h"

#include "ombrisonic/foundation/Environment.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace {

using talvero::IniUserDefaults;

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
    defaults.setDouble("third", 1.0 / 3.0);
    defaults.setDouble("infinite", std::numeric_limits<double>::infinity());
    defaults.setInteger("large", std::numeric_limits<std::int64_t>::min());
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

}  // namespace

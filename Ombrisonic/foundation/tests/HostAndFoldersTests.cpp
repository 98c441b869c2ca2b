/*
 * Checks how the host description, process memory figures, folders and environment lookups are
 * derived on Linux. Host facts are read from a scratch directory laid out like a root file system,
 * which makes the summary text predictable, and a few further cases query the running machine.
 * Folder cases swap in a ScopedEnvironment table, so the developer's own variables do not affect
 * them. The log sink and the environment are process-wide state, so each case that changes them
 * puts them back.
 */
#include "HostFacts.h"

#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/Folders.h"
#include "ombrisonic/foundation/MLModelConfigurationUtils.h"
#include "ombrisonic/foundation/SystemInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>


namespace fs = std::filesystem;

namespace ombrisonic {
namespace {

// Creates missing parent folders and replaces existing content. The temporary stream closes at the
// end of the statement, so the text is on disk before the next read.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(HostFactsTest, SummaryFromPublishedFiles) {
    tvtest::ScratchDir root;
    // PRETTY_NAME wins over the other two keys, which together would give only "Debian GNU/Linux
    // 12".
    writeFile(root / "etc/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
                                       "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    writeFile(root / "proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    writeFile(root / "proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                     "model name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\nprocessor\t: 1\n");
    // 16777216 kB is 16 * 1024 * 1024 kB, shown as 16 GB.
    writeFile(root / "proc/meminfo", "MemTotal:       16777216 kB\nMemFree:  1 kB\n");
    detail::HostFacts facts = detail::readHostFacts(root.path());
    // Core counts are set by hand so that the expected text does not depend on the machine running
    // the test.
    facts.activeCores = 6;
    facts.totalCores = 8;
    EXPECT_EQ(detail::hostSummary(facts),
              "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64), arch=" + std::string(SystemInfo::architecture) +
                  ", chip=Intel(R) Xeon(R) CPU @ 2.20GHz, cores=6/8, mem=16 GB, translation=native");
}

TEST(HostFactsTest, MissingFactsFallBack) {
    tvtest::ScratchDir root;
    // With no etc/os-release, the usr/lib copy is read. It has no PRETTY_NAME, so NAME and
    // VERSION_ID are joined, with single-quoted and bare values both accepted. The missing kernel
    // release drops the whole "(Linux ...)" part.
    writeFile(root / "usr/lib/os-release", "NAME='Plain Linux'\nVERSION_ID=3\n");
    detail::HostFacts facts = detail::readHostFacts(root.path());
    facts.activeCores = 1;
    facts.totalCores = 1;
    EXPECT_EQ(detail::hostSummary(facts), "Plain Linux 3, arch=" + std::string(SystemInfo::architecture) +
                                              ", chip=UnknownChip, cores=1/1, mem=unknown, translation=native");

    // Written only after the UnknownChip check, because the product name stands in for the chip
    // when no CPU model name is found.
    writeFile(root / "sys/devices/virtual/dmi/id/product_name", "Standard PC\n");
    EXPECT_EQ(detail::readHostFacts(root.path()).chip, "Standard PC");
}

TEST(HostFactsTest, MemoryCountText) {
    // Units step by 1024. KB is rounded to a whole number (1536 bytes is 1.5 KB, shown as 2),
    // while larger units keep decimals without trailing zeros: 16318412 / 1048576 = 15.562, shown
    // as 15.56 GB.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {512ULL << 20, "512 MB"},
        {(3ULL << 20) / 2, "1.5 MB"},
        {16ULL << 30, "16 GB"},
        {(31ULL << 30) / 2, "15.5 GB"},
        {16318412ULL * 1024, "15.56 GB"},
        {2ULL << 40, "2 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(detail::memoryCountText(bytes), text) << bytes;
}

TEST(SystemInfoTest, LiveHostAndProcessFigures) {
    const std::string summary = SystemInfo::summary();
    EXPECT_NE(summary.find(", arch="), std::string::npos) << summary;
    EXPECT_NE(summary.find(", cores="), std::string::npos) << summary;
    EXPECT_TRUE(summary.ends_with(", translation=native")) << summary;

    EXPECT_EQ(SystemInfo::sysctlString("kernel.ostype"), "Linux");
    EXPECT_EQ(SystemInfo::sysctlString("kernel.no_such_parameter"), std::nullopt);
    // Empty name components, slashes and an empty name give no value, the same result as an
    // unknown parameter.
    EXPECT_EQ(SystemInfo::sysctlString("..kernel.ostype"), std::nullopt);
    EXPECT_EQ(SystemInfo::sysctlString("kernel/../../etc/passwd"), std::nullopt);
    EXPECT_EQ(SystemInfo::sysctlString(""), std::nullopt);

    const auto resident = SystemInfo::currentResidentMemoryBytes();
    // The peak is read after the current figure. In the other order, growth between the two calls
    // could make the current figure exceed the peak.
    const auto peak = SystemInfo::peakResidentMemoryBytes();
    ASSERT_TRUE(resident && peak);
    EXPECT_GT(*resident, 0U);
    EXPECT_GE(*peak, *resident);
    ASSERT_TRUE(SystemInfo::currentPhysicalFootprintBytes());
    EXPECT_GE(*SystemInfo::currentPhysicalFootprintBytes(), *resident);
}

TEST(SystemInfoTest, HostLineIsLoggedOncePerProcess) {
    // Atomic because the sink may run on any of the eight loader threads.
    std::atomic<int> hostLines{0};
    AppLogger::setRecordSink([&](AppLogger::Level, std::string_view, std::string_view, std::string_view message) {
        if (message.starts_with("Host environment: ")) ++hostLines;
    });
    // An earlier test in the same process may already have logged the line, in which case no
    // further line is expected below.
    const bool loggedBefore = SystemInfoReporter::shared().didLog();
    const AppLogger logger("Loader");
    std::vector<std::thread> loaders;
    for (int i = 0; i < 8; ++i) loaders.emplace_back([&] { SystemInfo::logOnce(logger); });
    for (auto& loader : loaders) loader.join();
    SystemInfo::logOnce(logger);
    // The sink captures hostLines by reference, so it is removed before that local goes out of
    // scope.
    AppLogger::setRecordSink(nullptr);
    EXPECT_TRUE(SystemInfoReporter::shared().didLog());
    EXPECT_EQ(hostLines.load(), loggedBefore ? 0 : 1);
}

TEST(FoldersTest, XdgVariablesAndHomeFallbacks) {
    {
        // The table replaces the whole environment, so the XDG variables count as unset here even
        // if the real process has them. The closing brace restores it before the next block.
        ScopedEnvironment environment({{"HOME", "/home/u"}});
        EXPECT_EQ(applicationSupportDirectory(), fs::path("/home/u/.local/share"));
        EXPECT_EQ(cachesDirectory(), fs::path("/home/u/.cache"));
        EXPECT_EQ(configDirectory(), fs::path("/home/u/.config"));
        EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(),
                  fs::path("/home/u/.local/share/Ombrisonic/Models"));
    }
    {
        // Relative and empty values are not valid XDG folders.
        ScopedEnvironment environment(
            {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", ""}, {"XDG_CONFIG_HOME", "cfg"}});
        EXPECT_EQ(applicationSupportDirectory(), fs::path("/home/u/.local/share"));
        EXPECT_EQ(cachesDirectory(), fs::path("/home/u/.cache"));
        EXPECT_EQ(configDirectory(), fs::path("/home/u/.config"));
    }
    {
        // HOME is left out on purpose: absolute XDG values must be enough without it.
        ScopedEnvironment environment(
            {{"XDG_DATA_HOME", "/data"}, {"XDG_CACHE_HOME", "/cache"}, {"XDG_CONFIG_HOME", "/config"}});
        EXPECT_EQ(configDirectory(), fs::path("/config"));
        EXPECT_EQ(applicationSupportDirectory(), fs::path("/data"));
        EXPECT_EQ(cachesDirectory(), fs::path("/cache"));
        EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetV3),
                  fs::path("/data/Ombrisonic/Models/parakeet-tdt-0.6b-v3"));
        // A repository folder can be nested; this one adds two path levels.
        EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(Repo::lseendAmi),
                  fs::path("/data/Ombrisonic/Models/ls-eend/ami"));
    }
}

TEST(MLModelConfigurationUtilsTest, DefaultConfigurationAllowsLowPrecision) {
    const auto configuration =
        MLModelConfigurationUtils::defaultConfiguration(platform::ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(configuration.computeUnits, platform::ml::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
}

TEST(EnvironmentTest, ScopedTableHidesAndRestoresTheProcessEnvironment) {
    ::setenv("OMBRISONIC_TEST_VARIABLE", "real", 1);
    {
        // A variable set to an empty string is reported as "", which is distinct from the nullopt
        // of a variable that is absent.
        ScopedEnvironment environment({{"OTHER", ""}});
        EXPECT_EQ(environmentValue("OMBRISONIC_TEST_VARIABLE"), std::nullopt);
        EXPECT_EQ(environmentValue("OTHER"), "");
    }
    EXPECT_EQ(environmentValue("OMBRISONIC_TEST_VARIABLE"), "real");
    ::unsetenv("OMBRISONIC_TEST_VARIABLE");
    EXPECT_EQ(environmentValue("OMBRISONIC_TEST_VARIABLE"), std::nullopt);
}

}  // namespace
}  // namespace ombrisonic

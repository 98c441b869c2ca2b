/*
 * Checks which log records reach the record sink and which are also written as a line to the
 * console descriptor. Sink, descriptor, minimum level, mirroring and default subsystem are static
 * settings of AppLogger, so the fixture installs its own before a test and puts the defaults back
 * afterwards. Tests then log, drain the pipe or terminal, and compare the text behind the time
 * stamp. LogConsole is also tested directly, without those settings.
 */
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/LogConsole.h"

#include "TerminalCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

namespace ombrisonic {
namespace {

using Level = AppLogger::Level;

// A pipe whose write end stands in for standard error.
class CapturedConsole {
public:
    // The read end is non-blocking because this object keeps the write end open: a blocking read
    // on an empty pipe would wait forever instead of letting drain report that nothing was
    // written.
    CapturedConsole() {
        EXPECT_EQ(::pipe(fds_), 0);
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~CapturedConsole() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    // Lends the descriptor; the destructor closes it, so users must stop writing to it before this
    // object goes.
    int writeEnd() const { return fds_[1]; }
    // Reads until the pipe is empty, so a second call returns only what was written since. An
    // empty string means that no line was mirrored.
    std::string drain() {
        std::string out;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }

private:
    int fds_[2]{-1, -1};
};

// Splits "[HH:mm:ss.SSS] rest" and checks the time stamp's digits; gives rest, or "" when malformed.
std::string afterTimeStamp(const std::string& line) {
    // In the pattern d stands for a digit and other characters for themselves. The trailing space
    // belongs to the stamp, so the returned rest starts at the level word.
    const std::string pattern = "[dd:dd:dd.ddd] ";
    if (line.size() < pattern.size()) return "";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The cast is needed because isdigit is undefined for negative values, which bytes above
        // 127 are where char is signed.
        const bool ok = pattern[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                                          : line[i] == pattern[i];
        if (!ok) return "";
    }
    return line.substr(pattern.size());
}

// Holds its own strings because the sink receives views, which need not stay valid after the call.
struct Record {
    Level level;
    std::string subsystem;
    std::string category;
    std::string message;
};

class AppLoggerTest : public ::testing::Test {
protected:
    // The sink captures this fixture and the descriptor belongs to its pipe, so both must be
    // replaced before the fixture is destroyed. TearDown does that.
    void SetUp() override {
        AppLogger::setRecordSink([this](Level level, std::string_view subsystem, std::string_view category,
                                        std::string_view message) {
            records.push_back({level, std::string(subsystem), std::string(category), std::string(message)});
        });
        AppLogger::setConsoleDescriptor(console.writeEnd());
    }
    // Runs before the members are destroyed, so the logger lets go of the records and the pipe
    // while they still exist. The values set here are the ones DefaultsAreDebugAndMirroring
    // expects, which keeps that test independent of the order of tests.
    void TearDown() override {
        AppLogger::setRecordSink(nullptr);
        AppLogger::setConsoleDescriptor(2);
        AppLogger::setMinimumLevel(Level::debug);
        AppLogger::setMirrorsToConsole(true);
        AppLogger::setDefaultSubsystem("com.glimmerstrands");
    }

    CapturedConsole console;
    // Filled by the sink in call order; tests with several cases clear it between them.
    std::vector<Record> records;
};

TEST_F(AppLoggerTest, DefaultsAreDebugAndMirroring) {
    EXPECT_EQ(AppLogger::configuration(), (AppLogger::Configuration{Level::debug, true}));
    AppLogger logger("Cat");
    EXPECT_EQ(logger.subsystem(), "com.glimmerstrands");
    EXPECT_EQ(logger.category(), "Cat");
}

TEST_F(AppLoggerTest, MirrorLineHasTheExactShape) {
    AppLogger("AudioConverter").warning("disk is full: 3 files");
    const std::string line = console.drain();
    // The colon and spaces of the message must come through unchanged, and the line ends with one
    // newline.
    EXPECT_EQ(afterTimeStamp(line), "[WARN] [Ombrisonic.AudioConverter] disk is full: 3 files\n") << line;
}

TEST_F(AppLoggerTest, EmptyCategoryLeavesNothingAfterThePackageWord) {
    AppLogger("").error("boom");
    const std::string line = console.drain();
    // The dot stays even when the category is empty, so the prefix keeps its form.
    EXPECT_EQ(afterTimeStamp(line), "[ERROR] [Ombrisonic.] boom\n") << line;
}

struct FilterCase {
    Level minimum;
    bool mirrors;
    Level level;
    bool expectRecord;
    const char* expectWord;  // nullptr: no console line
};

// With a pipe as console, only warning, error and fault are mirrored; lower levels still reach the
// sink. The minimum level drops a record from both places, while switching mirroring off silences
// only the console.
TEST_F(AppLoggerTest, LevelsAreFilteredAndMirroredByConfiguration) {
    const FilterCase cases[] = {
        {Level::debug, true, Level::debug, true, nullptr},
        {Level::debug, true, Level::info, true, nullptr},
        {Level::debug, true, Level::notice, true, nullptr},
        {Level::debug, true, Level::warning, true, "WARN"},
        {Level::debug, true, Level::error, true, "ERROR"},
        {Level::debug, true, Level::fault, true, "FAULT"},
        {Level::error, true, Level::warning, false, nullptr},
        {Level::error, true, Level::error, true, "ERROR"},
        {Level::error, true, Level::fault, true, "FAULT"},
        {Level::info, true, Level::debug, false, nullptr},
        {Level::debug, false, Level::warning, true, nullptr},
        {Level::debug, false, Level::fault, true, nullptr},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "minimum " << static_cast<int>(c.minimum) << " mirrors " << c.mirrors
                                          << " level " << static_cast<int>(c.level));
        // The rows share one sink, so records of the row before would spoil the count.
        records.clear();
        AppLogger::setMinimumLevel(c.minimum);
        AppLogger::setMirrorsToConsole(c.mirrors);
        AppLogger("com.example", "Filter").log(c.level, "msg");
        // Asserted, not expected, because the lines below index records[0].
        ASSERT_EQ(records.size(), c.expectRecord ? 1U : 0U);
        if (c.expectRecord) {
            EXPECT_EQ(records[0].level, c.level);
            EXPECT_EQ(records[0].subsystem, "com.example");
            EXPECT_EQ(records[0].category, "Filter");
            EXPECT_EQ(records[0].message, "msg");
        }
        // Draining also empties the pipe, so that the next row sees only its own line.
        const std::string line = console.drain();
        if (c.expectWord == nullptr) {
            EXPECT_EQ(line, "");
        } else {
            EXPECT_EQ(afterTimeStamp(line), std::string("[") + c.expectWord + "] [Ombrisonic.Filter] msg\n");
        }
    }
}

// On a terminal debug, info and notice are mirrored too, unlike on a pipe. The minimum level and
// the mirroring switch still apply.
TEST_F(AppLoggerTest, OnATerminalEveryRecordIsOneMirrorLine) {
    tvtest::TerminalCapture terminal;
    AppLogger::setConsoleDescriptor(terminal.terminal());
    struct TerminalCase {
        Level minimum;
        bool mirrors;
        Level level;
        const char* expectWord;  // nullptr: nothing on the terminal
    };
    const TerminalCase cases[] = {
        {Level::debug, true, Level::debug, "DEBUG"},  {Level::debug, true, Level::info, "INFO"},
        {Level::debug, true, Level::notice, "NOTICE"}, {Level::debug, true, Level::warning, "WARN"},  // once, not twice
        {Level::debug, true, Level::fault, "FAULT"},  {Level::notice, true, Level::info, nullptr},
        {Level::debug, false, Level::info, nullptr},  {Level::debug, false, Level::error, nullptr},
    };
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "minimum " << static_cast<int>(c.minimum) << " mirrors " << c.mirrors
                                          << " level " << static_cast<int>(c.level));
        records.clear();
        AppLogger::setMinimumLevel(c.minimum);
        AppLogger::setMirrorsToConsole(c.mirrors);
        AppLogger("com.example", "Tty").log(c.level, "model loaded");
        EXPECT_EQ(records.size(), c.level >= c.minimum ? 1U : 0U);  // the journal's record is unchanged
        const std::string shown = terminal.drain();
        if (c.expectWord == nullptr) {
            EXPECT_EQ(shown, "");
        } else {
            // Comparing the entire drained text also catches a line that was printed twice.
            EXPECT_EQ(afterTimeStamp(shown), std::string("[") + c.expectWord + "] [Ombrisonic.Tty] model loaded\n");
        }
    }
}

// A logger takes the default subsystem when it is built and keeps it. A subsystem given explicitly
// wins over the default.
TEST_F(AppLoggerTest, DefaultSubsystemAffectsOnlyLaterLoggers) {
    AppLogger before("A");
    AppLogger::setDefaultSubsystem("com.ombrisonic.tts");
    AppLogger after("B");
    EXPECT_EQ(before.subsystem(), "com.glimmerstrands");
    EXPECT_EQ(after.subsystem(), "com.ombrisonic.tts");
    EXPECT_EQ(AppLogger("x.y", "C").subsystem(), "x.y");
}

// Raw values are the enumerators' own numbers, so each of 0 to 5 must come back unchanged. The
// neighbours -1 and 6 give an empty optional instead of an out-of-range enumerator.
TEST_F(AppLoggerTest, RawValuesOutsideZeroToFiveGiveNoLevel) {
    for (int raw = 0; raw <= 5; ++raw) {
        ASSERT_TRUE(AppLogger::levelFromRawValue(raw).has_value());
        EXPECT_EQ(static_cast<int>(*AppLogger::levelFromRawValue(raw)), raw);
    }
    EXPECT_FALSE(AppLogger::levelFromRawValue(6).has_value());
    EXPECT_FALSE(AppLogger::levelFromRawValue(-1).has_value());
    EXPECT_LT(Level::notice, Level::warning);
}

TEST_F(AppLoggerTest, FailedConsoleWriteIsReportedOnStandardOutput) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ::close(fds[1]);
    AppLogger::setConsoleDescriptor(fds[1]);  // closed: the write fails with EBADF
    ::testing::internal::CaptureStdout();
    // Fault is a level that is mirrored even when the console is no terminal, so this call does
    // attempt the write.
    AppLogger("Cat").fault("lost");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Failed to write to stderr: Bad file descriptor\n");
    // The record reached the sink although the console write failed.
    EXPECT_EQ(records.size(), 1U);
}

TEST(LogConsoleTest, WritesTheMirrorShapeAndDropsInvalidUtf8) {
    CapturedConsole console;
    LogConsole writer(console.writeEnd());
    // A notice appears on this pipe, although AppLogger would not mirror one there: the writer
    // itself does not filter by level.
    writer.write(Level::notice, "Stream", "caf\xC3\xA9");
    const std::string line = console.drain();
    EXPECT_EQ(afterTimeStamp(line), "[NOTICE] [Ombrisonic.Stream] caf\xC3\xA9\n") << line;

    // The byte C3 opens a two-byte UTF-8 sequence, and an opening parenthesis cannot continue it.
    // The whole line is dropped, stamp and prefix included.
    writer.write(Level::error, "Stream", "bad \xC3(");
    EXPECT_EQ(console.drain(), "");
}

}  // namespace
}  // namespace ombrisonic

// Records reach a terminal on standard error as lines; anything else that is
// not a terminal gets nothing from the record (the journal keeps it).
#include "platform/log/SystemLog.h"

#include "TerminalCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using platform::log::Priority;

TEST(SystemLogTest, ARecordIsALineOnATerminalAndNothingElsewhere) {
    tvtest::TerminalCapture terminal;
    int pipe[2]{-1, -1};
    ASSERT_EQ(::pipe(pipe), 0);
    ::fcntl(pipe[0], F_SETFL, O_NONBLOCK);

    struct Case {
        int fd;
        const char* line;
        bool shown;
    };
    // Three rows share one text; the process-wide repeat filter passes the first five records of a
    // text within 10 s, so none is held back here. With three more such rows the last would be.
    const Case cases[] = {
        {terminal.terminal(), "phone link: the listener failed", true},
        {terminal.terminal(), "a line that ends itself\n", true},
        {pipe[1], "phone link: the listener failed", false},
        {-1, "phone link: the listener failed", false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(platform::log::writeRecord(Priority::notice, row.line, row.line, row.fd), row.shown) << row.line;
        std::string expected = row.shown ? row.line : "";
        if (row.shown && expected.back() != '\n') expected += '\n';
        EXPECT_EQ(terminal.drain(), expected);
    }
    char byte = 0;
    // The read end is non-blocking and the write end still open, so an empty pipe gives -1; with
    // the write end closed it would give 0.
    EXPECT_EQ(::read(pipe[0], &byte, 1), -1);  // nothing reached the pipe
    ::close(pipe[0]);
    ::close(pipe[1]);
}

TEST(SystemLogTest, StandardErrorIsTheTerminalByDefault) {
    tvtest::TerminalCapture terminal;
    {
        const tvtest::StandardErrorOn onTerminal(terminal.terminal());
        EXPECT_TRUE(platform::log::isTerminal(2));
        // No descriptor is passed, so the default of 2 is used; the line feed expected below is
        // added on the way to the terminal.
        EXPECT_TRUE(platform::log::writeRecord(Priority::error, "record", "record"));
    }
    EXPECT_EQ(terminal.drain(), "record\n");
}

}  // namespace

// The session's requests to end (SIGTERM, SIGINT, SIGHUP) reach the main loop
// as a call of the Quit path, and the process goes on until that path ends
// it; afterwards the signals are handled as they were before.
#include <gtest/gtest.h>

#include "talvero/desktop/QuitSignals.h"

#include <QCoreApplication>
#include <QTest>

#include <csignal>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t earlierHandlerRan = 0;
void earlierHandler(int) { earlierHandlerRan = 1; }

TEST(QuitSignalsTest, EachSignalTakesTheQuitPathOnTheMainLoop) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        struct sigaction earlier {};
        earlier.sa_handler = earlierHandler;
        sigemptyset(&earlier.sa_mask);
        ASSERT_EQ(::sigaction(number, &earlier, nullptr), 0);
        {
            int quits = 0;
            talvero::desktop::QuitSignals signals([&quits] { ++quits; });
            ASSERT_TRUE(signals.isHandling());
            ASSERT_EQ(::kill(::getpid(), number), 0);
            EXPECT_EQ(quits, 0);  // not in the handler: on the loop
            ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 10000));
            // Sent again (the session insists): the Quit path again.
            ASSERT_EQ(::kill(::getpid(), number), 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return quits == 2; }, 10000));
            EXPECT_EQ(earlierHandlerRan, 0);
        }
        ASSERT_EQ(::kill(::getpid(), number), 0);  // back to what it was
        EXPECT_EQ(earlierHandlerRan, 1);
        earlierHandlerRan = 0;
        ::signal(number, SIG_DFL);
    }
}

// After the loop ended the quit is under way: a request then neither runs
// the Quit path again nor ends the process by the signal's default action,
// through the rest of the way out and after the handler object is gone.
TEST(QuitSignalsTest, ARequestWhileTheProcessEndsChangesNothing) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        ::signal(number, SIG_DFL);
        int quits = 0;
        {
            talvero::desktop::QuitSignals signals([&quits] { ++quits; });
            ASSERT_TRUE(signals.isHandling());
            signals.absorbUntilExit();
            ASSERT_EQ(::kill(::getpid(), number), 0);
            QCoreApplication::processEvents();
        }
        ASSERT_EQ(::kill(::getpid(), number), 0);  // still alive after it: not the default action
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, 0);
        ::signal(number, SIG_DFL);
    }
}

}  // namespace

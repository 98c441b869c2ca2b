// The entry point of the headless Qt test binaries: one QCoreApplication for
// the whole run, so that work handed to the main thread through Qt's event
// loop (an index made on a thread of its own) arrives when a test runs it.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// The entry point of the Qt test binaries: widgets need one QApplication for
// the whole run. Tests draw offscreen unless QT_QPA_PLATFORM says otherwise.
// After the tests the application quits as a real one does, so what is
// released at its quit (windows retired while a key may be held for them)
// is released before it goes.
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    return result;
}

// Shows the two kinds of floating panel (one that takes clicks, one that
// lets them through) on the platform Qt picks, and prints each one's native
// window id ("panel <id>") once it is shown, for tests that look at the
// windows as a window manager does. Runs until its input closes.
#include "talvero/ui/FloatingPanel.h"

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    talvero::ui::FloatingPanel clicks(new QLabel("recording"), QSize(420, 140), false);
    talvero::ui::FloatingPanel passes(new QLabel("status"), QSize(300, 46), true);
    for (talvero::ui::FloatingPanel* panel : {&clicks, &passes}) {
        panel->show();
        std::printf("panel %llu\n", static_cast<unsigned long long>(panel->winId()));
    }
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        if (std::fread(&byte, 1, 1, stdin) != 1) QApplication::quit();
    });
    return app.exec();
}

// Shows the two kinds of floating panel (one that takes clicks, one that
// lets them through) on the platform Qt picks, and prints each one's native
// window id ("panel <id>") once it is shown, for tests that look at the
// windows as a window manager does. Runs until its input closes.
#include "talvero/ui/FloatingPanel.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSocketNotifier>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Panels delete themselves when closed, as in the application.
    QPointer<talvero::ui::FloatingPanel> clicks =
        new talvero::ui::FloatingPanel(new QLabel("recording"), QSize(420, 140), false);
    QPointer<talvero::ui::FloatingPanel> passes = new talvero::ui::FloatingPanel(new QLabel("status"), QSize(300, 46), true);
    for (talvero::ui::FloatingPanel* panel : {clicks.data(), passes.data()}) {
        panel->show();
        std::printf("panel %llu\n", static_cast<unsigned long long>(panel->winId()));
    }
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        if (std::fread(&byte, 1, 1, stdin) != 1) QApplication::quit();
    });
    const int status = app.exec();
    delete clicks.data();
    delete passes.data();
    return status;
}

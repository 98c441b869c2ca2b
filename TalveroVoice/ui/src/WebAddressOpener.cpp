#include "talvero/ui/WebAddressOpener.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUrl>

#include <memory>

namespace talvero::ui {

void openWebAddress(const std::string& address, std::function<void()> notOpened) {
    const QUrl url(QString::fromStdString(address));
    const auto fail = std::make_shared<std::function<void()>>(std::move(notOpened));
    // xdg-open hands the address to the desktop's own opener, or to $BROWSER.
    const auto open = [url, fail] {
        if (!QProcess::startDetached("xdg-open", {url.toString(QUrl::FullyEncoded)}) && *fail) (*fail)();
    };
    // A browser the user named for every program.
    if (!qEnvironmentVariableIsEmpty("BROWSER")) return open();

    // Asked without waiting: the answer comes through the event loop.
    auto* query = new QProcess(QCoreApplication::instance());
    QObject::connect(query, &QProcess::errorOccurred, query, [query, fail](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;  // the rest end in finished
        if (*fail) (*fail)();
        query->deleteLater();
    });
    QObject::connect(query, &QProcess::finished, query, [query, open, fail](int code, QProcess::ExitStatus status) {
        const bool handled = status == QProcess::NormalExit && code == 0 &&
                             !query->readAllStandardOutput().trimmed().isEmpty();
        query->deleteLater();
        if (handled) {
            open();
        } else if (*fail) {
            (*fail)();
        }
    });
    query->start("xdg-mime", {"query", "default", "x-scheme-handler/" + url.scheme()});
}

}  // namespace talvero::ui

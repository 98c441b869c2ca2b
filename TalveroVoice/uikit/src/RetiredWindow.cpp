#include "talvero/uikit/RetiredWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace talvero::uikit {

namespace {

bool isKey(const QEvent* event) {
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

// Told of a key once it is past every application-wide filter, the bridge's
// among them: a key the bridge holds never gets here, one it hands on does.
class KeyArrivals : public QObject {
public:
    explicit KeyArrivals(std::function<void()> arrived) : arrived_(std::move(arrived)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (isKey(event)) arrived_();
        return false;
    }

private:
    std::function<void()> arrived_;
};

// The windows waiting for the next key that reaches one of our windows.
class RetiredWindows : public QObject {
public:
    static RetiredWindows& instance() {
        static QPointer<RetiredWindows> shared;
        if (!shared) shared = new RetiredWindows;
        return *shared;
    }

    void add(QWidget* window) {
        waiting_.emplace_back(window);
        if (!watching_) {
            QCoreApplication::instance()->installEventFilter(this);
            watching_ = true;
        }
    }

protected:
    // Each window a key goes to is watched on its own, where the key arrives after the bridge let it through.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (isKey(event) && receiver->isWindowType()) receiver->installEventFilter(&arrivals_);
        return false;
    }

private:
    RetiredWindows()
        : QObject(QCoreApplication::instance()),
          arrivals_([this] { release([](QWidget* window) { window->deleteLater(); }); }) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { release([](QWidget* window) { delete window; }); });
    }

    // The bridge hands keys on in the order they came: none held for a retired window is still out.
    template <typename Delete>
    void release(Delete end) {
        if (watching_) QCoreApplication::instance()->removeEventFilter(this);
        watching_ = false;
        for (const QPointer<QWidget>& window : std::exchange(waiting_, {})) {
            if (window) end(window.data());
        }
    }

    std::vector<QPointer<QWidget>> waiting_;
    bool watching_ = false;
    KeyArrivals arrivals_;
};

}  // namespace

void retireWindow(QWidget* window) {
    if (!window) return;
    window->hide();
    window->setEnabled(false);  // a key handed on to it now changes nothing
    RetiredWindows::instance().add(window);
}

}  // namespace talvero::uikit

#pragma once
// The base of the pages' view models: a QObject whose `changed` signal tells
// its view to redraw, fed by the core's change notification. A view model
// keeps the subscriptions it makes for as long as it lives. Main thread only.

#include "platform/observe/Observable.h"
#include "platform/observe/Signal.h"

#include <QObject>

#include <utility>
#include <vector>

namespace talvero::pages {

class ViewModel : public QObject {
    Q_OBJECT
public:
    explicit ViewModel(QObject* parent = nullptr) : QObject(parent) {}

Q_SIGNALS:
    // Something the view shows changed; the view reads the model again.
    void changed();

protected:
    // Re-emits each change of `observable` as `changed`.
    template <typename T>
    void track(const platform::Observable<T>& observable) {
        keep(observable.observe([this](const T&) { Q_EMIT changed(); }));
    }
    // Re-emits each emission of `signal` as `changed`.
    template <typename... Args>
    void track(platform::Signal<Args...>& signal) {
        keep(signal.connect([this](const Args&...) { Q_EMIT changed(); }));
    }
    void keep(platform::Subscription subscription) { subscriptions_.push_back(std::move(subscription)); }

private:
    std::vector<platform::Subscription> subscriptions_;
};

}  // namespace talvero::pages

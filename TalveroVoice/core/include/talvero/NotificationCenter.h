#pragma once
// The in-process notification centre: plain names posted with no object and
// no user information, delivered at once to every observer of the name, in
// the order they started observing. Pages and the shell move the user
// between pages only through these. Not thread-safe: post and observe on the
// main thread.

#include "platform/observe/Signal.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace talvero {

// The names posted in-process.
namespace notification {
// Bring the main window back (the menu bar menu's content answers).
inline constexpr std::string_view openWindow = "talvero.open.window";
// Show a page of the main window (the page router answers).
inline constexpr std::string_view openModels = "talvero.open.models";
inline constexpr std::string_view openNoteTaker = "talvero.open.notetaker";
inline constexpr std::string_view openVocabulary = "talvero.open.vocabulary";
inline constexpr std::string_view openSettings = "talvero.open.settings";
// Show the welcome guide.
inline constexpr std::string_view openOnboarding = "talvero.open.onboarding";
// The application became the active one (the shell posts it).
inline constexpr std::string_view applicationDidBecomeActive = "talvero.application.didBecomeActive";
}  // namespace notification

class NotificationCenter {
public:
    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The application's centre.
    static NotificationCenter& defaultCenter();

    // `handler` runs for each later post of `name` until the subscription ends.
    [[nodiscard]] platform::Subscription observe(std::string_view name, std::function<void()> handler);
    // Runs the handlers observing `name` now, before returning. An observer
    // that stops or starts observing meanwhile follows platform::Signal's rules.
    void post(std::string_view name);

    // Observers of `name` now.
    std::size_t observerCount(std::string_view name) const;

private:
    std::map<std::string, std::unique_ptr<platform::Signal<>>, std::less<>> signals_;
};

}  // namespace talvero

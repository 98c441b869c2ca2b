#pragma once
// What the text inserter asks about the focused element, on this desktop:
// trust is whether keys may be sent (XTest on X11); the focused element and
// its selection come from the accessibility bus, the selection falling back
// to the PRIMARY selection (what was last highlighted anywhere). Main thread
// only.

#include "talvero/TextInsertion.h"

#include <functional>
#include <optional>

namespace platform::desktop {
struct FocusedAccessible;
}

namespace talvero::desktop {

class DesktopAccessibility final : public Accessibility {
public:
    using FocusSource = std::function<std::optional<platform::desktop::FocusedAccessible>()>;

    // `trusted`: whether keys may be sent. `focus`: the focused element (the
    // accessibility bus by default; tests inject one).
    explicit DesktopAccessibility(std::function<bool()> trusted, FocusSource focus = {});

    bool isTrusted() override;
    FocusedElement focusedElement() override;
    std::optional<std::string> selectedText() override;

private:
    std::function<bool()> trusted_;
    FocusSource focus_;
};

}  // namespace talvero::desktop

#pragma once
// What the text inserter asks about the focused element, on this desktop:
// trust is whether keys may be sent (XTest on X11); the focused element and
// its selection come from the accessibility bus, the selection falling back
// to the PRIMARY selection (what was last highlighted anywhere). Main thread
// only.

#include "talvero/TextInsertion.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::desktop {
struct FocusedAccessible;
}

namespace talvero::desktop {

class DesktopAccessibility final : public Accessibility {
public:
    using FocusSource = std::function<std::optional<platform::desktop::FocusedAccessible>()>;
    using SelectionWriter = std::function<bool(const std::string&)>;

    // `trusted`: whether keys may be sent. `focus`: the focused element and
    // `writer` the replacement of its selection (the accessibility bus by
    // default; tests inject them).
    explicit DesktopAccessibility(std::function<bool()> trusted, FocusSource focus = {}, SelectionWriter writer = {});

    bool isTrusted() override;
    FocusedElement focusedElement() override;
    std::optional<std::string> selectedText() override;
    // Replaces the focused element's selection; false when it has none, is
    // not editable or refuses (the PRIMARY selection cannot be written).
    bool replaceSelectedText(const std::string& text);

private:
    std::function<bool()> trusted_;
    FocusSource focus_;
    SelectionWriter writer_;
};

}  // namespace talvero::desktop

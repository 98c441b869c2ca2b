#pragma once
// A view that makes its widgets again must not do it under a press: the
// button held down would go before its click, and the press be lost. A
// press lasts from the pointer (or Space) going down to its release; an
// accessibility press holds the button down a moment before it clicks.
// Main thread only.

#include <functional>

class QWidget;

namespace talvero::uikit {

// True while a shown button inside `root` is held down.
bool holdsPressedButton(const QWidget* root);

// Runs `then` once the press of the shown button held down inside `root`
// ends, after its click has been handled; false, and `then` dropped, when
// no button is held down.
bool afterPressEnds(QWidget* root, std::function<void()> then);

}  // namespace talvero::uikit

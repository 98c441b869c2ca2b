#pragma once
// A window of ours that is done (a dialog answered or left): out of sight at
// once, deleted once no key given to it can still be on its way. While a
// screen reader listens, Qt's bridge holds every key it gets, asks the
// reader, and only then hands the key on to the window it came to; a window
// deleted meanwhile loses the key, unfreed (Escape's press closes a dialog,
// its release is still held). The bridge hands keys on in the order they
// came, so a retired window is deleted when the next key reaches any of our
// windows (past the bridge), or when the application quits. Main thread only.

class QWidget;

namespace talvero::uikit {

// Hides `window` (a top-level widget) and deletes it as above; it may be the
// sender of the event being handled. Nothing for null.
void retireWindow(QWidget* window);

}  // namespace talvero::uikit

#pragma once
// A widget a view replaces: out of sight at once, deleted when the event
// loop next runs. deleteLater alone leaves it drawn until then, and a nested
// event loop (a dialog, a menu) can put "then" off for as long as it runs.
// Main thread only.

class QWidget;

namespace talvero::uikit {

// Hides `widget` and deletes it later (it may be the sender of the event
// being handled). Nothing for null.
void retireWidget(QWidget* widget);

}  // namespace talvero::uikit

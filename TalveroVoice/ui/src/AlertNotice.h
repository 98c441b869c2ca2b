#pragma once
// A notice a screen reader says on its own: a refusal or a failure the user
// did not ask to read (an action refused while other work runs, a banner).
// Main thread only.

class QWidget;

namespace talvero::ui {

// Makes `notice` an alert: that role, its words as its name, and said each
// time it shows. Call before anything reads its accessibility.
void markAsAlert(QWidget* notice);
// Says `notice` again where its words changed while it shows.
void announceAlert(QWidget* notice);

}  // namespace talvero::ui

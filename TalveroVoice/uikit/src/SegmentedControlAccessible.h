#pragma once
// What a screen reader or a test robot finds of a segmented control: the
// control, and each segment as a control of its own. Main thread only.

namespace talvero::uikit {

class SegmentedControl;

// Registers the interfaces with Qt's accessibility (once; later calls do nothing).
void exposeSegmentedControls();
// Tells the accessibility clients the chosen segment moved from `before` to `now`.
void tellSegmentsChosen(SegmentedControl* control, int before, int now);
// Tells them the keyboard focus is on the chosen segment (the control has it).
void tellSegmentFocused(SegmentedControl* control);

}  // namespace talvero::uikit

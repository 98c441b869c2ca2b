#pragma once
// The three capsules over a desktop-like backdrop, with sample state, for the
// screenshot catalogue. Each returns a new top-level view the caller owns.

class QWidget;

namespace talvero::ui {

QWidget* makeRecordingCapsulePreview();
QWidget* makeLiveCapsulePreview();
QWidget* makeStatusCapsulePreview();

}  // namespace talvero::ui

#pragma once
// The three capsules over a desktop-like backdrop, with sample state, for the
// screenshot catalogue. Each returns a new top-level view the caller owns.

class QWidget;

namespace talvero::ui {

QWidget* makeRecordingCapsulePreview();
QWidget* makeLiveCapsulePreview();
QWidget* makeStatusCapsulePreview();
// The status capsule answering the dictation key while a file is transcribed: the reason, wrapped.
QWidget* makeRefusedStatusCapsulePreview();
// The recording and status capsules as a desktop without a compositor shows
// them: cut to their shape, their translucent pixels drawn opaque.
QWidget* makeUncompositedCapsulesPreview();

}  // namespace talvero::ui

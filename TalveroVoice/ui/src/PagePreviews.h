#pragma once
// The home, history and insights pages over an in-memory store of sample
// transcripts, at a fixed moment (31 March 2026, 10:00 in Berlin, en_US), for
// the screenshot tool. Each returns a new top-level widget the caller owns.

class QWidget;

namespace talvero::ui {

QWidget* makeHomePreview();
// A dictation whose microphone gave no sound.
QWidget* makeHomeSilentMicrophonePreview();
QWidget* makeHistoryPreview();
// The newest record an import with a long file name, shown.
QWidget* makeHistoryLongNamePreview();
QWidget* makeInsightsPreview();

}  // namespace talvero::ui

#pragma once
// Screenshot fixtures of the transcribe page: with a transcript, and empty
// after a failed dictation. Main thread only.

class QWidget;

namespace talvero::ui {

QWidget* makeTranscribePreview();
QWidget* makeTranscribeEmptyPreview();
// An imported file that is not audio, and a dropped document.
QWidget* makeTranscribeNotAudioPreview();

}  // namespace talvero::ui

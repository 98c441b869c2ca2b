#pragma once
// Screenshot fixtures of the transcribe page: with a transcript, and empty
// after a failed dictation. Main thread only.

class QWidget;

namespace talvero::ui {

QWidget* makeTranscribePreview();
QWidget* makeTranscribeEmptyPreview();

}  // namespace talvero::ui

#pragma once
// Screenshot fixtures of the note taker and the calendar page: each a new
// top-level widget over an in-memory core. Main thread only.

class QWidget;

namespace talvero::ui {

QWidget* makeNoteTakerPreview();
QWidget* makeCalendarPreview();
// The calendar page before any file was chosen: the connect card.
QWidget* makeCalendarConnectPreview();
// The one chosen file is no calendar.
QWidget* makeCalendarBrokenPreview();

}  // namespace talvero::ui

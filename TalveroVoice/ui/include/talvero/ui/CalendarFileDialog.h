#pragma once
// The open dialog the calendar service shows to ask for calendar access:
// several existing .ics files at once, answered without blocking the event
// loop. Main thread only.

#include "talvero/CalendarService.h"

#include <functional>

class QWidget;

namespace talvero::ui {

// A chooser whose dialog sits over the window `parent` gives when it opens
// (empty, or null: the active window). A cancelled dialog answers no files.
CalendarService::FileChooser calendarFileChooser(std::function<QWidget*()> parent = {});

}  // namespace talvero::ui

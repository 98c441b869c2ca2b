#pragma once
// Whether a key the user pressed on KWin has reached the application yet,
// told by events rather than a wait: a press goes from KWin's shortcut
// service to the portal's KDE backend, then to the portal, then to the
// application's bus connection and its main thread. The application hears
// of a press only once the portal's signal reaches it, so it cannot say that
// one is still on its way; each of those programs can, though, answer a
// call only after what it was given before. Calling each in that order,
// pinging the application's connections the portal sent its events to (a
// monitor of the bus names them, PortalTraffic.h), then pinging the
// application's window from its main thread, means every key
// KWin has taken so far has been handled by the application (or went to a
// backend that was gone): its log then says what it was given.
#include "KdeWaylandSession.h"

#include <gtest/gtest.h>

namespace apptest {

// Returns once every shortcut event of the keys KWin has taken is in the
// application's log ("desktop portal: GlobalShortcuts.Activated ...").
::testing::AssertionResult everyShortcutEventHandled(KdeWaylandSession& session);

}  // namespace apptest

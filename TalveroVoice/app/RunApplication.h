#pragma once
// The whole start-up and run of Talvero Vurer, shared by the program and its
// test build (which differs only in the model exports it trusts): one
// instance per user, so a second launch asks the running one for its window
// and returns 0; the first builds the core, the tray menu and the main
// window, and runs the event loop until the application quits. Returns the
// exit status. Call once per process, from main, before any Qt object exists.

namespace talvero::app {

int runApplication(int argc, char** argv);

}  // namespace talvero::app

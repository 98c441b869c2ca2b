// Talvero Vurer: one instance per user. A second launch asks the running one
// for its window and exits. The first builds the core, the tray menu and the
// main window, and keeps running with no window open.
#include "RunApplication.h"

int main(int argc, char** argv) { return talvero::app::runApplication(argc, argv); }

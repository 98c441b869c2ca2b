#pragma once
// Files dragged from another program and dropped on a window, as a file
// manager does it on X11 (XDND, version 5): a source window of the test's
// own owns the drag's selection and offers the files as text/uri-list; it
// enters the target, moves over a point of it, drops once the target has
// answered that point, and serves the target's reads of the files' list
// until the target says it has finished. Main thread only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

// What the target answered.
struct DropAnswer {
    bool acceptedPosition = false;  // its status for the point: it would take the drop
    bool acceptedDrop = false;      // its finish: it took the drop
};

// Drags `files` onto the top-level window `target` of the X server `display`
// and drops them at the screen point (x, y); `answer` gets what the target
// said. Fails when the target does not answer (no status within the
// deadline, or no finish after the drop).
::testing::AssertionResult dropFiles(const std::string& display, unsigned long target, int x, int y,
                                     const std::vector<std::filesystem::path>& files, DropAnswer& answer);

// The text/uri-list of `files`: each a file:// URL, its bytes outside the
// unreserved ones percent-encoded, one per line ending in CR LF.
std::string uriList(const std::vector<std::filesystem::path>& files);

}  // namespace apptest

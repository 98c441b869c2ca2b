#pragma once
// What another application reads from the X clipboard (the CLIPBOARD
// selection as UTF-8 text), for tests: asked on a connection of its own.
#include <optional>
#include <string>

namespace apptest {

// The text the clipboard's owner on `display` gives; nothing when nobody
// owns it or the owner does not answer within a few seconds.
std::optional<std::string> readX11Clipboard(const std::string& display);

}  // namespace apptest

#pragma once
// The text of an .ics file as UTF-8. The format is UTF-8, but calendars
// exported by older programs are often in Windows-1252 (or Latin-1): read as
// UTF-8 their accented letters would turn into replacement marks, so bytes
// that are not UTF-8 are read in that code page instead. Thread-safe.

#include <string>

namespace talvero {

struct IcsText {
    std::string utf8;
    bool converted = false;  // the bytes were not UTF-8 and were read as Windows-1252
};

IcsText icsTextAsUtf8(std::string bytes);

}  // namespace talvero

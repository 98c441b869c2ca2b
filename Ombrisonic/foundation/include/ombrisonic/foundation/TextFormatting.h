#pragma once
// Texts the package prints in log lines and file names, in one place so they
// read the same everywhere. Pure and thread-safe.

#include <string>

namespace ombrisonic {

// Shortest text that reads back to the same double, in the C locale and always
// with a fractional part or exponent: "16000.0", "0.85", "1e+16", "inf", "nan".
std::string decimalText(double value);
// The same for a float, shortest as a float: 0.85f gives "0.85".
std::string decimalText(float value);

// A new random (version 4) UUID in its upper-case 36-character form.
std::string newUUIDText();

}  // namespace ombrisonic

#pragma once
// UTF-8 text of the core and the view models as Qt strings.

#include <QString>

#include <string_view>

namespace talvero::ui {

inline QString shellString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace talvero::ui

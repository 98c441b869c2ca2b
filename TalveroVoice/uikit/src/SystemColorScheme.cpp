/*
 * Keeps track of whether the desktop wants a light or a dark scheme. The constructor reads the
 * desktop setting once and then watches it; a value that states no preference falls back to the
 * palette's scheme. An explicit override settles the matter and skips both steps.
 */
#include "talvero/uikit/SystemColorScheme.h"

#include <QGuiApplication>
#include <QPalette>

#include <utility>

namespace talvero::uikit {

namespace {

constexpr const char* kAppearanceGroup = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";

ColorScheme paletteScheme() {
    // Lightness runs from 0 to 255 and is split in the middle: a window colour of #202020 has 32
    // and counts as dark.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? ColorScheme::dark
                                                                              : ColorScheme::light;
}

}  // namespace

std::optional<ColorScheme> appearanceArgument(const QStringList& arguments) {
    const auto at = arguments.indexOf("--appearance");
    // The first occurrence counts. A flag with nothing after it, or with an unknown value, is
    // treated as if it were absent; "Dark" works like "dark".
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    const QString value = arguments.at(at + 1).toLower();
    if (value == "light") return ColorScheme::light;
    if (value == "dark") return ColorScheme::dark;
    return std::nullopt;
}

SystemColorScheme::SystemColorScheme(std::unique_ptr<DesktopSettings> settings,
                                     std::optional<ColorScheme> override, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), fallback_(paletteScheme()), current_(fallback_) {
    if (override) {
        current_ = *override;
        return;
    }
    if (!settings_) return;
    if (auto value = settings_->read(kAppearanceGroup, kColorSchemeKey)) apply(*value);
    settings_->watch([this](const QString& group, const QString& key, const QVariant& value) {
        if (group != kAppearanceGroup || key != kColorSchemeKey) return;
        // The old scheme is kept so that changed is emitted only on a real flip, not when a new
        // value leads to the same scheme.
        const ColorScheme before = current_;
        apply(value);
        if (current_ != before) Q_EMIT changed(current_);
    });
}

SystemColorScheme::~SystemColorScheme() = default;

void SystemColorScheme::apply(const QVariant& portalValue) {
    bool ok = false;
    const uint value = portalValue.toUInt(&ok);
    if (ok && value == 1) {
        current_ = ColorScheme::dark;
    } else if (ok && value == 2) {
        current_ = ColorScheme::light;
    } else {
        // 0 is "no preference": the desktop's own palette says more.
        current_ = fallback_;
    }
}

}  // namespace talvero::uikit

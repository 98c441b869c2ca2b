/*
 * Tracks whether the desktop asks for less motion: reads the setting once at construction, then
 * watches it and emits changed only when the answer differs. Without a settings source, the
 * member's initial value stays.
 */
#include "talvero/uikit/MotionPreference.h"

#include <utility>

namespace talvero::uikit {

namespace {

constexpr const char* kInterfaceGroup = "org.gnome.desktop.interface";
constexpr const char* kAnimationsKey = "enable-animations";

bool reducesMotion(const QVariant& enableAnimations) {
    // Only a real boolean false reduces motion; a value of another type, even integer 0, leaves it
    // on.
    return enableAnimations.typeId() == QMetaType::Bool && !enableAnimations.toBool();
}

}  // namespace

MotionPreference::MotionPreference(std::unique_ptr<DesktopSettings> settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
    if (!settings_) return;
    if (auto value = settings_->read(kInterfaceGroup, kAnimationsKey)) reduceMotion_ = reducesMotion(*value);
    settings_->watch([this](const QString& group, const QString& key, const QVariant& value) {
        if (group != kInterfaceGroup || key != kAnimationsKey) return;
        const bool reduce = reducesMotion(value);
        if (reduce == reduceMotion_) return;
        reduceMotion_ = reduce;
        Q_EMIT changed(reduce);
    });
}

MotionPreference::~MotionPreference() = default;

}  // namespace talvero::uikit

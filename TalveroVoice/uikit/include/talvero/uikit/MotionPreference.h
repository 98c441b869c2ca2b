#pragma once
// The desktop's animation preference: the portal's
// "org.gnome.desktop.interface" "enable-animations" (false means reduce
// motion); off when the portal does not tell. Main thread only.

#include "talvero/uikit/DesktopSettings.h"

#include <QObject>

#include <memory>

namespace talvero::uikit {

class MotionPreference : public QObject {
    Q_OBJECT
public:
    explicit MotionPreference(std::unique_ptr<DesktopSettings> settings, QObject* parent = nullptr);
    ~MotionPreference() override;

    bool reduceMotion() const { return reduceMotion_; }

Q_SIGNALS:
    void changed(bool reduceMotion);

private:
    std::unique_ptr<DesktopSettings> settings_;
    bool reduceMotion_ = false;
};

}  // namespace talvero::uikit

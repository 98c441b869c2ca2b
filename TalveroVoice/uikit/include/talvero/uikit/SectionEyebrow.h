#pragma once
// The small upper-case label above a section or a title: "IBM Plex Mono" 9.5,
// tracking 0.08, `inkMuted`. Plain text. Main thread only.

#include "talvero/uikit/TextLabel.h"

namespace talvero::uikit {

class SectionEyebrow : public TextLabel {
    Q_OBJECT
public:
    explicit SectionEyebrow(const QString& text, QWidget* parent = nullptr);
};

}  // namespace talvero::uikit

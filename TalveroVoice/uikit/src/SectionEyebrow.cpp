/*
 * A small muted mono label whose text is upper-cased once, when it is constructed.
 */
#include "talvero/uikit/SectionEyebrow.h"

namespace talvero::uikit {

SectionEyebrow::SectionEyebrow(const QString& text, QWidget* parent)
    : TextLabel(text.toUpper(), kitFont(Typeface::mono, 9.5, FontWeight::regular, 0.08), ColorRole::inkMuted,
                parent) {}

}  // namespace talvero::uikit

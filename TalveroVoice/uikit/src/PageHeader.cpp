/*
 * Lays out a page's title with an optional eyebrow above, an optional wrapping subtitle below and
 * an optional widget at the top right. The labels are created without a parent; the layouts hand
 * them to the header.
 */
#include "talvero/uikit/PageHeader.h"

#include "talvero/uikit/SectionEyebrow.h"
#include "talvero/uikit/TextLabel.h"

#include <QBoxLayout>

namespace talvero::uikit {

PageHeader::PageHeader(std::optional<QString> eyebrow, const QString& title, std::optional<QString> subtitle,
                       QWidget* trailing, QWidget* parent)
    : QWidget(parent),
      title_(new TextLabel(title, kitFont(Typeface::display, 30, FontWeight::semibold, -0.02), ColorRole::ink)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    if (eyebrow) column->addWidget(new SectionEyebrow(*eyebrow));
    column->addWidget(title_);
    if (subtitle) {
        auto* label = new TextLabel(*subtitle, kitFont(Typeface::body, 13.5), ColorRole::inkSoft);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    // The stretch gives spare width to the text column, so the trailing widget stays at the right
    // edge.
    row->addLayout(column, 1);
    row->addSpacing(24);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignTop | Qt::AlignRight);
}

}  // namespace talvero::uikit

#include "talvero/ui/ShortcutAccessBanner.h"

#include "WarningBannerFrame.h"

#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvero::ui {

ShortcutAccessBanner::ShortcutAccessBanner(std::function<void()> requestAccess, QWidget* parent)
    : QWidget(parent), button_(uikit::KitButton::quiet("Enable Access", true)) {
    QHBoxLayout* row = makeWarningBannerRow(this, "lock.shield");
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new uikit::TextLabel("Right Ctrl and text insertion need Accessibility",
                                          uikit::kitFont(uikit::Typeface::body, 12, uikit::FontWeight::medium),
                                          uikit::ColorRole::ink));
    auto* detail = new uikit::TextLabel(
        "Until Access is enabled, Alt+Space starts dictation and transcripts are copied to the clipboard.",
        uikit::kitFont(uikit::Typeface::body, 10.5), uikit::ColorRole::inkSoft);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QAbstractButton::clicked, this, [requestAccess = std::move(requestAccess)] {
        if (requestAccess) requestAccess();
    });
}

void ShortcutAccessBanner::paintEvent(QPaintEvent*) { paintWarningBanner(this); }

}  // namespace talvero::ui

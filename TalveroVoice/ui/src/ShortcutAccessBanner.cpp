/*
 * Draws a warning strip with a symbol, a title, a wrapping detail line and a button that runs the
 * caller's function. The constructor lays out the row once; setContent then changes only the texts
 * and whether the button shows.
 */
#include "talvero/ui/ShortcutAccessBanner.h"

#include "WarningBannerFrame.h"

#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvero::ui {

ShortcutAccessBanner::ShortcutAccessBanner(std::function<void()> requestAccess, QWidget* parent)
    : QWidget(parent),
      button_(uikit::KitButton::quiet("Enable Access", true)),
      title_(new uikit::TextLabel("", uikit::kitFont(uikit::Typeface::body, 12, uikit::FontWeight::medium),
                                  uikit::ColorRole::ink)),
      detail_(new uikit::TextLabel("", uikit::kitFont(uikit::Typeface::body, 10.5), uikit::ColorRole::inkSoft)) {
    QHBoxLayout* row = makeWarningBannerRow(this, "lock.shield");
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    detail_->setWordWrap(true);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QAbstractButton::clicked, this, [requestAccess = std::move(requestAccess)] {
        // An empty function is allowed, and the click then does nothing.
        if (requestAccess) requestAccess();
    });
    // Gives the banner a text before its owner sets one. The result is dereferenced, so
    // accessBanner must keep returning a banner for these arguments.
    setContent(*pages::accessBanner(PermissionsCenter::KeyAccess::desktopPortal, false));
}

void ShortcutAccessBanner::setContent(const pages::AccessBanner& content) {
    title_->setText(QString::fromStdString(content.title));
    detail_->setText(QString::fromStdString(content.detail));
    button_->setVisible(content.offersAccess);
}

void ShortcutAccessBanner::paintEvent(QPaintEvent*) { paintWarningBanner(this); }

}  // namespace talvero::ui

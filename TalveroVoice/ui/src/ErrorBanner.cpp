#include "talvero/ui/ErrorBanner.h"

#include "WarningBannerFrame.h"

#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvero::ui {

ErrorBanner::ErrorBanner(const QString& message, std::optional<std::function<void()>> onRetry,
                         std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent),
      message_(new uikit::TextLabel(message, uikit::kitFont(uikit::Typeface::body, 12), uikit::ColorRole::ink)),
      close_(uikit::KitButton::icon("xmark", 24)) {
    QHBoxLayout* row = makeWarningBannerRow(this, "exclamationmark.triangle.fill");
    message_->setWordWrap(true);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    row->addWidget(message_, 1);
    if (onRetry) {
        retry_ = uikit::KitButton::quiet("Retry", true);
        row->addWidget(retry_, 0, Qt::AlignVCenter);
        connect(retry_, &QAbstractButton::clicked, this, [retry = std::move(*onRetry)] {
            if (retry) retry();
        });
    }
    close_->setAccessibleName("Close");
    row->addWidget(close_, 0, Qt::AlignVCenter);
    connect(close_, &QAbstractButton::clicked, this, [dismiss = std::move(onDismiss)] {
        if (dismiss) dismiss();
    });
}

QString ErrorBanner::message() const { return message_->text(); }

void ErrorBanner::paintEvent(QPaintEvent*) { paintWarningBanner(this); }

}  // namespace talvero::ui

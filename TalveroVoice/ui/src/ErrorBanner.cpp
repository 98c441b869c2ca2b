/*
 * Lays out a warning row with a wrapping message, optional action buttons and a close button at
 * the end. The buttons only call the functions they were given: the banner neither hides nor
 * deletes itself, so that is up to the caller's callback.
 */
#include "talvero/ui/ErrorBanner.h"

#include "AlertNotice.h"
#include "WarningBannerFrame.h"

#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvero::ui {

ErrorBanner::ErrorBanner(const QString& message, std::optional<std::function<void()>> onRetry,
                         std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent),
      row_(makeWarningBannerRow(this, "exclamationmark.triangle.fill")),
      message_(new uikit::TextLabel(message, uikit::kitFont(uikit::Typeface::body, 12), uikit::ColorRole::ink)),
      close_(uikit::KitButton::icon("xmark", 24, "Close")) {
    message_->setWordWrap(true);
    markAsAlert(this);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    row_->addWidget(message_, 1);
    // Runs before the close button joins the row. The button depends on the optional being set, so
    // an empty function inside it still gives a Retry that does nothing.
    if (onRetry) retry_ = addAction("Retry", std::move(*onRetry));
    row_->addWidget(close_, 0, Qt::AlignVCenter);
    connect(close_, &QAbstractButton::clicked, this, [dismiss = std::move(onDismiss)] {
        if (dismiss) dismiss();
    });
}

// During construction close_ exists but is not in the row, so indexOf gives -1 and the button is
// appended. Later calls insert just before close, which keeps actions in the order they were
// added.
uikit::KitButton* ErrorBanner::addAction(const QString& title, std::function<void()> action) {
    auto* button = uikit::KitButton::quiet(title, true);
    // Before the close button once that is in the row.
    row_->insertWidget(row_->indexOf(close_) >= 0 ? row_->indexOf(close_) : row_->count(), button, 0, Qt::AlignVCenter);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function would throw.
        if (action) action();
    });
    return button;
}

QString ErrorBanner::message() const { return message_->text(); }

void ErrorBanner::paintEvent(QPaintEvent*) { paintWarningBanner(this); }

}  // namespace talvero::ui

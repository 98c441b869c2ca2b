#pragma once
// Says what typing into other applications needs on this desktop, with
// "Enable Access" where asking the desktop does something (the page runs the
// request and hides the banner once typing is allowed). Main thread only.

#include "talvero/pages/DesktopAccessTexts.h"

#include <QWidget>

#include <functional>

namespace talvero::uikit {
class KitButton;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class ShortcutAccessBanner : public QWidget {
    Q_OBJECT
public:
    // `requestAccess`: asks the desktop and refreshes the permissions.
    explicit ShortcutAccessBanner(std::function<void()> requestAccess, QWidget* parent = nullptr);
    uikit::KitButton* enableButton() const { return button_; }
    void setContent(const pages::AccessBanner& content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uikit::KitButton* button_;
    uikit::TextLabel* title_;
    uikit::TextLabel* detail_;
};

}  // namespace talvero::ui

#pragma once
// Warns that the Fn key and typing into other applications need Accessibility,
// with "Enable Access", which asks the desktop again and refreshes the
// permission state (the page hides the banner once trust is given). Main
// thread only.

#include <QWidget>

#include <functional>

namespace talvero::uikit {
class KitButton;
}

namespace talvero::ui {

class ShortcutAccessBanner : public QWidget {
    Q_OBJECT
public:
    // `requestAccess`: asks for trust and refreshes the permissions
    // (PermissionsCenter::refreshStatuses).
    explicit ShortcutAccessBanner(std::function<void()> requestAccess, QWidget* parent = nullptr);
    uikit::KitButton* enableButton() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uikit::KitButton* button_;
};

}  // namespace talvero::ui

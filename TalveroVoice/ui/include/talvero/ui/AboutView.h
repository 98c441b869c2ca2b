#pragma once
// The about page: the hero card with version and links, the privacy card,
// the system card with "Copy diagnostics", the licences card and its sheet.
// Main thread only.

#include <QDialog>
#include <QWidget>

namespace talvero::pages {
class AboutModel;
}
namespace talvero::uikit {
class KitButton;
class TextLabel;
}

namespace talvero::ui {

// The licence list with the typefaces' and symbols' licence texts; "Done" closes it.
class LicenseSheet : public QDialog {
    Q_OBJECT
public:
    explicit LicenseSheet(QWidget* parent = nullptr);
    uikit::KitButton* doneButton() const { return done_; }

private:
    uikit::KitButton* done_;
};

class AboutView : public QWidget {
    Q_OBJECT
public:
    // The model is owned by the view.
    explicit AboutView(pages::AboutModel* model, QWidget* parent = nullptr);
    pages::AboutModel& model() const { return *model_; }
    uikit::KitButton* copyButton() const { return copy_; }
    uikit::KitButton* licensesButton() const { return licenses_; }
    // Presents the licence sheet (window-modal); null while none is shown.
    void showLicenses();
    LicenseSheet* licenseSheet() const { return sheet_; }
    // Says where a link no browser opened went (hidden until then).
    uikit::TextLabel* linkNotice() const { return linkNotice_; }

private:
    pages::AboutModel* model_;
    uikit::KitButton* copy_ = nullptr;
    uikit::KitButton* licenses_ = nullptr;
    uikit::TextLabel* linkNotice_ = nullptr;
    LicenseSheet* sheet_ = nullptr;
};

}  // namespace talvero::ui

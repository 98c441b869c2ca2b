#pragma once
// The style page: the four cleanup modes as cards, the before-and-after
// preview of the sample dictation, the custom switches while Custom is chosen
// and the footer note. Follows the mode and the switches in the settings;
// reads the vocabulary afresh at each redraw. Main thread only.

#include "talvero/pages/StyleModel.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <array>
#include <memory>
#include <string>

class QAbstractButton;

namespace talvero::uikit {
class SymbolView;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class ToggleSwitch;

class StylePage : public QWidget {
    Q_OBJECT
public:
    // Needs `services.env`; `sample` is the dictation the preview cleans.
    StylePage(PageServices services, std::string sample, QWidget* parent = nullptr);
    ~StylePage() override;

    pages::StyleModel& model() { return *model_; }

    // For tests and the screenshot tool.
    struct Parts {
        uikit::TextLabel* modeTitle = nullptr;           // the header's label
        std::array<QAbstractButton*, 4> cards{};         // verbatim, light, advanced, custom
        std::array<uikit::SymbolView*, 4> checks{};      // "checkmark.circle.fill" on the current card
        uikit::TextLabel* said = nullptr;
        uikit::TextLabel* delivered = nullptr;
        QWidget* customCard = nullptr;
        std::array<ToggleSwitch*, 5> rules{};           // in CustomCleanupRules order
    };
    const Parts& parts() const { return parts_; }

private:
    void build();
    void refresh();

    PageServices services_;
    std::unique_ptr<pages::StyleModel> model_;
    Parts parts_;
};

// The page for the router, with the fixed sample (StyleModel::kSample).
QWidget* makeStylePage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui

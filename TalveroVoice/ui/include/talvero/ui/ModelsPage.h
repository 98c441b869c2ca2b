#pragma once
// The models page: the installable catalogue rows with their install, retry,
// progress, use and menu controls, the total disk use with a rescan, the
// self-test card and the removal confirmation. Follows the model store, the
// default-model setting and the self-test texts. Main thread only.

#include "talvero/pages/ModelsModel.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QProgressBar;
class QToolButton;

namespace talvero::uikit {
class KitButton;
class StatusPill;
class SurfaceCard;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class ModelsPage : public QWidget {
    Q_OBJECT
public:
    // Needs `services.env`.
    explicit ModelsPage(PageServices services, QWidget* parent = nullptr);
    ~ModelsPage() override;

    pages::ModelsModel& model() { return *model_; }

    // For tests and the screenshot tool. Every control exists on every row;
    // the state decides which are shown.
    struct Row {
        std::string id;
        uikit::TextLabel* name = nullptr;
        uikit::StatusPill* defaultPill = nullptr;  // shown on the default row
        uikit::TextLabel* detail = nullptr;
        uikit::TextLabel* problem = nullptr;       // what is wrong and what to do, on damaged and failed rows
        QWidget* separator = nullptr;              // null on the last row
        QProgressBar* progress = nullptr;
        uikit::TextLabel* progressLabel = nullptr;
        uikit::KitButton* install = nullptr;       // "Install"
        uikit::KitButton* retry = nullptr;         // "Retry"
        uikit::KitButton* use = nullptr;           // "Use"
        uikit::KitButton* reinstall = nullptr;     // "Reinstall", on damaged rows
        uikit::KitButton* resume = nullptr;        // "Resume", on rows an earlier download left partial
        QWidget* progressColumn = nullptr;         // bar and label, while downloading or paused
        QToolButton* menuButton = nullptr;         // shown on installed and damaged rows
        QMenu* menu = nullptr;
        QAction* test = nullptr;                   // installed rows only
        QAction* setAsDefault = nullptr;           // hidden on the default row
    };
    struct Parts {
        uikit::StatusPill* sizePill = nullptr;
        uikit::KitButton* refresh = nullptr;
        std::vector<Row> rows;
        uikit::SurfaceCard* testCard = nullptr;
        QProgressBar* testSpinner = nullptr;
        uikit::TextLabel* testProgress = nullptr;
        uikit::TextLabel* testResult = nullptr;
        uikit::KitButton* copy = nullptr;
    };
    const Parts& parts() const { return parts_; }

private:
    void build();
    void refresh();
    QWidget* makeRow(const ModelDescriptor& descriptor, bool last);
    void updateRow(Row& row);
    void updateTestCard();
    void confirmRemoval();

    PageServices services_;
    std::unique_ptr<pages::ModelsModel> model_;
    Parts parts_;
};

// The page for the router.
QWidget* makeModelsPage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui

#pragma once
// The history page: every transcript, newest first, narrowed by a search, a
// source and a range; the shown transcript's detail panel (editor with a
// Cleaned/Raw switch, copy, insert, save, restore, favourite, delete) and the
// export to a text file. Follows the store: each save changes the rows it
// touched. Main thread only.

#include "talvero/pages/DateFormatter.h"
#include "talvero/pages/HistoryModel.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QListView;
class QPlainTextEdit;
class QToolButton;

namespace talvero::uikit {
class KitButton;
class SegmentedControl;
class StatusPill;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class HistoryPage : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPage(PageServices services, QWidget* parent = nullptr);
    ~HistoryPage() override;

    pages::HistoryModel& model() { return *model_; }

    // The header's Export action for the shown transcript: the save dialog,
    // then an atomic write; a failed write is shown in an alert.
    void exportShown();
    // The delete confirmation for the shown transcript.
    void requestDelete();

    // For tests and the screenshot tool.
    struct Parts;
    const Parts& parts() const { return *parts_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Side by side from 780 points of content width, else the list above the detail.
    void arrange();
    void build();
    void refresh();
    void refreshDetail(const ModelContext::RecordPtr& shown);
    // An alert when the model undid its last change: the store cannot be written.
    void tellIfRefused(const QString& title);

    PageServices services_;
    // The detail panel's title: made once, as making the formatter costs more than a keystroke's search.
    pages::DateFormatter detailTitle_;
    std::unique_ptr<pages::HistoryModel> model_;
    std::unique_ptr<Parts> parts_;
    bool refreshing_ = false;
};

struct HistoryPage::Parts {
    uikit::StatusPill* countPill = nullptr;
    uikit::KitButton* exportButton = nullptr;
    QWidget* emptyCard = nullptr;   // "No transcripts yet"
    QWidget* body = nullptr;        // list card and detail panel
    QWidget* listCard = nullptr;
    bool sideBySide = true;
    QLineEdit* search = nullptr;
    QToolButton* sourceChip = nullptr;
    QToolButton* rangeChip = nullptr;
    QListView* list = nullptr;
    QWidget* searching = nullptr;   // "Searching…" while the index is being made
    QWidget* noMatchCard = nullptr; // "No match"
    QWidget* detailCard = nullptr;
    QWidget* notes = nullptr;      // the notes section and its rule
    QWidget* notesRule = nullptr;
    QPlainTextEdit* editor = nullptr;
    uikit::SegmentedControl* rawSwitch = nullptr;
    uikit::StatusPill* editedPill = nullptr;
    uikit::KitButton* copy = nullptr;
    uikit::KitButton* insert = nullptr;
    uikit::KitButton* save = nullptr;
    uikit::KitButton* restore = nullptr;
    uikit::KitButton* favourite = nullptr;
    uikit::KitButton* remove = nullptr;
    uikit::TextLabel* title = nullptr;
    uikit::StatusPill* sourcePill = nullptr;
    uikit::TextLabel* appName = nullptr;
    uikit::TextLabel* duration = nullptr;
    uikit::TextLabel* modelID = nullptr;
    uikit::TextLabel* wordCount = nullptr;
    uikit::TextLabel* notesText = nullptr;
};

// The page for the router.
QWidget* makeHistoryPage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui

#pragma once
// The vocabulary page: the add form, the entries newest first with a search,
// a switch, edit and delete per entry, and the editor sheet. Follows the
// store: re-reads after every save. Main thread only.

#include "talvero/pages/VocabularyModel.h"
#include "talvero/ui/PageServices.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace talvero::uikit {
class KitButton;
class StatusPill;
class TextLabel;
}  // namespace talvero::uikit

namespace talvero::ui {

class ToggleSwitch;

// The editor sheet for one entry: Term and Preferred spelling, Cancel and Save.
// A change the store did not take keeps the sheet open and is told by `alert`.
class VocabularyEditor : public QDialog {
    Q_OBJECT
public:
    using Alert = std::function<void(QWidget*, const QString& title, const QString& message)>;
    VocabularyEditor(ModelContext& context, pages::VocabularyModel::EntryPtr entry, QWidget* parent = nullptr,
                     Alert alert = {});
    ~VocabularyEditor() override;

    QLineEdit* termField() const { return term_; }
    QLineEdit* replacementField() const { return replacement_; }
    uikit::KitButton* cancelButton() const { return cancel_; }
    uikit::KitButton* saveButton() const { return save_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateSave();

    pages::VocabularyEditorModel model_;
    Alert alert_;
    QLineEdit* term_;
    QLineEdit* replacement_;
    uikit::KitButton* cancel_;
    uikit::KitButton* save_;
};

class VocabularyPage : public QWidget {
    Q_OBJECT
public:
    // Needs `services.context`.
    explicit VocabularyPage(PageServices services, QWidget* parent = nullptr);
    ~VocabularyPage() override;

    pages::VocabularyModel& model() { return *model_; }

    // For tests and the screenshot tool.
    struct Row {
        pages::VocabularyModel::EntryPtr entry;
        ToggleSwitch* toggle = nullptr;
        uikit::TextLabel* term = nullptr;
        uikit::TextLabel* relation = nullptr;  // "replaced by", while there is a replacement
        uikit::TextLabel* detail = nullptr;
        uikit::KitButton* edit = nullptr;
        uikit::KitButton* remove = nullptr;
        QWidget* separator = nullptr;  // null on the last row
    };
    struct Parts {
        uikit::StatusPill* countPill = nullptr;
        QLineEdit* newTerm = nullptr;
        QLineEdit* newReplacement = nullptr;
        uikit::KitButton* add = nullptr;
        uikit::TextLabel* addHint = nullptr;
        uikit::TextLabel* addNotice = nullptr;  // why the last Add added nothing
        QWidget* emptyCard = nullptr;
        QWidget* listCard = nullptr;
        QLineEdit* search = nullptr;
        uikit::TextLabel* matchCount = nullptr;
        std::vector<Row> rows;
        VocabularyEditor* editor = nullptr;  // while the sheet is open
    };
    const Parts& parts() const { return parts_; }

private:
    void build();
    void refresh();
    void rebuildRows();
    void openEditor(const pages::VocabularyModel::EntryPtr& entry);
    // The last switch or removal was undone: said with `title`.
    void tellIfRefused(const QString& title);

    PageServices services_;
    std::unique_ptr<pages::VocabularyModel> model_;
    Parts parts_;
    QVBoxLayout* rowsLayout_ = nullptr;
};

// The page for the router.
QWidget* makeVocabularyPage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui

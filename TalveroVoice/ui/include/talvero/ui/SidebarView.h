#pragma once
// The main window's sidebar: the wordmark, the page rows in three groups with
// the collapsible Tools group, and the model footer with "Local only". Shows
// a SidebarModel: every row is made once, and a change of the model shows or
// hides the tools and moves the selection, so no row outlives its place.
// Main thread only.

#include "talvero/AppSection.h"

#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;

namespace talvero::pages {
class SidebarModel;
}

namespace talvero::ui {

// One page entry: symbol and title, the selected fill and the signal bar.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRow(AppSection section, bool selected, QWidget* parent = nullptr);
    AppSection section() const { return section_; }
    bool isSelectedRow() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppSection section_;
    bool selected_;
};

class SidebarView : public QWidget {
    Q_OBJECT
public:
    // The model is owned by the view.
    explicit SidebarView(pages::SidebarModel* model, QWidget* parent = nullptr);
    pages::SidebarModel& model() const { return *model_; }
    // The rows drawn now, in order (the tools only while expanded).
    QList<SidebarRow*> rows() const;
    QAbstractButton* toolsButton() const { return toolsButton_; }
    QAbstractButton* footerButton() const { return footerButton_; }
    // 232 wide (208 to 280).
    QSize sizeHint() const override;
    // Marks the rows from the model now, before the model tells its views
    // (the window draws the choice before it makes the page).
    void showSelection() { refresh(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void refresh();

    pages::SidebarModel* model_;
    QVBoxLayout* list_ = nullptr;
    QAbstractButton* toolsButton_ = nullptr;
    QAbstractButton* footerButton_ = nullptr;
    QList<SidebarRow*> rows_;
};

}  // namespace talvero::ui

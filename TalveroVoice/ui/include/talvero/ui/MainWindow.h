#pragma once
// The main window: the sidebar beside the page of the selected section, the
// File and "Dictation" menus, Escape for "Cancel Recording", and the welcome
// guide as a sheet. Deleted on close; each window has its own RootModel, so
// "--section" and the start-up run once per window. The sidebar and the page
// are made again when the appearance changes. Main thread only.

#include "talvero/AppSection.h"
#include "talvero/ui/ShellContext.h"

#include <QMainWindow>

#include <map>
#include <vector>

class QAction;
class QHBoxLayout;
class QScreen;

namespace platform {
class Subscription;
}
namespace talvero::pages {
class RootModel;
}

namespace talvero::ui {

class OnboardingView;
class SidebarView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const ShellContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    pages::RootModel& root() const { return *root_; }
    SidebarView* sidebar() const { return sidebar_; }
    QWidget* page() const { return page_; }
    // The guide while it is shown, else null.
    OnboardingView* onboarding() const { return onboarding_; }
    QAction* dictationAction() const { return dictation_; }
    QAction* cancelAction() const { return cancel_; }
    QAction* liveAction() const { return live_; }
    // Restores the window from minimised, shows, raises and focuses it, then the
    // guide over it. A new window on Wayland is left to the compositor to focus.
    void present();
    // The start-up work (once per window; the first show runs it, and its
    // first frame the part that could wait).
    void startUp();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildColumns();
    // The sidebar drawn with the new selection first, then the page made.
    void selectionChanged();
    void showPage();
    void updateMenus();
    void updateOnboarding();
    void raiseGuide();
    void buildMenus();
    // Keeps the frame inside the screen's available area: after the window
    // manager framed the window, and when the area or the screen changes.
    void followScreen(QScreen* shown);
    void keepOnScreen();
    // Centres the guide's frame on this window's, inside the screen's
    // available area: when it shows, and whenever this window moves or
    // changes size (never a fixed place, which a window manager need not
    // have given this window).
    void placeGuide();

    ShellContext context_;
    pages::RootModel* root_;
    QHBoxLayout* columns_ = nullptr;
    SidebarView* sidebar_ = nullptr;
    QWidget* page_ = nullptr;
    // Pages that hold no state of their own beyond what they follow live
    // (Home, About), kept hidden between visits rather than made again.
    std::map<AppSection, QWidget*> keptPages_;
    OnboardingView* onboarding_ = nullptr;
    QAction* dictation_ = nullptr;
    QAction* cancel_ = nullptr;
    QAction* live_ = nullptr;
    bool startedUp_ = false;
    bool painted_ = false;
    bool presented_ = false;
    bool followingScreen_ = false;
    QMetaObject::Connection screenArea_;
    std::vector<platform::Subscription> subscriptions_;
};

// The page the shell shows for a section when no other is supplied: the
// about page, or an empty page with the section's title.
QWidget* makeShellPage(AppSection section, const ShellContext& context);

}  // namespace talvero::ui

// Every view of the screenshot catalogue walked with the keyboard alone: Tab
// from the first stop all the way round. Each stop is named to a screen
// reader and shows a ring while it has the focus; each button among them is
// pressed by Enter and by Space, and the focus stays with the user after it.

#include "talvero/ui/MainWindow.h"
#include "talvero/ui/ScreenshotCatalog.h"
#include "talvero/ui/SidebarView.h"
#include "talvero/uikit/Appearance.h"
#include "talvero/uikit/ApplicationAppearance.h"
#include "talvero/uikit/Palette.h"

#include "AccessibleControls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace keyboard_walk_tests {

namespace kit = talvero::uikit;
namespace ui = talvero::ui;

QString describe(QWidget* widget) { return uitest::describeControl(*widget); }

// What a screen reader says for the stop: the control, or the part of it
// that holds the focus (a segmented choice's chosen segment).
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
    if (read == nullptr) return {};
    if (QAccessibleInterface* part = read->focusChild(); part != nullptr && part != read) {
        return part->text(QAccessible::Name).trimmed();
    }
    return read->text(QAccessible::Name).trimmed();
}

// A view of the catalogue, shown and active, in the light theme.
struct ShownView {
    std::unique_ptr<QWidget> view;
    bool active = false;
    explicit ShownView(const ui::Screenshot& shot) : view(shot.make()) {
        view->resize(shot.size);
        view->show();
        view->activateWindow();
        active = QTest::qWaitForWindowActive(view.get());
        // A layout that changes direction on a resize settles over a few turns,
        // as the screenshots let it.
        for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
    }
};

// The stops Tab reaches from the view, in order, once round (at most `limit`).
std::vector<QPointer<QWidget>> tabOrder(QWidget& view, int limit = 160) {
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Tab);
    std::vector<QPointer<QWidget>> stops;
    QWidget* first = QApplication::focusWidget();
    if (first == nullptr || first == &view) return stops;
    stops.emplace_back(first);
    for (int step = 0; step < limit; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == nullptr || now == first) break;
        stops.emplace_back(now);
    }
    return stops;
}

// The stop and a few pixels around it, as the window draws them.
QImage drawn(QWidget& view, QWidget* stop) {
    const QRect area = QRect(stop->mapTo(&view, QPoint()), stop->size()).adjusted(-4, -4, 4, 4) & view.rect();
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(kit::Palette::canvas());
    view.render(&image, QPoint(), QRegion(area), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return image;
}

// Whether `focused` draws a ring over `plain`: the pixels that stand out at
// least 3:1 from the unfocused drawing enclose an area at least 8 wide and
// high, and each side of it has such a pixel near the middle of that side (a
// caret or a changed word is no ring).
bool drawsRing(const QImage& focused, const QImage& plain) {
    const auto standsOut = [&](int x, int y) {
        return kit::contrastRatio(focused.pixelColor(x, y), plain.pixelColor(x, y)) >= 3.0;
    };
    QRect box;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (standsOut(x, y)) box |= QRect(x, y, 1, 1);
        }
    }
    if (box.width() < 8 || box.height() < 8) return false;
    const auto found = [&](QPoint from, QPoint step) {
        for (QPoint at = from; box.contains(at) && (at - from).manhattanLength() < 4; at += step) {
            if (standsOut(at.x(), at.y())) return true;
        }
        return false;
    };
    const QPoint middle = box.center();
    return found({box.left(), middle.y()}, {1, 0}) && found({box.right(), middle.y()}, {-1, 0}) &&
           found({middle.x(), box.top()}, {0, 1}) && found({middle.x(), box.bottom()}, {0, -1});
}

// Closes whatever a press opened over the view (a dialog, a menu) with
// Escape while the press and its events run, as a user dismissing it would.
class Dismisser : public QObject {
public:
    Dismisser() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { dismiss(); });
        timer_.start();
    }
    void dismiss() {
        for (QWidget* open : {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
            if (open == nullptr) continue;
            QTest::keyClick(open, Qt::Key_Escape);
            if (open->isVisible()) open->close();
            ++dismissed;
            return;
        }
    }
    int dismissed = 0;

private:
    QTimer timer_;
};

// The part of the view a stop belongs to: a window's sidebar or its page
// (whichever page shows now), else the whole view.
QWidget* partOf(QWidget& view, QWidget* stop) {
    if (auto* window = qobject_cast<ui::MainWindow*>(&view)) {
        if (window->sidebar() && window->sidebar()->isAncestorOf(stop)) return window->sidebar();
        return window->page();
    }
    return &view;
}

// The controls whose action a preview runs as the application would: going
// to a section, choices, switches, menus. The others' actions need the
// running application (a recorder, an engine, the desktop).
bool actsInAPreview(QAbstractButton* button) {
    for (const char* kind : {"talvero::ui::SidebarRow", "talvero::ui::ThemeSwatchButton", "talvero::ui::ToggleSwitch",
                             "talvero::ui::StyleModeCard", "talvero::ui::SettingsChoiceMenu", "QToolButton"}) {
        if (button->inherits(kind)) return true;
    }
    return false;
}

bool isTabStop(QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) != 0;
}

TEST(KeyboardWalkTest, EveryTabStopOfEveryViewIsNamedAndDrawsARingInEveryTheme) {
    int stops = 0;
    QStringList faults;
    for (const auto mode : {kit::AppearanceMode::light, kit::AppearanceMode::cream, kit::AppearanceMode::dark}) {
        kit::setCurrentAppearanceMode(mode);
        const QString theme = mode == kit::AppearanceMode::light   ? "light"
                              : mode == kit::AppearanceMode::cream ? "cream"
                                                                   : "dark";
        for (const auto& shot : ui::screenshotCatalog()) {
            // The names do not change with the theme: read them once.
            const bool readNames = mode == kit::AppearanceMode::light;
            ShownView shown(shot);
            if (!shown.active) continue;
            const auto order = tabOrder(*shown.view);
            for (std::size_t i = 0; i < order.size(); ++i) {
                QWidget* stop = order[i];
                if (stop == nullptr) continue;
                ++stops;
                const QString where = shot.name + " (" + theme + "), stop " + QString::number(i) + ": " + describe(stop);
                // Reached with Tab, then drawn again where it is with no focus.
                QWidget* before = order[(i + order.size() - 1) % order.size()];
                if (before == nullptr || before == stop) continue;
                before->setFocus(Qt::TabFocusReason);
                QTest::keyClick(before, Qt::Key_Tab);
                if (QApplication::focusWidget() != stop) continue;  // an order that changed as it was walked
                if (readNames && accessibleName(stop).isEmpty()) faults << where + " has no name";
                const QImage focused = drawn(*shown.view, stop);
                stop->clearFocus();
                if (!drawsRing(focused, drawn(*shown.view, stop))) faults << where + " draws no ring";
            }
        }
    }
    kit::setCurrentAppearanceMode(kit::AppearanceMode::light);
    EXPECT_GT(stops, 500);
    EXPECT_EQ(faults.join("\n").toStdString(), "");
}

// Seeded: which stops of each view are pressed (TV_KEYBOARD_WALK_SEED,
// TV_KEYBOARD_WALK_PRESSES a view; every stop with TV_KEYBOARD_WALK_PRESSES=all).
TEST(KeyboardWalkTest, EveryButtonOfEveryViewIsPressedByEnterAndSpaceAndTheFocusStaysWithTheUser) {
    kit::setCurrentAppearanceMode(kit::AppearanceMode::light);
    const char* seedText = std::getenv("TV_KEYBOARD_WALK_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    const char* pressesText = std::getenv("TV_KEYBOARD_WALK_PRESSES");
    const bool all = pressesText && std::string(pressesText) == "all";
    const int perView = pressesText && !all ? std::atoi(pressesText) : 3;
    SCOPED_TRACE("seed " + std::to_string(seed) + " (TV_KEYBOARD_WALK_SEED)");
    std::mt19937 random(seed);
    int presses = 0;
    QStringList faults;
    for (const auto& shot : ui::screenshotCatalog()) {
        std::vector<std::size_t> buttons;
        {
            ShownView shown(shot);
            if (!shown.active) continue;
            const auto order = tabOrder(*shown.view);
            for (std::size_t i = 0; i < order.size(); ++i) {
                // A preview has no recorder: the record buttons' keys are the dictation tests'.
                if (qobject_cast<QAbstractButton*>(order[i].data()) && !order[i]->inherits("talvero::ui::RecordButton")) {
                    buttons.push_back(i);
                }
            }
        }
        if (!all) {
            std::shuffle(buttons.begin(), buttons.end(), random);
            if (buttons.size() > static_cast<std::size_t>(perView)) buttons.resize(static_cast<std::size_t>(perView));
        }
        for (const std::size_t index : buttons) {
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
                const QString keyName = key == Qt::Key_Return ? "Enter" : "Space";
                ShownView shown(shot);
                // Reached by Tab, as the user reaches it.
                const auto order = tabOrder(*shown.view);
                if (index >= order.size() || order[index] == nullptr) continue;
                order[index]->setFocus(Qt::TabFocusReason);
                auto* button = qobject_cast<QAbstractButton*>(order[index].data());
                if (button == nullptr || !button->isEnabled()) continue;
                const QString where = shot.name + ", stop " + QString::number(index) + ": " + describe(button) +
                                      " (\"" + accessibleName(button) + "\"), " + keyName;
                QWidget* part = partOf(*shown.view, button);
                const bool inSidebar = part != shown.view.get() && part != nullptr &&
                                       qobject_cast<ui::SidebarView*>(part) != nullptr;
                ++presses;
                if (!actsInAPreview(button)) {
                    // Its action needs the running application: the key is
                    // seen to press it, with its signals held back.
                    const QSignalBlocker held(button);
                    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
                    QApplication::sendEvent(button, &down);
                    const bool pressed = down.isAccepted() && (key == Qt::Key_Return || button->isDown());
                    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "\r");
                    QApplication::sendEvent(button, &up);
                    if (!pressed) faults << where + ": not pressed";
                    continue;
                }
                int clicks = 0;
                QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
                int opened = 0;  // a menu button's press opens its menu
                {
                    Dismisser dismisser;
                    QTest::keyClick(button, key);
                    for (int turn = 0; turn < 5; ++turn) {
                        QApplication::processEvents();
                        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                        dismisser.dismiss();
                    }
                    opened = dismisser.dismissed;
                }
                if (clicks > 1 || (clicks == 0 && opened == 0)) {
                    faults << where + ": pressed " + QString::number(clicks) + " times";
                    continue;
                }
                // The window's focus (a menu just closed may leave no window
                // active here, where no window manager gives it back).
                QWidget* focus = shown.view->window()->focusWidget();
                if (focus == nullptr || focus->window() != shown.view->window() || !isTabStop(focus)) {
                    faults << where + ": the focus went " +
                                  (focus == nullptr ? QString("nowhere") : "to " + describe(focus));
                    continue;
                }
                // On the pressed control while it stays, else within the same part.
                const bool stays = !order[index].isNull() && isTabStop(order[index]);
                if (stays && focus != button) {
                    faults << where + ": the focus left it for " + describe(focus);
                } else if (!stays) {
                    QWidget* now = inSidebar ? static_cast<QWidget*>(qobject_cast<ui::MainWindow*>(shown.view.get())->sidebar())
                                             : partOf(*shown.view, focus);
                    if (now == nullptr || (now != focus && !now->isAncestorOf(focus)) ||
                        (inSidebar != (qobject_cast<ui::SidebarView*>(partOf(*shown.view, focus)) != nullptr))) {
                        faults << where + ": the focus went to " + describe(focus) + " elsewhere";
                    }
                }
            }
        }
    }
    kit::setCurrentAppearanceMode(kit::AppearanceMode::light);
    EXPECT_GT(presses, 100);
    EXPECT_EQ(faults.join("\n").toStdString(), "");
}

}  // namespace keyboard_walk_tests

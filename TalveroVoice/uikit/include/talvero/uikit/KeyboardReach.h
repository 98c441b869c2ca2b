#pragma once
// What the keyboard gives a control that draws no focus of its own: a ring
// around it while it has the focus (the accent's text shade, 2 wide, just
// outside its bounds, drawn above its neighbours so nothing clips it), and for
// a button Enter pressing it as Space does. A button's ring shows only when
// the focus came from the keyboard (a click's focus needs no mark); a text
// field's whenever it has the focus. Main thread only.

#include <QMarginsF>

class QAbstractButton;
class QWidget;

namespace talvero::uikit {

struct FocusRingShape {
    double radius = 6;        // of the ring's inner edge
    QMarginsF inset{0, 0, 0, 0};  // the ring drawn this far inside the control's bounds
};

// The ring for any control; `always`: also for a click's focus (text fields).
void addFocusRing(QWidget* control, FocusRingShape shape = {}, bool always = false);
// Enter and the keypad's Enter press `button` (the ring is added apart).
void pressWithEnter(QAbstractButton* button);
// Both, for a button.
void keyboardReach(QAbstractButton* button, FocusRingShape shape = {});

// Whether `widget` has the focus and got it otherwise than by a click: the
// same mark a control with a ring of its own shows.
bool hasKeyboardFocus(const QWidget* widget);
// Records how a control of the kit got the focus, for hasKeyboardFocus.
void noteFocusReason(QWidget* widget, int reason);

}  // namespace talvero::uikit

#pragma once
// A floating capsule window: frameless, above other windows, shown without
// taking the keyboard focus from the application in front, translucent, out
// of the task bar and the window switcher. The status panel lets clicks
// through to the window below. Main thread only.

#include <QWidget>

namespace talvero::ui {

class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    // `content` fills the panel, which is `size` large and owns it.
    FloatingPanel(QWidget* content, QSize size, bool passesClicks);

    QWidget* content() const { return content_; }
    bool passesClicks() const { return passesClicks_; }

private:
    QWidget* content_;
    bool passesClicks_;
};

}  // namespace talvero::ui

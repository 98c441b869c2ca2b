#include "talvero/ui/FloatingPanel.h"

#include <QVBoxLayout>

namespace talvero::ui {

FloatingPanel::FloatingPanel(QWidget* content, QSize size, bool passesClicks)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                  (passesClicks ? Qt::WindowTransparentForInput : Qt::WindowFlags())),
      content_(content),
      passesClicks_(passesClicks) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents, passesClicks);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

}  // namespace talvero::ui

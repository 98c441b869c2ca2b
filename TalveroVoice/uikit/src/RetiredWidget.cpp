/*
 * Hides a widget at once and leaves its deletion to the event loop.
 */
#include "talvero/uikit/RetiredWidget.h"

#include <QWidget>

namespace talvero::uikit {

void retireWidget(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
}

}  // namespace talvero::uikit

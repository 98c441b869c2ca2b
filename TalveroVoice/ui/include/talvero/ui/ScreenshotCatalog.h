#pragma once
// Every view the screenshot tool grabs, with fixture data: one row per page,
// sheet or menu. Main thread only.

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace talvero::ui {

struct Screenshot {
    QString name;                   // the PNG's base name
    QSize size;                     // the window size it is grabbed at
    std::function<QWidget*()> make; // a new top-level view; the caller owns it
};

const std::vector<Screenshot>& screenshotCatalog();

}  // namespace talvero::ui

#pragma once
// A sheet of every piece of the visual kit with sample content, for the
// screenshot tool and for looking the kit over. Main thread only.

#include <QWidget>

namespace talvero::ui {

class KitSheet : public QWidget {
    Q_OBJECT
public:
    explicit KitSheet(QWidget* parent = nullptr);
};

}  // namespace talvero::ui

#pragma once
// A keyboard shortcut as a row of key caps, one per key the combination is
// shown with (KeyCombo::shownKeys: "Alt+Shift+Space" gives three caps, "Right
// Ctrl" one). Main thread only.

#include "talvero/KeyCombo.h"

#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

class QHBoxLayout;

namespace talvero::ui {

class KeyComboBadge : public QWidget {
    Q_OBJECT
public:
    explicit KeyComboBadge(const KeyCombo& combo, QWidget* parent = nullptr);

    void setCombo(const KeyCombo& combo);
    // The caps of these key names (a desktop's own shortcut, "Ctrl", "Shift", "F8").
    void setKeys(const std::vector<std::string>& keys);
    // The caps' texts, in order.
    QStringList keys() const;

private:
    QHBoxLayout* row_;
};

}  // namespace talvero::ui

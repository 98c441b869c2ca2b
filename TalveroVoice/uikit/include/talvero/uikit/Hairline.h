#pragma once
// A 1-point rule in `hairline`, as wide as it is given. Main thread only.

#include <QWidget>

namespace talvero::uikit {

class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace talvero::uikit

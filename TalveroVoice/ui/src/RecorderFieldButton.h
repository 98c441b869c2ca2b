#pragma once
// The recorder's field: a rounded pill with the combination (or "Press
// keys…") and a pencil (or a record dot), filled with the accent while
// recording.

#include <QAbstractButton>

namespace talvero::ui {

class RecorderFieldButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RecorderFieldButton(QWidget* parent = nullptr);

    void setRecording(bool recording);
    bool recording() const { return recording_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool recording_ = false;
};

}  // namespace talvero::ui

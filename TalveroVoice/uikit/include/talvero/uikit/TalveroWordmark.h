#pragma once
// The product mark: the "TalveroMark" image in `ink`, then "TALVERO" in `ink`
// and "VOICE" in `signal`, in "IBM Plex Mono" with tracking 0.08. Compact is
// the smaller form (18-point mark, 9-point text, spacing 8; else 22, 10, 10).
// Main thread only.

#include <QWidget>

namespace talvero::uikit {

class TalveroWordmark : public QWidget {
    Q_OBJECT
public:
    explicit TalveroWordmark(bool compact, QWidget* parent = nullptr);

    bool compact() const { return compact_; }

private:
    bool compact_;
};

}  // namespace talvero::uikit

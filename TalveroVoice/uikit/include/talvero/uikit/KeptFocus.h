#pragma once
// The focus kept through a part of a window made again (a page in a new
// theme, a list's rows after a row's switch): taken while the old part still
// holds it, it goes to the same control of the new part (the same kind and
// name nearest its place in the Tab order, else whatever holds that place),
// marked as the keyboard's when it was, once the new part shows. Main thread
// only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <optional>

namespace talvero::uikit {

class KeptFocus {
public:
    // Where the focus is within `part`, if there.
    static std::optional<KeptFocus> within(QWidget* part);
    // Puts the focus on the same place of `part` (queued: a widget added to
    // a shown window shows after this turn).
    void restoreIn(QWidget* part) const;

private:
    std::size_t stop_ = 0;
    QString kind_;
    QString name_;
    bool keyboard_ = false;
};

}  // namespace talvero::uikit

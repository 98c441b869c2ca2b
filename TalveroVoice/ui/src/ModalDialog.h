#pragma once
// Runs a dialog that waits for its answer (a nested event loop) over a page
// that may go meanwhile: a section chosen by a screen reader's action behind
// it, a second start opening another section, or the desktop's theme change
// replaces the page, whose deletion inside that loop takes the dialog with
// it. The dialog lives on the heap, a child of `parent`, so that deletion is
// its end (never a free of a dialog on the stack, nor a second destruction);
// the caller learns it as "no answer". Main thread only.

#include <QDialog>
#include <QPointer>

#include <optional>

namespace talvero::ui {

// Execs `dialog` (made with `new`, parented to the page) and deletes it
// after; `answer` reads it while it is still there. Nothing when it went
// with its parent before it was answered.
template <typename Answer, typename Read>
std::optional<Answer> runModalDialog(QDialog* dialog, Read answer) {
    const QPointer<QDialog> alive(dialog);
    // Over its window only: the tray icon and the floating panels, windows
    // of their own, still answer (Open, Quit, Stop) while it waits.
    if (dialog->parentWidget() && dialog->windowModality() == Qt::NonModal) dialog->setWindowModality(Qt::WindowModal);
    const int result = dialog->exec();
    if (!alive) return std::nullopt;
    std::optional<Answer> answered = answer(*dialog, result);
    delete dialog;
    return answered;
}

}  // namespace talvero::ui

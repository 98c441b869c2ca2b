/*
 * Moves clipboard contents between Qt's application clipboard and standard-library values, as text
 * or as a snapshot of raw bytes per format. A snapshot taken before writeText can later go to
 * write, which offers the saved formats again. The bytes are copied, so a snapshot outlives the
 * clipboard content it came from.
 */
#include "talvero/desktop/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace talvero::desktop {

std::optional<ClipboardSnapshot> QtClipboard::snapshot() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return std::nullopt;
    ClipboardItem item;
    for (const QString& format : data->formats()) {
        const QByteArray bytes = data->data(format);
        // A format without bytes is dropped; if that leaves none, the result is nullopt, as for no
        // data at all.
        if (bytes.isEmpty()) continue;
        item.emplace_back(format.toStdString(), std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    if (item.empty()) return std::nullopt;
    return ClipboardSnapshot{std::move(item)};
}

bool QtClipboard::writeText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
    // A Wayland compositor gives the clipboard only to the client with the focus.
    return !QGuiApplication::platformName().startsWith("wayland") ||
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

std::optional<std::string> QtClipboard::readText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

void QtClipboard::write(const ClipboardSnapshot& snapshot) {
    auto* data = new QMimeData;
    // Items are flattened into one QMimeData: if two share a type, the later bytes replace the
    // earlier.
    for (const ClipboardItem& item : snapshot) {
        for (const auto& [type, bytes] : item) {
            data->setData(QString::fromStdString(type),
                          QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }
    }
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);  // takes ownership
}

}  // namespace talvero::desktop

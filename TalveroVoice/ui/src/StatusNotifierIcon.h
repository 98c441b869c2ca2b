#pragma once
// The tray icon for a StatusNotifierItem host: an item on the session bus
// (org.kde.StatusNotifierItem at /StatusNotifierItem under a name of its
// own), registered with org.kde.StatusNotifierWatcher. Qt's own item is not
// used: Qt settles on D-Bus or XEmbed at its first answer for the whole
// process, so an application started beside one kind of tray could not show
// in the other. The item keeps its name while it lives; a new watcher is told
// of the same item again (`registerWithWatcher`), so a click a host sends to
// the item it knows always lands. Main thread only.

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>

namespace talvero::ui {

class StatusNotifierIcon final : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierIcon(QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierIcon() override;

    // Tells the watcher running now of the item; not waited for.
    void registerWithWatcher();

    // `image`: any size; sent as ARGB32 in network byte order.
    void setIcon(const QImage& image);
    void setToolTip(const QString& text);

Q_SIGNALS:
    // The host's click, middle click or context-menu request on the item.
    void clicked();

private:
    friend class StatusNotifierItemAdaptor;
    QDBusConnection bus_;
    QString service_;
    QImage image_;
    QString toolTip_;
    bool exported_ = false;  // the name and the object taken
    class StatusNotifierItemAdaptor* adaptor_ = nullptr;
};

}  // namespace talvero::ui

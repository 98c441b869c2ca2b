#pragma once
// What a screen reader's bridge does with the keys while one listens: every
// key a window gets is held (a copy, with a weak reference to the window),
// and handed on to that window only when handOn() says the reader answered.
// A key whose window went meanwhile is lost. Main thread only.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include <deque>
#include <memory>
#include <utility>

namespace tvtest {

class HeldKeys final : public QObject {
public:
    HeldKeys() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldKeys() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Hands the oldest held key on; false when none is held.
    bool handOn() {
        if (held_.empty()) return false;
        auto [window, key] = std::move(held_.front());
        held_.pop_front();
        if (window) {
            QCoreApplication::postEvent(window, key.release());
            QCoreApplication::processEvents();
        } else {
            ++lost_;
        }
        return true;
    }
    int held() const { return static_cast<int>(held_.size()); }
    int lost() const { return lost_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!event->spontaneous() || !receiver->isWindowType()) return false;
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        held_.emplace_back(receiver, std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(),
                                                                 key->text(), key->isAutoRepeat(), key->count()));
        return true;
    }

private:
    std::deque<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> held_;
    int lost_ = 0;
};

}  // namespace tvtest

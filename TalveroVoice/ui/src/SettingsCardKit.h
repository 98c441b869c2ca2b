#pragma once
// What the settings cards are built with: the page's services and model, a
// body base that keeps its subscriptions and rows, and the two switches (one
// linked to a setting, one bound to a read and a write). Main thread only.

#include "talvero/Setting.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/SettingSwitchRow.h"
#include "talvero/pages/SettingsModel.h"
#include "talvero/ui/SettingsPage.h"

#include "platform/observe/Observable.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QSlider;
class QVBoxLayout;

namespace talvero::uikit {
class TextLabel;
}

namespace talvero::ui {

class SettingsCard;
class ToggleSwitch;

struct SettingsCardContext {
    SettingsPageServices& services;
    pages::SettingsModel& model;
    // The page's two confirmations.
    std::function<void()> confirmDeleteHistory;
    std::function<void()> confirmRemoveModels;
    SettingsStore& settings() const { return model.settings(); }
};

// The content of one card: rows stacked with a hairline between each two;
// refresh() re-reads what the card shows and runs on every watched change.
class SettingsCardBody : public QWidget {
    Q_OBJECT
public:
    // Placed in the card's content column.
    SettingsCardBody(SettingsCard* card, SettingsCardContext context);
    // A group of rows inside another body.
    SettingsCardBody(QWidget* parent, SettingsCardContext context);
    // Appends a row; with `rule`, every row but the first gets a hairline above it.
    void addRow(QWidget* row, bool rule = true);
    // A row hidden with its hairline.
    void setRowVisible(QWidget* row, bool visible);
    // A switch row linked to one Boolean setting.
    QWidget* addSwitchRow(const pages::SettingSwitchRow& row);

protected:
    virtual void refresh() {}
    SettingsStore& settings() const { return context_.settings(); }
    template <typename T>
    void watch(const platform::Observable<T>& observable) {
        subscriptions_.push_back(observable.observe([this](const T&) { refresh(); }));
    }
    template <typename T>
    void watch(const Setting<T>& setting) {
        subscriptions_.push_back(setting.observe([this](const T&) { refresh(); }));
    }
    SettingsCardContext context_;

private:
    QVBoxLayout* rows_;
    std::vector<QWidget*> hairlines_;  // one per row, null before the first
    std::vector<QWidget*> rowWidgets_;
    std::vector<platform::Subscription> subscriptions_;
};

// Ends a subscription when its parent object goes.
class SubscriptionHolder : public QObject {
public:
    SubscriptionHolder(QObject* parent, platform::Subscription subscription)
        : QObject(parent), subscription_(std::move(subscription)) {}

private:
    platform::Subscription subscription_;
};

// A slider `width` points wide over whole steps and its value label (34
// points, trailing-aligned), side by side 8 points apart.
struct ValueSlider {
    QWidget* row;
    QSlider* slider;
    uikit::TextLabel* label;
};
ValueSlider makeValueSlider(int minimum, int maximum, int width, QWidget* parent);

// A switch that shows `setting` and writes each flip to it.
ToggleSwitch* linkedSwitch(Setting<bool>& setting, QWidget* parent);
// A switch whose flips go to `write`, after which it shows `read` again (the
// state the write really left).
ToggleSwitch* boundSwitch(std::function<bool()> read, std::function<void(bool)> write, QWidget* parent);

}  // namespace talvero::ui

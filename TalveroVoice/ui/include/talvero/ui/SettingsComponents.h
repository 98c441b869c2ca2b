#pragma once
// The pieces every card of the settings page is built from: the card with
// its title and rule, a titled row with a trailing control, a permission row
// with a status dot and a button, and the choice-menu label. Main thread only.

#include <QString>
#include <QWidget>

#include "talvero/uikit/Palette.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QVBoxLayout;

namespace talvero::uikit {
class KitButton;
class TextLabel;
}

namespace talvero::ui {

// A filled circle 6 points across in a palette role (status of a row).
class StatusDot : public QWidget {
    Q_OBJECT
public:
    explicit StatusDot(uikit::ColorRole role, QWidget* parent = nullptr);
    void setRole(uikit::ColorRole role);
    uikit::ColorRole role() const { return role_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uikit::ColorRole role_;
};

// A surface card (radius 20, flat) with a title, a rule and a column for the content.
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit SettingsCard(const QString& title, QWidget* parent = nullptr);
    QString title() const { return title_; }
    // The content column, padded 16 on either side.
    QVBoxLayout* content() const { return content_; }

private:
    QString title_;
    QVBoxLayout* content_;
};

// Title, optional detail below it, and the control at the trailing edge.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    SettingRow(const QString& title, std::optional<QString> detail, QWidget* trailing, QWidget* parent = nullptr);
    QWidget* trailing() const { return trailing_; }
    // Replaces the detail of a row made with one.
    void setDetail(const QString& detail);
    QString detail() const;

private:
    QWidget* trailing_;
    uikit::TextLabel* detail_ = nullptr;
    QList<QPointer<QWidget>> namedByRow_;  // the trailing controls named by the title, told the detail
};

// Symbol, title (with a detail line under it when there is one), a dot
// (green when granted) and an action button, shown while it has a label.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    PermissionRow(const QString& icon, const QString& title, bool granted, const QString& actionLabel,
                  std::function<void()> action, QWidget* parent = nullptr);
    bool granted() const { return granted_; }
    uikit::KitButton* button() const { return button_; }
    void setGranted(bool granted, const QString& actionLabel);
    void setDetail(const QString& detail);
    QString detail() const;

private:
    bool granted_;
    StatusDot* dot_;
    uikit::KitButton* button_;
    uikit::TextLabel* detail_;
};

// The label of every choice menu on the page: the current choice and a chevron in a rounded field.
class SettingsMenuLabel : public QWidget {
    Q_OBJECT
public:
    explicit SettingsMenuLabel(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// One item of a choice menu: a divider, or a title with an action; the
// current choice carries the "checkmark" symbol.
struct ChoiceItem {
    QString title;
    bool checked = false;
    std::function<void()> action;
    bool divider = false;
    static ChoiceItem separator() { return {{}, false, {}, true}; }
};

// A pull-down choice menu whose face is the settings menu label; a click pops
// up its items.
class SettingsChoiceMenu : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsChoiceMenu(const QString& text, QWidget* parent = nullptr);
    ~SettingsChoiceMenu() override;
    void setItems(std::vector<ChoiceItem> items);
    // The popup as it stands (tests trigger its actions).
    QMenu* menu() const { return menu_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* menu_;
};

}  // namespace talvero::ui

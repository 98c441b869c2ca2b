/*
 * Builds the dictation settings rows and keeps them in step with the stored values. User input
 * goes one way, from a control into a setting or the page model; refresh goes the other way and
 * rewrites the controls from those values. Signals are blocked where refresh moves the slider or
 * the toggle, which keeps the two directions from feeding each other. The formatting rows sit in a
 * nested card body so that they can be hidden as one while their toggle stays visible.
 */
#include "DictationCard.h"

#include "talvero/PermissionsCenter.h"

#include "talvero/LanguageOption.h"
#include "talvero/pages/DictationCard.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace talvero::ui {

// The group's label row: clickable over its whole rectangle.
class DisclosureRow : public QAbstractButton {
public:
    explicit DisclosureRow(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        uikit::keyboardReach(this, {6});
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 10, 0, 10);
        row->setSpacing(8);
        auto* symbol = new uikit::SymbolView("slider.horizontal.3", 11, uikit::Palette::inkMuted(),
                                             uikit::FontWeight::medium, this);
        row->addWidget(symbol);
        row->addWidget(new uikit::TextLabel("Paste & formatting",
                                            uikit::kitFont(uikit::Typeface::body, 12, uikit::FontWeight::medium),
                                            uikit::ColorRole::ink, this));
        row->addStretch(1);
        word = new uikit::TextLabel("Show", uikit::kitFont(uikit::Typeface::mono, 8, uikit::FontWeight::regular, 0.64),
                                    uikit::ColorRole::inkMuted, this);
        row->addWidget(word);
        // Otherwise the symbol and labels would lie between the pointer and the button. This
        // covers only children that exist now, so it must stay after the last of them is added.
        for (auto* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Its words are in labels: the name, and (checked) whether the group shows, are the button's.
        setAccessibleName("Paste & formatting");
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    uikit::TextLabel* word = nullptr;

protected:
    // QAbstractButton leaves paintEvent pure virtual, so a body is required; the child widgets
    // draw all that is seen.
    void paintEvent(QPaintEvent*) override {}
};

DictationCard::DictationCard(SettingsCard* card, SettingsCardContext context) : SettingsCardBody(card, context) {
    addSwitchRow({"Live transcript",
                  "Shows your words in the floating capsule while you speak. Updates several times per second; the "
                  "final text uses the full recording.",
                  &SettingsStore::liveDictationPreview});

    language_ = new SettingsChoiceMenu("Automatic", this);
    addRow(new SettingRow("Language", QString("A fixed language gives more consistent results."), language_, this));

    const ValueSlider sensitivity = makeValueSlider(5, 20, 130, this);  // tenths: 0.5 to 2.0 by 0.1
    sensitivity_ = sensitivity.slider;
    sensitivityLabel_ = sensitivity.label;
    connect(sensitivity_, &QSlider::valueChanged, this,
            [this](int tenths) { settings().inputSensitivity.set(tenths / 10.0); });
    addRow(new SettingRow("Input sensitivity", QString("Raises quiet voices before they reach the model."),
                          sensitivity.row, this));

    auto* disclosure = new DisclosureRow(this);
    disclosure_ = disclosure;
    disclosureWord_ = disclosure->word;
    auto* groupHolder = new QWidget(this);
    auto* holderColumn = new QVBoxLayout(groupHolder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->setSpacing(0);
    holderColumn->addWidget(disclosure);
    auto* group = new SettingsCardBody(static_cast<QWidget*>(groupHolder), context_);
    group->setContentsMargins(0, 2, 0, 0);
    const auto& permissions = context_.services.model.permissions;
    // Without a permissions object the rows are built as for key events and a clipboard that is
    // always reachable. The access is read once, here, and refresh does not rebuild these rows.
    for (const auto& row : pages::pasteFormattingRows(
             permissions ? permissions->keyAccess() : PermissionsCenter::KeyAccess::keyEvents,
             permissions ? permissions->clipboardReach() : PermissionsCenter::ClipboardReach::always)) {
        group->addSwitchRow(row);
    }
    holderColumn->addWidget(group);
    group_ = group;
    addRow(groupHolder);
    connect(disclosure_, &QAbstractButton::toggled, this, [this](bool open) {
        // The model is written first because refresh reads the open state from it, not from the
        // button.
        context_.model.showAdvancedDictation = open;
        refresh();
    });

    watch(settings().languageCode);
    watch(settings().inputSensitivity);
    // Fills in the initial values. It uses the menu, slider, labels, toggle and group, so it must
    // run after they are all created.
    refresh();
}

QString DictationCard::disclosureWord() const { return disclosureWord_->text(); }

void DictationCard::refresh() {
    const std::string code = settings().languageCode.get();
    language_->setText(QString::fromStdString(pages::languageMenuText(code)));
    language_->updateGeometry();
    // The whole list is rebuilt on each refresh so that the mark moves to the current code. Each
    // action captures its own copy of the code, since the loop variable is gone by the time the
    // user chooses.
    std::vector<ChoiceItem> items;
    for (const auto& option : LanguageOption::all()) {
        items.push_back({QString::fromStdString(option.name()), option.code() == code,
                         [this, chosen = option.code()] { settings().languageCode.set(chosen); }});
    }
    language_->setItems(std::move(items));

    const double value = settings().inputSensitivity.get();
    {
        // Unblocked, a rounded position would be written back as the setting: a stored 1.26
        // becomes position 13 and would turn into 1.3 without the user touching anything. NaN and
        // infinity cannot be rounded to a position and give 10, that is 1.0.
        const QSignalBlocker quiet(sensitivity_);
        sensitivity_->setValue(std::isfinite(value) ? static_cast<int>(std::lround(value * 10)) : 10);
    }
    // The label is made from the stored value, not from the rounded slider position.
    sensitivityLabel_->setText(QString::fromStdString(pages::sensitivityLabel(value)));

    const bool open = context_.model.showAdvancedDictation;
    {
        // Without this, a change of the checked state would run the toggled handler and enter
        // refresh again from inside itself.
        const QSignalBlocker quiet(disclosure_);
        disclosure_->setChecked(open);
    }
    disclosureWord_->setText(open ? "Hide" : "Show");
    group_->setVisible(open);
}

}  // namespace talvero::ui

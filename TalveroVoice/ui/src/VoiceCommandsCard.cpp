/*
 * Fills a settings card with the switch for spoken commands, a list of phrases with their results
 * and an example sentence. The constructor builds all rows once; after that refresh changes
 * nothing but the opacity of the phrase list, following the setting.
 */
#include "VoiceCommandsCard.h"

#include "talvero/pages/VoiceCommandsCard.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/TextLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvero::ui {

VoiceCommandsCard::VoiceCommandsCard(SettingsCard* card, SettingsCardContext context)
    : SettingsCardBody(card, context) {
    // The length is passed along because a string_view need not end in a null character.
    auto text = [](std::string_view view) { return QString::fromUtf8(view.data(), static_cast<int>(view.size())); };
    addSwitchRow({"Understand spoken commands", "Punctuation and a small set of keyboard commands are recognised locally.",
                  &SettingsStore::voiceCommandsEnabled});

    hints_ = new QWidget(this);
    auto* column = new QVBoxLayout(hints_);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(8);
    for (const auto& [phrase, result] : pages::voiceCommandHints()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* phraseLabel = new uikit::TextLabel(
            text(phrase), uikit::kitFont(uikit::Typeface::body, 10.5, uikit::FontWeight::medium), uikit::ColorRole::inkSoft,
            hints_);
        // Each row is a layout of its own, so a fixed width is what lines up the results in one
        // column.
        phraseLabel->setFixedWidth(230);
        row->addWidget(phraseLabel, 0, Qt::AlignBaseline);
        row->addWidget(new uikit::TextLabel(text(result), uikit::kitFont(uikit::Typeface::body, 10.5),
                                            uikit::ColorRole::inkMuted, hints_),
                       0, Qt::AlignBaseline);
        row->addStretch(1);
        column->addLayout(row);
    }
    // One effect on the container dims all hints together; the example below lies outside it and
    // keeps full strength. The widget owns the effect once it is set.
    dimming_ = new QGraphicsOpacityEffect(hints_);
    hints_->setGraphicsEffect(dimming_);
    addRow(hints_);

    auto* example = new QWidget(this);
    auto* exampleColumn = new QVBoxLayout(example);
    exampleColumn->setContentsMargins(0, 10, 0, 10);
    exampleColumn->setSpacing(6);
    exampleColumn->addWidget(new uikit::TextLabel(text(pages::voiceCommandsExampleLabel),
                                                  uikit::kitFont(uikit::Typeface::mono, 8, uikit::FontWeight::regular, 0.64),
                                                  uikit::ColorRole::inkMuted, example));
    auto* sentence = new uikit::TextLabel(text(pages::voiceCommandsExample), uikit::kitFont(uikit::Typeface::body, 10.5),
                                          uikit::ColorRole::inkSoft, example);
    sentence->setWordWrap(true);
    exampleColumn->addWidget(sentence);
    addRow(example);

    watch(settings().voiceCommandsEnabled);
    // Sets the starting opacity, so it has to follow the creation of dimming_.
    refresh();
}

double VoiceCommandsCard::hintOpacity() const { return dimming_->opacity(); }

// The hints stay visible at 0.4 while the setting is off, so they can still be read before
// switching it on.
void VoiceCommandsCard::refresh() { dimming_->setOpacity(settings().voiceCommandsEnabled.get() ? 1.0 : 0.4); }

}  // namespace talvero::ui

/*
 * Backs a page for choosing how transcripts are cleaned up, with a preview of the result. The
 * model keeps no copy of the settings: getters read the SettingsStore on each call, and selectMode
 * and setRule write to it. The observers set up in the constructor turn a change of mode or rules
 * in the store into changed(), whoever made it. The preview runs the fixed sample through
 * cleanTranscript with the current mode, rules and vocabulary.
 */
#include "talvero/pages/StyleModel.h"

#include "talvero/AppEnvironment.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/SettingsStore.h"
#include "talvero/TextCleanup.h"

#include <exception>
#include <stdexcept>

namespace talvero::pages {

StyleModel::StyleModel(std::shared_ptr<AppEnvironment> env, std::string sample, QObject* parent)
    : ViewModel(parent), env_(std::move(env)), sample_(std::move(sample)) {
    // The other methods use env_ without checking it, so a null environment has to be turned away
    // here.
    if (!env_) throw std::invalid_argument("The style page needs the application environment.");
    SettingsStore& settings = *env_->services().settings;
    // These callbacks capture this, so the subscriptions must not outlive the model.
    keep(settings.cleanupModeRaw.observe([this](const std::string&) { Q_EMIT changed(); }));
    keep(settings.customRules.observe([this](const CustomCleanupRules&) { Q_EMIT changed(); }));
}

StyleModel::~StyleModel() = default;

CleanupMode StyleModel::modeFromRaw(const std::string& raw) {
    // A stored value that names no known mode counts as verbatim, so an unreadable setting does
    // not stop the page.
    return cleanupModeFromRawValue(raw).value_or(CleanupMode::verbatim);
}

std::string StyleModel::previewText(const std::string& sample, CleanupMode mode, const CustomCleanupRules& rules,
                                    std::span<const VocabularyRule> vocabulary) {
    return cleanTranscript(sample, mode, rules, vocabulary, false);
}

bool StyleModel::ruleValue(const CustomCleanupRules& rules, Rule rule) {
    switch (rule) {
        case Rule::removeFillers: return rules.removeFillers;
        case Rule::collapseRepeats: return rules.collapseRepeats;
        case Rule::capitalizeSentences: return rules.capitalizeSentences;
        case Rule::addParagraphs: return rules.addParagraphs;
        case Rule::ensureTerminalPunctuation: return rules.ensureTerminalPunctuation;
    }
    // Reached only if rule holds a value that is none of the enumerators.
    return false;
}

CleanupMode StyleModel::mode() const { return modeFromRaw(env_->services().settings->cleanupModeRaw.get()); }

CustomCleanupRules StyleModel::rules() const { return env_->services().settings->customRules.get(); }

std::vector<VocabularyRule> StyleModel::vocabulary() const {
    std::vector<VocabularyRule> rules;
    // Without a container the preview still works, with no vocabulary applied.
    if (!env_->services().container) return rules;
    try {
        for (const auto& entry : env_->services().container->mainContext().vocabularyEntries()) {
            rules.push_back(entry->rule());
        }
    } catch (const std::exception&) {
        // The exception may come after some entries were added. Clearing makes the vocabulary all
        // or nothing, so the preview never shows half of it.
        rules.clear();  // previews without the vocabulary
    }
    return rules;
}

std::string StyleModel::previewText() const { return previewText(sample_, mode(), rules(), vocabulary()); }

void StyleModel::selectMode(CleanupMode mode) {
    env_->services().settings->cleanupModeRaw.set(std::string(rawValue(mode)));
}

void StyleModel::setRule(Rule rule, bool on) {
    // Works on a copy of the whole set, so the rules not named by the argument keep their values
    // when it is written back.
    CustomCleanupRules rules = this->rules();
    switch (rule) {
        case Rule::removeFillers: rules.removeFillers = on; break;
        case Rule::collapseRepeats: rules.collapseRepeats = on; break;
        case Rule::capitalizeSentences: rules.capitalizeSentences = on; break;
        case Rule::addParagraphs: rules.addParagraphs = on; break;
        case Rule::ensureTerminalPunctuation: rules.ensureTerminalPunctuation = on; break;
    }
    SettingsStore& settings = *env_->services().settings;
    // The new rules must be in the store before the save, which is handed no rules of its own.
    settings.setCustomRules(rules);
    settings.saveCustomRules();
}

}  // namespace talvero::pages

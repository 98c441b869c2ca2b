#pragma once
// The style page's state and operations: the chosen cleanup mode, the custom
// switches and the before-and-after preview of a sample dictation. The
// preview runs the dictation's own cleanup (numbers left as words), so the
// two cannot drift apart. Keeps nothing of its own. Main thread only.

#include "talvero/CleanupMode.h"
#include "talvero/CustomCleanupRules.h"
#include "talvero/VocabularyRule.h"
#include "talvero/pages/ViewModel.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace talvero {
class AppEnvironment;
}

namespace talvero::pages {

class StyleModel : public ViewModel {
    Q_OBJECT
public:
    // The sample the router hands the page: two sentences with fillers and two
    // doubled words, so that every cleanup step changes something visible; the
    // comma the filler between commas leaves behind belongs there ("So, I").
    static constexpr const char* kSample =
        "Um, so, uh, I think the the launch is ready for Friday. Can you you send the notes to Maren?";

    enum class Rule { removeFillers, collapseRepeats, capitalizeSentences, addParagraphs, ensureTerminalPunctuation };

    StyleModel(std::shared_ptr<AppEnvironment> env, std::string sample, QObject* parent = nullptr);
    ~StyleModel() override;

    // A stored name that is no mode counts as verbatim.
    static CleanupMode modeFromRaw(const std::string& raw);
    static std::string previewText(const std::string& sample, CleanupMode mode, const CustomCleanupRules& rules,
                                   std::span<const VocabularyRule> vocabulary);
    static bool ruleValue(const CustomCleanupRules& rules, Rule rule);

    const std::string& sample() const { return sample_; }
    CleanupMode mode() const;
    CustomCleanupRules rules() const;
    // The vocabulary as it is now (not observed); none when it cannot be read.
    std::vector<VocabularyRule> vocabulary() const;
    std::string previewText() const;

    void selectMode(CleanupMode mode);
    // Writes one switch, then persists all five.
    void setRule(Rule rule, bool on);

private:
    std::shared_ptr<AppEnvironment> env_;
    std::string sample_;
};

}  // namespace talvero::pages

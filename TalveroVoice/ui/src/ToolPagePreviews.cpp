/*
 * Builds the tool pages on made-up data, so each can be looked at in a chosen state. Every maker
 * follows the same order: create a world, call `makeEnvironment()`, fill its stores, and only then
 * create the page or editor, which so finds its data in place. The world is shared and passed on
 * with the widget, because the page keeps working on it after the maker has returned.
 */
#include "ToolPagePreviews.h"

#include "PreviewWorld.h"

#include "talvero/AppEnvironment.h"
#include "talvero/IniUserDefaults.h"
#include "talvero/MainTask.h"
#include "talvero/ModelContainer.h"
#include "talvero/ModelContext.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/TimerScheduler.h"
#include "talvero/ui/ModelsPage.h"
#include "talvero/ui/StylePage.h"
#include "talvero/ui/VocabularyPage.h"

#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>

#include <chrono>

namespace talvero::ui {

namespace {

// Inserts a mix of cases: terms with and without a replacement, one of them disabled.
void addPreviewVocabulary(ModelContext& context) {
    const struct {
        const char* term;
        const char* replacement;
        bool enabled;
        int minutesAgo;
    } entries[] = {
        // A term as heard, then the spelling put in its place.
        {"talvero", "Talvero", true, 5},   {"Maren", "", true, 30},         {"cube and eighties", "Kubernetes", true, 90},
        {"PG vector", "pgvector", false, 600}, {"OKR", "", true, 3000},
    };
    // Read once, so the gaps between the entries are exact. The ages count back from now and look
    // alike on any day: 3000 minutes is a little over two days.
    const auto now = std::chrono::system_clock::now();
    for (const auto& e : entries) {
        VocabularyEntry::Values values;
        values.id = Uuid::random();
        values.term = e.term;
        values.replacement = e.replacement;
        values.isEnabled = e.enabled;
        values.createdAt = now - std::chrono::minutes(e.minutesAgo);
        context.insert(std::make_shared<VocabularyEntry>(std::move(values)));
    }
    context.save();
}

}  // namespace

QWidget* makeVocabularyPreview() {
    auto world = std::make_shared<PreviewWorld>();
    world->makeEnvironment();
    addPreviewVocabulary(world->container->mainContext());
    return hostPreview(world, makeVocabularyPage);
}

QWidget* makeVocabularyDuplicatePreview() {
    auto world = std::make_shared<PreviewWorld>();
    world->makeEnvironment();
    addPreviewVocabulary(world->container->mainContext());
    QWidget* host = hostPreview(world, makeVocabularyPage);
    // Drives the form as a user would, entering an existing term in lower case, so that "OKR"
    // would be typed as "okr".
    if (auto* page = host->findChild<VocabularyPage*>()) {
        const auto entries = world->container->mainContext().vocabularyEntries();
        if (!entries.empty()) {
            page->parts().newTerm->setText(QString::fromStdString(entries.front()->term.get()).toLower());
            // `setText` does not emit `textEdited`, which Qt keeps for a user's typing, so it is
            // emitted by hand. It comes before the click, since a disabled button ignores
            // `click()`.
            page->parts().newTerm->textEdited(page->parts().newTerm->text());
            page->parts().add->click();
        }
    }
    return host;
}

QWidget* makeVocabularyLongTermPreview() {
    auto world = std::make_shared<PreviewWorld>();
    world->makeEnvironment();
    addPreviewVocabulary(world->container->mainContext());
    VocabularyEntry::Values values;
    values.id = Uuid::random();
    // One unbroken word of 500 letters offers no space to wrap at. The replacement mixes ordinary
    // words with an unbroken run of 200, so both kinds of overlong text are seen.
    values.term = std::string(500, 'w');
    values.replacement = "A spelling as long as a sentence, and then some more words after it, " + std::string(200, 'x');
    values.isEnabled = true;
    values.createdAt = std::chrono::system_clock::now();
    world->container->mainContext().insert(std::make_shared<VocabularyEntry>(std::move(values)));
    world->container->mainContext().save();
    return hostPreview(world, makeVocabularyPage);
}

QWidget* makeVocabularyEditorPreview() {
    auto world = std::make_shared<PreviewWorld>();
    world->makeEnvironment();
    addPreviewVocabulary(world->container->mainContext());
    auto entries = world->container->mainContext().vocabularyEntries();
    // `back()` needs a list that is not empty, which the entries added above provide.
    auto* editor = new VocabularyEditor(world->container->mainContext(), entries.back());
    // The editor works on the world's context but does not go through `hostPreview`, so the world
    // is tied to it here; otherwise the last reference in this function would end with it.
    new PreviewKeeper(editor, world);
    return editor;
}

QWidget* makeStylePreview() {
    auto world = std::make_shared<PreviewWorld>();
    world->makeEnvironment();
    addPreviewVocabulary(world->container->mainContext());
    SettingsStore& settings = *world->env->services().settings;
    // The custom mode is the one in which the style page shows its rules card, so it is set before
    // the page is made.
    settings.cleanupModeRaw.set("custom");
    settings.setCustomRules(CustomCleanupRules::defaults());
    return hostPreview(world, makeStylePage);
}

QWidget* makeModelsPreview() {
    auto world = std::make_shared<PreviewWorld>();
    world->makeEnvironment();
    ModelStore& store = *world->env->services().modelStore;
    // A fixed picture, whatever is installed on this computer.
    store.installedIDs.set({"parakeet-v3"});
    // Uses the same identifier as the installed list and the states, so the three describe one
    // model. The second model has only a state, a download at 42 percent.
    store.sizes.set({{"parakeet-v3", 482'600'000}});
    store.states.set({{"parakeet-v3", ModelInstallState::installed()},
                      {"parakeet-v2", ModelInstallState::downloading(0.42, "Downloading model")}});
    // A ready-made result; no model is run for it.
    world->env->testResult.set(std::string("Test passed in 1.4 s: \"The quick brown fox jumps over the lazy dog.\""));
    return hostPreview(world, makeModelsPage);
}

}  // namespace talvero::ui

#include "ToolPagePreviews.h"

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
#include <QVBoxLayout>

#include <chrono>

namespace talvero::ui {

namespace {

// Keeps the preview's core alive until the page is gone (created after the
// page, destroyed after it).
class ToolPreviewKeeper : public QObject {
public:
    ToolPreviewKeeper(QObject* parent, std::shared_ptr<void> kept) : QObject(parent), kept_(std::move(kept)) {}

private:
    std::shared_ptr<void> kept_;
};

struct ToolPreviewWorld {
    std::shared_ptr<ModelContainer> container = ModelContainer::inMemory();
    std::shared_ptr<TimerScheduler> timers = std::make_shared<ManualTimerScheduler>();
    std::shared_ptr<MainContext> context = std::make_shared<MainContext>(MainContext::qtExecutor(), timers, 1);
    std::shared_ptr<AppEnvironment> env;

    ToolPreviewWorld() {
        AppEnvironment::Services services;
        services.context = context;
        services.settings = std::make_shared<SettingsStore>(std::make_shared<IniUserDefaults>(
            (QDir::tempPath() + "/talvero-tool-preview-settings.ini").toStdString()));
        services.settings->defaultModelID.set("parakeet-v3");
        services.permissions = std::make_shared<PermissionsCenter>(PermissionsCenter::Services{});
        services.modelStore = ModelStore::create({MainContext::qtExecutor(), {}});
        services.container = container;
        env = AppEnvironment::make(std::move(services));
    }
};

QWidget* hostToolPreview(const std::shared_ptr<ToolPreviewWorld>& world, QWidget* (*make)(const PageServices&, QWidget*)) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    PageServices services;
    services.env = world->env;
    services.context = &world->container->mainContext();
    layout->addWidget(make(services, host));
    new ToolPreviewKeeper(host, world);
    return host;
}

void addPreviewVocabulary(ModelContext& context) {
    const struct {
        const char* term;
        const char* replacement;
        bool enabled;
        int minutesAgo;
    } entries[] = {
        {"Talvero", "talvero", true, 5},   {"Maren", "", true, 30},         {"Kubernetes", "cube and eighties", true, 90},
        {"pgvector", "PG vector", false, 600}, {"OKR", "", true, 3000},
    };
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
    auto world = std::make_shared<ToolPreviewWorld>();
    addPreviewVocabulary(world->container->mainContext());
    return hostToolPreview(world, makeVocabularyPage);
}

QWidget* makeVocabularyEditorPreview() {
    auto world = std::make_shared<ToolPreviewWorld>();
    addPreviewVocabulary(world->container->mainContext());
    auto entries = world->container->mainContext().vocabularyEntries();
    auto* editor = new VocabularyEditor(world->container->mainContext(), entries.back());
    new ToolPreviewKeeper(editor, world);
    return editor;
}

QWidget* makeStylePreview() {
    auto world = std::make_shared<ToolPreviewWorld>();
    addPreviewVocabulary(world->container->mainContext());
    SettingsStore& settings = *world->env->services().settings;
    settings.cleanupModeRaw.set("custom");
    settings.setCustomRules(CustomCleanupRules::defaults());
    return hostToolPreview(world, makeStylePage);
}

QWidget* makeModelsPreview() {
    auto world = std::make_shared<ToolPreviewWorld>();
    ModelStore& store = *world->env->services().modelStore;
    // A fixed picture, whatever is installed on this computer.
    store.installedIDs.set({"parakeet-v3"});
    store.sizes.set({{"parakeet-v3", 482'600'000}});
    store.states.set({{"parakeet-v3", ModelInstallState::installed()},
                      {"parakeet-v2", ModelInstallState::downloading(0.42, "Downloading model")}});
    world->env->testResult.set(std::string("Test passed in 1.4 s: \"The quick brown fox jumps over the lazy dog.\""));
    return hostToolPreview(world, makeModelsPage);
}

}  // namespace talvero::ui

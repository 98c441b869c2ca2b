/*
 * Puts the transcribe page into fixed states for screenshots. Each function makes its own preview
 * world, sets the environment's values, and lets hostPreview join the world and the page factory.
 * The values go in first so that the page's first refresh already shows them; only the dropped
 * document needs a finished page.
 */
#include "TranscribePreviews.h"

#include "PreviewWorld.h"

#include "talvero/AudioFileMessages.h"
#include "talvero/ui/TranscribePage.h"

#include <QFile>
#include <QUrl>

namespace talvero::ui {

namespace {

// makeEnvironment has to run before env is used. The shared pointer lets the host hold the world
// as well.
std::shared_ptr<PreviewWorld> transcribePreviewWorld() {
    auto world = std::make_shared<PreviewWorld>();
    world->makeEnvironment();
    // A fixed picture, whatever is installed on this computer.
    world->env->services().modelStore->installedIDs.set({"parakeet-v3"});
    world->env->services().settings->cleanupModeRaw.set("light");
    return world;
}

}  // namespace

QWidget* makeTranscribePreview() {
    auto world = transcribePreviewWorld();
    AppEnvironment& env = *world->env;
    env.lastRaw.set("um so the launch is uh ready for friday can you you send the notes to maren");
    env.lastCleaned.set(
        "So the launch is ready for Friday. Can you send the notes to Maren?\n\nI'll book the room for the "
        "review on Monday morning and share the agenda tonight.");
    TranscriptionOutput output;
    output.text = env.lastRaw.get();
    output.confidence = 0.94f;
    output.audioDuration = 75.9;
    output.modelID = "parakeet-v3";
    env.lastOutput = output;
    // lastOutput is assigned as a plain member, so its change is signalled by hand.
    env.lastOutputChanged.emit();
    return hostPreview(world, makeTranscribePage);
}

QWidget* makeTranscribeEmptyPreview() {
    auto world = transcribePreviewWorld();
    world->env->state.set(RecordingState::failed("Recording too short."));
    return hostPreview(world, makeTranscribePage);
}

QWidget* makeTranscribeNotAudioPreview() {
    auto world = transcribePreviewWorld();
    // Marked as coming from a file, unlike the failed dictation above.
    world->env->state.set(RecordingState::failed(
        notReadableAudioMessage("Interview with J\u00FCrgen and the whole support team, second take (edited).wav"),
        TranscriptSource::file));
    QWidget* host = hostPreview(world, makeTranscribePage);
    // A dropped document, answered beside it.
    const QString document = world->folder.path() + "/Reading list.txt";
    QFile text(document);
    if (text.open(QIODevice::WriteOnly)) text.write("Books for the summer.\n");
    // Closed before the drop, so that the text is written out when the model gets the file.
    text.close();
    if (auto* page = host->findChild<TranscribePage*>()) page->model().handleDrop({QUrl::fromLocalFile(document)});
    return host;
}

}  // namespace talvero::ui

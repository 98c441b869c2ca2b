/*
 * Lays out a note editor, a recorder and a list of recent notes over a `NoteTakerModel`. Typing
 * and clicks go to the model, and its `changed` signal runs `refresh`, which writes the model's
 * state back into the widgets. The banner for notes kept for a retry has another source, the
 * application environment, whose observers run `refreshKeptNotes`. Most widgets are made once in
 * `build`; banners and note rows come and go, and are retired instead of deleted on the spot,
 * since an update may run inside a click on one of them.
 */
#include "talvero/ui/NoteTakerPage.h"

#include "AlertNotice.h"
#include "PageFrame.h"

#include "talvero/AppEnvironment.h"
#include "talvero/ModelDescriptor.h"
#include "talvero/ModelStore.h"
#include "talvero/RecordingFiles.h"
#include "talvero/SettingsStore.h"
#include "talvero/desktop/QtTimerScheduler.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/RecordButton.h"
#include "talvero/uikit/KeyboardReach.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/LiveIndicator.h"
#include "talvero/uikit/PageHeader.h"
#include "talvero/uikit/ReflowRow.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/RetiredWidget.h"
#include "talvero/uikit/SectionEyebrow.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"
#include "talvero/uikit/WaveformView.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::KitButton;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;
using Footer = pages::NoteTakerModel::RecorderFooter;

namespace {

QString noteText(const std::string& text) { return QString::fromStdString(text); }

// One pane of the note card: a padded column taking an equal share.
QVBoxLayout* notePane(QWidget*& pane) {
    // The new widget goes back through `pane` and its column is returned: the caller fills the one
    // and places the other.
    pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    return column;
}

QWidget* noteDivider() {
    auto* line = new QWidget;
    line->setFixedWidth(1);
    line->setAttribute(Qt::WA_StyledBackground, true);
    line->setStyleSheet(QString("background: %1;").arg(Palette::hairline().name(QColor::HexArgb)));
    return line;
}

// The width a recent-note row's title may take: the side column less the
// card's and the row's insets.
constexpr int kNoteRowTextWidth = 300 - 2 * 16 - 2 * 8;

}  // namespace

// Throws `std::invalid_argument` when the environment or the store's context is missing. Both
// checks must stay ahead of the model, which is made from the dereferenced context.
NoteTakerPage::NoteTakerPage(PageServices services, QWidget* parent)
    : QWidget(parent), services_(withDefaultDialogs(std::move(services))) {
    if (!services_.env) throw std::invalid_argument("The note taker needs the application environment.");
    if (!services_.context) throw std::invalid_argument("The note taker needs the store's context.");
    // A scheduler given by the caller wins; otherwise the page makes one on Qt's timers.
    std::shared_ptr<TimerScheduler> timers =
        services_.scheduler ? services_.scheduler : std::make_shared<desktop::QtTimerScheduler>();
    model_ = std::make_unique<pages::NoteTakerModel>(services_.env, *services_.context, services_.dates,
                                                     std::move(timers));
    // `build` comes first because both refreshes write into its widgets. `refresh` covers the
    // model's state and `refreshKeptNotes` the environment's, so the page needs both for its first
    // fill.
    build();
    refresh();
    refreshKeptNotes();
    connect(model_.get(), &pages::NoteTakerModel::changed, this, &NoteTakerPage::refresh);
    AppEnvironment& env = *services_.env;
    // Each of the three feeds the banner for kept notes: which recordings are kept, whether the
    // recorder is busy, and whether the chosen model is damaged. The callbacks capture the page,
    // so what `observe` returns is held in `watches_`, a member that ends with it.
    watches_.push_back(env.keptRecordings.observe([this](const auto&) { refreshKeptNotes(); }));
    watches_.push_back(env.state.observe([this](const auto&) { refreshKeptNotes(); }));
    watches_.push_back(env.services().modelStore->installedIDs.observe([this](const auto&) { refreshKeptNotes(); }));
}

NoteTakerPage::~NoteTakerPage() = default;

void NoteTakerPage::build() {
    auto* scaffold = addPageScaffold(this, 1240);

    parts_.newNote = new KitButton(uikit::ButtonStyle::quiet, "New note", QString("plus"));
    parts_.newNote->setCompact(true);
    connect(parts_.newNote, &QAbstractButton::clicked, this, [this] { model_->startNewNote(); });
    scaffold->addItem(new uikit::PageHeader(std::nullopt, "Notes", std::nullopt, parts_.newNote));

    auto* banners = new QWidget;
    // Holds up to two banners, the one for kept notes above the one for errors, and stays empty
    // when there is nothing to say.
    parts_.bannerSlot = new QVBoxLayout(banners);
    parts_.bannerSlot->setContentsMargins(0, 0, 0, 0);
    scaffold->addItem(banners);

    // The recorder beside the note, or under it in a narrow window.
    auto* work = new uikit::ReflowRow(18, 18);
    work->addBlock(buildNoteCard(), 1);
    work->addBlock(buildSideColumn());
    scaffold->addItem(work);
}

QWidget* NoteTakerPage::buildNoteCard() {
    auto* card = new uikit::SurfaceCard(0, 20, false);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(0);

    parts_.title = new QLineEdit;
    parts_.title->setPlaceholderText("Note title");
    parts_.title->setAccessibleName("Note title");
    // Inside the card's edge, which the field reaches.
    uikit::addFocusRing(parts_.title, {8, QMarginsF(6, 6, 6, 6)}, true);
    parts_.title->setFrame(false);
    parts_.title->setFont(uikit::kitFont(Typeface::display, 22, FontWeight::medium, -0.44));
    // The colours from the palette: a style sheet's text colour would draw the
    // placeholder at half its strength, too faint to read.
    QPalette titleColours = parts_.title->palette();
    // Both roles are set because they are separate in the palette: changing `Text` alone would
    // leave the placeholder in its former colour.
    titleColours.setColor(QPalette::Text, Palette::ink());
    titleColours.setColor(QPalette::PlaceholderText, Palette::inkMuted());
    parts_.title->setPalette(titleColours);
    parts_.title->setStyleSheet("QLineEdit { background: transparent; border: none; padding: 16px 20px; }");
    // Return does nothing: only "Save note" saves.
    connect(parts_.title, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setTitle(text.toStdString()); });
    column->addWidget(parts_.title);
    column->addWidget(new uikit::Hairline);

    auto* panes = new QWidget;
    auto* paneRow = new QHBoxLayout(panes);
    paneRow->setContentsMargins(0, 0, 0, 0);
    paneRow->setSpacing(0);

    QWidget* notesPane = nullptr;
    QVBoxLayout* notesColumn = notePane(notesPane);
    notesColumn->addWidget(new uikit::SectionEyebrow("Your notes"));
    parts_.notes = new QPlainTextEdit;
    parts_.notes->setAccessibleName("Your notes");
    parts_.notes->setTabChangesFocus(true);  // Tab moves on, so the keyboard reaches what follows
    uikit::addFocusRing(parts_.notes, {6}, true);
    parts_.notes->setFrameShape(QFrame::NoFrame);
    parts_.notes->setMinimumHeight(260);
    parts_.notes->setFont(uikit::kitFont(Typeface::body, 13.5));
    parts_.notes->setStyleSheet(QString("QPlainTextEdit { background: transparent; color: %1; }")
                                    .arg(Palette::ink().name(QColor::HexArgb)));
    parts_.notes->viewport()->setAutoFillBackground(false);
    // Qt indents a document by a small margin of its own; without it the notes line up with the
    // heading above them.
    parts_.notes->document()->setDocumentMargin(0);
    // Unlike the title's `textEdited`, `textChanged` also fires when the program sets the text. A
    // note written by `refresh` therefore comes back to the model once, as the same text, and the
    // comparison in `refresh` keeps that from going round again.
    connect(parts_.notes, &QPlainTextEdit::textChanged, this,
            [this] { model_->setNotesText(parts_.notes->toPlainText().toStdString()); });
    notesColumn->addWidget(parts_.notes, 1);
    paneRow->addWidget(notesPane, 1);
    paneRow->addWidget(noteDivider());

    QWidget* transcriptPane = nullptr;
    QVBoxLayout* transcriptColumn = notePane(transcriptPane);
    auto* header = new QHBoxLayout;
    header->addWidget(new uikit::SectionEyebrow("Transcript"), 0, Qt::AlignVCenter);
    header->addStretch();
    parts_.localPill = new uikit::StatusPill("LOCAL", uikit::StatusPill::Tone::success, QString("lock.fill"));
    header->addWidget(parts_.localPill, 0, Qt::AlignVCenter);
    transcriptColumn->addLayout(header);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the inner widget follow the width of the scroll area, so the transcript wraps to the
    // pane; the horizontal bar can then stay off.
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(260);
    // A stop of the Tab order: the keyboard scrolls a long transcript.
    scroll->setAccessibleName("Transcript");
    uikit::addFocusRing(scroll, {6});
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->setSpacing(0);
    parts_.transcript = new TextLabel("", uikit::kitFont(Typeface::body, 13), ColorRole::ink);
    parts_.transcript->setWordWrap(true);
    parts_.transcript->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    parts_.transcript->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    innerColumn->addWidget(parts_.transcript);
    // Shares the column with the transcript label; `refresh` shows exactly one of the two,
    // depending on whether there is any text.
    parts_.emptyTranscript = new QWidget;
    auto* empty = new QVBoxLayout(parts_.emptyTranscript);
    empty->setContentsMargins(0, 70, 0, 0);
    empty->setSpacing(10);
    empty->addWidget(new uikit::SymbolView("waveform", 20, Palette::inkMuted()), 0, Qt::AlignHCenter);
    // Wraps rather than widen a pane the narrowest window leaves slim.
    auto* noTranscript = new TextLabel("No transcript", uikit::kitFont(Typeface::body, 11.5), ColorRole::inkMuted);
    noTranscript->setWordWrap(true);
    noTranscript->setAlignment(Qt::AlignHCenter);
    empty->addWidget(noTranscript);
    innerColumn->addWidget(parts_.emptyTranscript);
    // Takes up the height left over, so a short transcript stays at the top of the pane.
    innerColumn->addStretch();
    scroll->setWidget(inner);
    // The pane's own fill shows through (setWidget turns the inner fill on).
    inner->setAutoFillBackground(false);
    scroll->setStyleSheet("QScrollArea { background: transparent; border: none; }");
    transcriptColumn->addWidget(scroll, 1);
    paneRow->addWidget(transcriptPane, 1);
    column->addWidget(panes);
    column->addWidget(new uikit::Hairline);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 12, 20, 12);
    footer->setSpacing(8);
    footer->addWidget(new TextLabel("Local only", uikit::kitFont(Typeface::body, 10), ColorRole::inkMuted));
    footer->addStretch();
    // Wraps the tick and its word so that `refresh` can show them as one.
    parts_.saved = new QWidget;
    auto* saved = new QHBoxLayout(parts_.saved);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(4);
    saved->addWidget(new uikit::SymbolView("checkmark", 10.5, Palette::successText(), FontWeight::medium), 0,
                     Qt::AlignVCenter);
    auto* savedText = new TextLabel("Saved", uikit::kitFont(Typeface::body, 10.5, FontWeight::medium), ColorRole::successText);
    saved->addWidget(savedText, 0, Qt::AlignVCenter);
    footer->addWidget(parts_.saved);
    parts_.save = KitButton::signal("Save note", true);
    connect(parts_.save, &QAbstractButton::clicked, this, [this] {
        // A save that worked needs nothing more here: the "Saved" mark is set in `refresh` from
        // the model. Without an alert callback the handler ends here as well.
        if (model_->saveCurrentNote() || !services_.alert) return;
        // Not "Saved": why the store did not, as found at this press (a full
        // disk only when it is full), else what the start found.
        const std::string refusal = services_.env->lastSaveRefusal();
        // There are three cases. A refusal from this press is worked into the sentence below;
        // without one, a notice the store already holds is shown as it stands; with neither, the
        // sentence points to the disk.
        std::string why = refusal.empty() ? services_.env->storeNotice.get() : std::string();
        if (why.empty()) {
            why = "The note was not saved: " +
                  (refusal.empty() ? std::string("the transcript store could not write it; check the disk that holds it")
                                   : refusal) +
                  ", then press Save note again.";
        }
        services_.alert(this, "Note not saved", QString::fromStdString(why));
    });
    footer->addWidget(parts_.save);
    column->addLayout(footer);
    return card;
}

QWidget* NoteTakerPage::buildSideColumn() {
    auto* side = new QWidget;
    // `kNoteRowTextWidth` starts from this same 300 and takes off the insets of the recent-notes
    // card and its rows. Change them together, or titles are cut too early or run past the row.
    side->setFixedWidth(300);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* recorder = new uikit::SurfaceCard(20, 20, false);
    QVBoxLayout* recorderColumn = recorder->contentLayout();
    recorderColumn->setSpacing(16);
    auto* status = new QHBoxLayout;
    status->setSpacing(7);
    parts_.liveIndicator = new uikit::LiveIndicator(false);
    status->addWidget(parts_.liveIndicator, 0, Qt::AlignVCenter);
    // This word and the "00:00" below stand only until the constructor's first `refresh`.
    parts_.statusWord = new TextLabel("READY", uikit::kitFont(Typeface::mono, 9, FontWeight::regular, 0.72), ColorRole::inkSoft);
    status->addWidget(parts_.statusWord, 0, Qt::AlignVCenter);
    status->addStretch();
    parts_.timer = new TextLabel("00:00", uikit::kitFont(Typeface::systemMono, 11, FontWeight::medium), ColorRole::inkMuted);
    status->addWidget(parts_.timer, 0, Qt::AlignVCenter);
    recorderColumn->addLayout(status);
    parts_.recordButton = new RecordButton(78);
    connect(parts_.recordButton, &QAbstractButton::clicked, this, [this] { model_->toggleRecording(); });
    recorderColumn->addWidget(parts_.recordButton, 0, Qt::AlignHCenter);
    parts_.meter = new uikit::WaveformView({Palette::inkMuted(), 38, 3, 3, 0.22});
    recorderColumn->addWidget(parts_.meter);
    parts_.stop = KitButton::signal("Stop and transcribe", true);
    // This button only stops, while the round one above toggles; `refresh` shows it just while the
    // footer is `stopAndTranscribe`.
    connect(parts_.stop, &QAbstractButton::clicked, this, [this] { model_->stopNoteRecording(); });
    recorderColumn->addWidget(parts_.stop, 0, Qt::AlignHCenter);
    parts_.transcribing = new QWidget;
    auto* transcribing = new QHBoxLayout(parts_.transcribing);
    transcribing->setContentsMargins(0, 0, 0, 0);
    transcribing->setSpacing(8);
    auto* spinner = new QProgressBar;
    // An empty range gives a busy bar, as there is no measure of how far the transcription has
    // come.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(28, 6);
    transcribing->addWidget(spinner, 0, Qt::AlignVCenter);
    transcribing->addWidget(
        new TextLabel("Transcribing on device…", uikit::kitFont(Typeface::body, 11), ColorRole::inkSoft), 0,
        Qt::AlignVCenter);
    recorderColumn->addWidget(parts_.transcribing, 0, Qt::AlignHCenter);
    parts_.singleMicrophone = new TextLabel("Single microphone", uikit::kitFont(Typeface::body, 10), ColorRole::inkMuted);
    recorderColumn->addWidget(parts_.singleMicrophone, 0, Qt::AlignHCenter);
    parts_.otherWork = new TextLabel("", uikit::kitFont(Typeface::body, 10.5), ColorRole::inkSoft);
    parts_.otherWork->setWordWrap(true);
    parts_.otherWork->setAlignment(Qt::AlignHCenter);
    // Marked once, while the label is still empty; `refresh` fills it and announces later changes
    // of its words.
    markAsAlert(parts_.otherWork);
    recorderColumn->addWidget(parts_.otherWork);
    column->addWidget(recorder);

    auto* recent = new uikit::SurfaceCard(16, 20, false);
    QVBoxLayout* recentColumn = recent->contentLayout();
    recentColumn->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addWidget(new uikit::SectionEyebrow("Recent notes"), 0, Qt::AlignVCenter);
    header->addStretch();
    parts_.count = new TextLabel("0", uikit::kitFont(Typeface::mono, 9, FontWeight::regular, 0.72), ColorRole::inkMuted);
    header->addWidget(parts_.count, 0, Qt::AlignVCenter);
    recentColumn->addLayout(header);
    parts_.noNotes = new TextLabel("No saved notes yet.", uikit::kitFont(Typeface::body, 11), ColorRole::inkMuted);
    recentColumn->addWidget(parts_.noNotes);
    // The rows get a widget and layout of their own, so `refreshRows` can replace them without
    // touching the heading or the "no notes" line.
    auto* rows = new QWidget;
    parts_.rowSlot = new QVBoxLayout(rows);
    parts_.rowSlot->setContentsMargins(0, 0, 0, 0);
    parts_.rowSlot->setSpacing(4);
    recentColumn->addWidget(rows);
    column->addWidget(recent);
    return side;
}

// Writes everything the model holds, whatever it was that changed. It can run while the user
// types, so the steps that would disturb the user, such as setting a field or rebuilding the rows,
// first check for a difference.
void NoteTakerPage::refresh() {
    const pages::NoteTakerModel& m = *model_;
    refreshBanner();

    // Typing stays where it is: a field is written only when the page state differs.
    if (parts_.title->text().toStdString() != m.title()) parts_.title->setText(noteText(m.title()));
    // Setting the text moves the cursor to the start and clears the undo history, so doing it on
    // each update would break typing in the middle of a note.
    if (parts_.notes->toPlainText().toStdString() != m.notesText()) parts_.notes->setPlainText(noteText(m.notesText()));

    const std::string transcript = m.transcript();
    parts_.transcript->setText(noteText(transcript));
    parts_.transcript->setVisible(!transcript.empty());
    parts_.emptyTranscript->setVisible(transcript.empty());
    parts_.localPill->setVisible(m.showsLocalPill());
    parts_.saved->setVisible(m.savedConfirmation());
    parts_.save->setEnabled(m.saveEnabled());

    const bool recording = m.isRecordingNote();
    const bool transcribing = m.isTranscribingNote();
    parts_.liveIndicator->setActive(recording || transcribing);
    parts_.statusWord->setText(noteText(m.statusWord()));
    parts_.timer->setText(noteText(m.timeText()));
    parts_.recordButton->setState(recording, transcribing);
    parts_.meter->setColor(recording ? Palette::signalText() : Palette::inkMuted());
    parts_.meter->setLevels(m.levels());
    // The footer is a single value, so at most one of the stop button, the progress line and the
    // microphone note shows. A message about other work takes the place of the microphone note
    // only.
    const Footer footer = m.recorderFooter();
    parts_.stop->setVisible(footer == Footer::stopAndTranscribe);
    parts_.transcribing->setVisible(footer == Footer::transcribing);
    const std::optional<std::string> otherWork = m.otherWork();
    parts_.singleMicrophone->setVisible(footer == Footer::singleMicrophone && !otherWork);
    // Shown, it is said as it shows; already shown, as its words change.
    const QString otherWorkWas = parts_.otherWork->isVisible() ? parts_.otherWork->text() : QString();
    // Overwrites the label, so the earlier words have to be read before this line.
    parts_.otherWork->setText(noteText(otherWork.value_or("")));
    parts_.otherWork->setVisible(otherWork.has_value());
    // The earlier words are empty when the label was not visible, which is also so when the page
    // itself is hidden: a change behind another page is not announced here.
    if (!otherWorkWas.isEmpty() && parts_.otherWork->text() != otherWorkWas) announceAlert(parts_.otherWork);

    parts_.count->setText(noteText(m.countText()));
    parts_.noNotes->setVisible(m.noteCount() == 0);
    refreshRows();
}

// Keeps a banner whose words still fit, so an update for some other reason does not rebuild it.
// With "A" showing, the message "A" leaves it alone, "B" retires it and makes a new one, and no
// message only retires it.
void NoteTakerPage::refreshBanner() {
    const std::optional<std::string> message = model_->errorMessage();
    if (parts_.errorBanner && (!message || parts_.errorBanner->message() != noteText(*message))) {
        // Later: this may run inside the banner's own close click.
        uikit::retireWidget(parts_.errorBanner);
        // The pointer must be cleared: the next block makes a replacement only when there is none,
        // and the retired widget is not to be used again.
        parts_.errorBanner = nullptr;
    }
    if (message && !parts_.errorBanner) {
        // Closing only tells the model; the banner itself goes when an update finds no message.
        parts_.errorBanner = new ErrorBanner(noteText(*message), std::nullopt, [this] { model_->dismissError(); });
        parts_.bannerSlot->addWidget(parts_.errorBanner);
    }
}

// Notes kept for a retry (a quit or a kill before "Save note", a failed
// transcription) wait here, where they were made.
void NoteTakerPage::refreshKeptNotes() {
    AppEnvironment& env = *services_.env;
    const auto& kept = env.keptRecordings.get();
    // Other recordings may be kept too, so only those whose name gives the purpose `note` are
    // counted: of three kept files with two notes among them, the banner is told 2.
    const auto notes = static_cast<std::size_t>(std::count_if(kept.begin(), kept.end(), [](const auto& file) {
        return recordingName(file).purpose == RecordingPurpose::note;
    }));
    // Only the idle and failed states can have this banner. In any other it is taken away, and
    // Retry and Delete with it, until the state changes back and the observer runs this again.
    const RecordingState state = env.state.get();
    const ModelDescriptor& model = ModelDescriptor::selected(env.services().settings->defaultModelID.get());
    // Its failures are the page's own banner's.
    const auto banner = state.kind == RecordingState::Kind::idle || state.kind == RecordingState::Kind::failed
                            ? pages::dictationBanner(RecordingState::idle(), notes,
                                                     env.services().modelStore->installState(model).isDamaged(), notes)
                            : std::nullopt;
    // Compares with what was last shown, so the three observers can call this freely without
    // rebuilding a banner that would come out the same.
    if (parts_.keptBanner && banner != parts_.shownKept) {
        uikit::retireWidget(parts_.keptBanner);
        parts_.keptBanner = nullptr;
    }
    // Stored even when there is no banner, so that the next call compares with what is really on
    // the page.
    parts_.shownKept = banner;
    if (!banner) return;
    // A banner still here is the one wanted, as any difference has cleared the pointer above.
    if (parts_.keptBanner) return;
    // Stays empty unless the banner asks for a retry, so `ErrorBanner` is then handed no retry
    // action.
    std::optional<std::function<void()>> retry;
    if (banner->retry) {
        retry = [this] { model_->retryKeptNote(); };
    }
    parts_.keptBanner = new ErrorBanner(noteText(banner->message), retry, [] {});
    if (banner->reinstall) {
        // Captures the store and a copy of the model's row, not the page or the local references,
        // which end with this function.
        parts_.keptBanner->addAction("Reinstall", [store = env.services().modelStore, row = model] { store->install(row); });
    }
    parts_.keptBanner->addAction("Delete", [this] {
        // `deleteRetryRecording` takes no argument, so `targetKept` has to come first, and when it
        // says no, nothing is deleted.
        if (services_.env->targetKept(true)) services_.env->deleteRetryRecording();
    });
    // The user cannot dismiss this banner, which is why its close handler is empty: it goes when
    // the state it reports does.
    parts_.keptBanner->closeButton()->setVisible(false);
    // Placed first, so it stays above an error banner, which `refreshBanner` adds at the end.
    parts_.bannerSlot->insertWidget(0, parts_.keptBanner);
}

// Rebuilds the list only when something a row shows has changed, judged by one text per row made
// of its id, title and date, with a "*" line for the selected note. Choosing another note changes
// two of these texts, though no note has changed.
void NoteTakerPage::refreshRows() {
    const pages::NoteTakerModel& m = *model_;
    const pages::RecordList& recent = m.recentNotes();
    std::vector<std::string> shown;
    for (const auto& record : recent) {
        shown.push_back(record->id.get().uuidString() + "\n" + pages::noteRowTitle(*record) + "\n" +
                        m.rowDate(*record) + (m.isSelected(*record) ? "\n*" : ""));
    }
    // Leaving equal rows in place keeps the keyboard focus on a row through updates that concern
    // other things. With no notes at the start both lists are empty, and there is nothing to
    // build.
    if (shown == shownRows_) return;
    shownRows_ = std::move(shown);

    for (const NoteRow& row : parts_.rows) {
        // A click on a row selects its note, and the update that follows can reach this loop while
        // that button is still handling the click.
        uikit::retireWidget(row.button);
    }
    parts_.rows.clear();
    const QColor selectedFill = uikit::withOpacity(Palette::signal(), 0.07);
    for (const auto& record : recent) {
        NoteRow row;
        row.selected = m.isSelected(*record);
        row.button = new QPushButton;
        row.button->setFlat(true);
        row.button->setCursor(Qt::PointingHandCursor);
        uikit::keyboardReach(row.button, {8});
        row.button->setStyleSheet(QString("QPushButton { border: none; border-radius: 8px; background: %1; }")
                                      .arg(row.selected ? selectedFill.name(QColor::HexArgb) : QString("transparent")));
        auto* label = new QVBoxLayout(row.button);
        label->setContentsMargins(8, 8, 8, 8);
        label->setSpacing(3);
        const QFont titleFont = uikit::kitFont(Typeface::body, 11.5, FontWeight::medium);
        // Cuts the title to 300 - 32 - 16 = 252 pixels, measured in the font the label uses. The
        // screen reader's name further down takes the full title.
        const QString title = QFontMetrics(titleFont).elidedText(noteText(pages::noteRowTitle(*record)), Qt::ElideRight,
                                                                  kNoteRowTextWidth);
        row.title = new TextLabel(title, titleFont, ColorRole::ink);
        row.date = new TextLabel(noteText(m.rowDate(*record)), uikit::kitFont(Typeface::body, 9.5), ColorRole::inkMuted);
        for (TextLabel* text : {row.title, row.date}) {
            // Lets the mouse through to the button, or a click on the words would miss it.
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->addWidget(text);
        }
        // A push button takes its size from its own text and icon, not from a layout placed on it.
        // This one has neither, so without a minimum height the labels would not fit.
        row.button->setMinimumHeight(label->sizeHint().height());
        // The row draws its words in labels: a screen reader hears them from the button.
        row.button->setAccessibleName(noteText(pages::noteRowTitle(*record)) + ", " + noteText(m.rowDate(*record)));
        // The selection is otherwise shown by the fill colour alone, which a screen reader cannot
        // tell.
        row.button->setAccessibleDescription(row.selected ? "The note shown" : "Show this note");
        // `record` is captured by value, because the loop's reference does not last until the
        // click.
        connect(row.button, &QPushButton::clicked, this, [this, record] { model_->selectNote(record); });
        parts_.rowSlot->addWidget(row.button);
        parts_.rows.push_back(row);
    }
}

// The page gets its own copy of the services; the exceptions for a missing environment or context
// pass through to the caller.
QWidget* makeNoteTakerPage(const PageServices& services, QWidget* parent) {
    return new NoteTakerPage(services, parent);
}

}  // namespace talvero::ui

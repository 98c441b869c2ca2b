/*
 * Lays out the transcribe page once and then keeps it in step with its model. Clicks, menu choices
 * and drops call the model; the model's changed signal runs refresh, which reads the state anew
 * and writes it into the widgets held in parts_. The handlers here therefore change no label or
 * row themselves. Files reach the model by two ways, the open dialog and a drop on the page. The
 * widgets hold references to the model, so they must be destroyed before it.
 */
#include "talvero/ui/TranscribePage.h"

#include "PageFrame.h"
#include "TranscribeWidgets.h"

#include "talvero/pages/AudioImport.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/KeyComboBadge.h"
#include "talvero/ui/RecordButton.h"
#include "talvero/ui/TranscriptPanel.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/LiveIndicator.h"
#include "talvero/uikit/PageHeader.h"
#include "talvero/uikit/Palette.h"
#include "talvero/uikit/RetiredWidget.h"
#include "talvero/uikit/StatusPill.h"
#include "talvero/uikit/SurfaceCard.h"
#include "talvero/uikit/Symbols.h"
#include "talvero/uikit/TextLabel.h"
#include "talvero/uikit/WaveformView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace talvero::ui {

using uikit::ColorRole;
using uikit::FontWeight;
using uikit::KitButton;
using uikit::Palette;
using uikit::TextLabel;
using uikit::Typeface;
using Actions = pages::TranscribeActions;

namespace {

// The model speaks std::string; fromStdString reads the bytes as UTF-8.
QString transcribeText(const std::string& text) { return QString::fromStdString(text); }

// Hands back the widget and, through the reference, its layout, so one variable can serve several
// rows in turn. The widget has no parent yet: the caller must put it into a layout, which gives it
// an owner.
QWidget* transcribeRow(QHBoxLayout*& row, int spacing) {
    auto* widget = new QWidget;
    row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return widget;
}

// The two cards side by side from 630 points on (and when the transcript
// card still gets its smallest width beside the recorder), else stacked with
// the recorder card at its natural width.
class TranscribeWorkArea : public QWidget {
public:
    // The layout already starts left to right, but the recorder is not yet held at 300, so
    // arrange(true) gets past its early return and sets the width.
    TranscribeWorkArea(QWidget* recorder, QWidget* transcript) : recorder_(recorder), transcript_(transcript) {
        layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(16);
        layout_->addWidget(recorder_, 0, Qt::AlignTop);
        layout_->addWidget(transcript_, 1);
        arrange(true);
    }
    QBoxLayout* boxLayout() const { return layout_; }

    // Never wider than the stacked cards need: narrower, they stack.
    QSize minimumSizeHint() const override {
        // While side by side, the layout asks for both cards plus the gap. Passed on as it is,
        // that would keep the parent from ever making this widget narrow enough to stack. With a
        // transcript minimum of 400 the row needs 300 + 16 + 400 = 716, yet only the wider card's
        // minimum is reported. The height stays that of the current arrangement.
        const QSize current = QWidget::minimumSizeHint();
        const int stacked = std::max(recorder_->minimumSizeHint().width(), transcript_->minimumSizeHint().width());
        return {std::min(current.width(), stacked), current.height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange(fitsSideBySide());
    }
    // The transcript card's smallest width changes with what it shows.
    bool event(QEvent* event) override {
        // A change made by arrange asks for a new layout pass and so comes back here; the early
        // return in arrange ends that round.
        if (event->type() == QEvent::LayoutRequest) arrange(fitsSideBySide());
        return QWidget::event(event);
    }

private:
    bool fitsSideBySide() const {
        // With a transcript minimum of 400 the cards stack below 716. With 280 the sum is 596, and
        // the floor of 630 decides instead.
        const int sideBySide = 300 + layout_->spacing() + transcript_->minimumSizeHint().width();
        return width() >= std::max(630, sideBySide);
    }

    void arrange(bool wide) {
        const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // Both the direction and the width limit must match before the work is skipped, since the
        // direction alone is already right on the first call.
        if (layout_->direction() == direction && recorder_->maximumWidth() == (wide ? 300 : QWIDGETSIZE_MAX)) return;
        layout_->setDirection(direction);
        if (wide) {
            recorder_->setFixedWidth(300);
            // At the top the recorder keeps its own height beside a taller transcript instead of
            // being stretched to it.
            layout_->setAlignment(recorder_, Qt::AlignTop);
        } else {
            // setFixedWidth set both limits, so both are undone here; otherwise the stacked card
            // would stay at least 300 wide.
            recorder_->setMinimumWidth(0);
            recorder_->setMaximumWidth(QWIDGETSIZE_MAX);
            layout_->setAlignment(recorder_, Qt::AlignLeft);
        }
    }

    // Adding the cards to the layout makes them children of this widget, which then deletes them;
    // these pointers own nothing.
    QWidget* recorder_;
    QWidget* transcript_;
    QBoxLayout* layout_;
};

}  // namespace

// Needs services with an environment and throws std::invalid_argument without one, before the
// model or any widget is made.
TranscribePage::TranscribePage(PageServices services, QWidget* parent)
    : QWidget(parent), services_(withEnvironmentOperations(withDefaultDialogs(std::move(services)))) {
    if (!services_.env) throw std::invalid_argument("The transcribe page needs the application environment.");
    pages::TranscribeModel::Services modelServices;
    // Captures a copy of the clipboard callback rather than the page, and turns the model's text
    // into the QString it takes.
    modelServices.copyText = [copy = services_.copyToClipboard](const std::string& text) {
        copy(QString::fromStdString(text));
    };
    modelServices.transcribeSample = services_.transcribeSample;
    modelServices.locale = services_.dates.locale;
    model_ = std::make_unique<pages::TranscribeModel>(services_.env, std::move(modelServices));
    setAcceptDrops(true);
    build();
    // build has to come first, because refresh uses the widgets in parts_ without null checks. The
    // direct call shows the starting state; the connection below only brings later changes.
    refresh();
    connect(model_.get(), &pages::TranscribeModel::changed, this, &TranscribePage::refresh);
}

// Left to the base class, the children would be deleted only after the members, model_ among them,
// are gone. Direct children are enough, as each takes its own descendants along.
TranscribePage::~TranscribePage() {
    // The panel and the buttons use the model: they go before it.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// Stacks the header, the banner slot and the work area in the scaffold. Texts and visibility that
// depend on state are left to refresh.
void TranscribePage::build() {
    Parts& p = parts_;
    auto* scaffold = addPageScaffold(this, 1260);

    QHBoxLayout* trailingRow = nullptr;
    QWidget* trailing = transcribeRow(trailingRow, 8);
    p.modelBadge = new uikit::StatusPill("LOCAL", uikit::StatusPill::Tone::success, QString("lock.fill"));
    trailingRow->addWidget(p.modelBadge, 0, Qt::AlignVCenter);
    p.importButton = new KitButton(uikit::ButtonStyle::quiet, "Import audio", QString("square.and.arrow.down"));
    p.importButton->setCompact(true);
    connect(p.importButton, &QAbstractButton::clicked, this, [this] { openImporter(); });
    trailingRow->addWidget(p.importButton, 0, Qt::AlignVCenter);
    scaffold->addItem(new uikit::PageHeader(QString("Workspace"), "Transcribe",
                                            QString("Record, import, clean up and send text without leaving this computer."),
                                            trailing));

    // Stays empty until refreshBanners puts a banner in; having its own layout lets banners come
    // and go without touching the scaffold's order.
    auto* banners = new QWidget;
    bannerSlot_ = new QVBoxLayout(banners);
    bannerSlot_->setContentsMargins(0, 0, 0, 0);
    bannerSlot_->setSpacing(22);
    scaffold->addItem(banners);

    auto* transcriptCard = new uikit::SurfaceCard(0, 20, false);
    // The panel gets the model by reference and shares the page's importer, so every import button
    // runs the same openImporter.
    p.panel = new TranscriptPanel(*model_, services_, [this] { openImporter(); });
    transcriptCard->contentLayout()->addWidget(p.panel);
    auto* work = new TranscribeWorkArea(buildRecorderCard(), transcriptCard);
    p.workArea = work->boxLayout();
    scaffold->addItem(work);

    // A direct child of the page, not of the scaffold, so that it can cover everything. It hides
    // itself until refresh shows it.
    p.dropHighlight = new DropHighlight(this);
}

// Creates the rows of all states at once and returns the card without a parent; refresh picks the
// row to show. The returned card is owned once the work area takes it in.
QWidget* TranscribePage::buildRecorderCard() {
    Parts& p = parts_;
    auto* card = new uikit::SurfaceCard(20, 20, false);
    p.recorderCard = card;
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(16);

    QHBoxLayout* header = nullptr;
    column->addWidget(transcribeRow(header, 8));
    p.liveIndicator = new uikit::LiveIndicator(false);
    header->addWidget(p.liveIndicator, 0, Qt::AlignVCenter);
    p.statusWord = new TextLabel("", uikit::kitFont(Typeface::body, 11, FontWeight::medium), ColorRole::inkSoft);
    header->addWidget(p.statusWord);
    header->addStretch();
    p.livePill = new uikit::StatusPill("LIVE", uikit::StatusPill::Tone::signal);
    header->addWidget(p.livePill);
    p.cardBadge = new TextLabel("", uikit::kitFont(Typeface::mono, 8, FontWeight::regular, 0.64), ColorRole::successText);
    header->addWidget(p.cardBadge);

    p.recordButton = new RecordButton(92);
    connect(p.recordButton, &QAbstractButton::clicked, this, [this] { model_->toggleRecording(); });
    column->addWidget(p.recordButton, 0, Qt::AlignHCenter);
    p.timer = new TextLabel("0:00", uikit::kitFont(Typeface::systemMono, 30, FontWeight::light), ColorRole::ink);
    column->addWidget(p.timer, 0, Qt::AlignHCenter);
    p.levels = new uikit::WaveformView({Palette::inkMuted(), 46, 3.4, 3.8, 0.16});
    column->addWidget(p.levels);

    // The action area: one row shows at a time.
    QHBoxLayout* row = nullptr;
    // Each transcribeRow call below points row at a new layout, so the addWidget calls after it
    // fill the latest row. The order of these blocks matters for that reason.
    p.busyRow = transcribeRow(row, 8);
    row->addWidget(new BusySpinner);
    p.busyLabel = new TextLabel("Transcribing on device…", uikit::kitFont(Typeface::body, 11), ColorRole::inkSoft);
    row->addWidget(p.busyLabel);
    row->addStretch();
    p.busyCancel = KitButton::quiet("Cancel", true);
    // The same model call as the Cancel of the recording row: it ends a dictation in either phase.
    connect(p.busyCancel, &QAbstractButton::clicked, this, [this] { model_->cancelDictation(); });
    row->addWidget(p.busyCancel);
    column->addWidget(p.busyRow);

    p.recordingRow = transcribeRow(row, 8);
    p.stopAndTranscribe = KitButton::signal("Stop & transcribe", true);
    connect(p.stopAndTranscribe, &QAbstractButton::clicked, this, [this] { model_->stopAndTranscribe(); });
    p.recordingCancel = KitButton::quiet("Cancel", true);
    connect(p.recordingCancel, &QAbstractButton::clicked, this, [this] { model_->cancelDictation(); });
    row->addWidget(p.stopAndTranscribe);
    row->addWidget(p.recordingCancel);
    row->addStretch();
    column->addWidget(p.recordingRow);

    p.liveRow = transcribeRow(row, 8);
    p.stopLive = KitButton::quiet("Stop live", true);
    connect(p.stopLive, &QAbstractButton::clicked, this, [this] { model_->stopLiveListening(); });
    p.openSettings = new LinkButton("Open Settings", 10);
    connect(p.openSettings, &QAbstractButton::clicked, this, [this] {
        // The select callback may be empty, in which case the click does nothing.
        if (services_.select) services_.select(AppSection::settings);
    });
    row->addWidget(p.stopLive);
    row->addWidget(p.openSettings);
    row->addStretch();
    column->addWidget(p.liveRow);

    p.readyRow = transcribeRow(row, 8);
    p.startLive = KitButton::quiet("Start live listening", true);
    connect(p.startLive, &QAbstractButton::clicked, this, [this] { model_->startLiveListening(); });
    p.importLink = new LinkButton("Import", 10);
    connect(p.importLink, &QAbstractButton::clicked, this, [this] { openImporter(); });
    row->addWidget(p.startLive);
    row->addStretch();
    row->addWidget(p.importLink);
    column->addWidget(p.readyRow);

    p.installModel = KitButton::signal("Install a model", true);
    connect(p.installModel, &QAbstractButton::clicked, this, [this] {
        if (services_.select) services_.select(AppSection::models);
    });
    column->addWidget(p.installModel, 0, Qt::AlignLeft);

    // The setting rows.
    auto* settings = new QWidget;
    auto* settingsColumn = new QVBoxLayout(settings);
    settingsColumn->setContentsMargins(0, 0, 0, 0);
    settingsColumn->setSpacing(0);
    // Captures by reference, which holds because it is only called within this function.
    const auto settingRow = [&](const char* symbol, const char* label, ChoiceMenuButton* menu) {
        QHBoxLayout* line = nullptr;
        QWidget* widget = transcribeRow(line, 10);
        line->setContentsMargins(0, 9, 0, 9);
        auto* icon = new uikit::SymbolView(symbol, 10, Palette::inkMuted(), FontWeight::medium);
        // A fixed width lines the labels up, however wide each symbol is.
        icon->setFixedWidth(16);
        line->addWidget(icon);
        line->addWidget(new TextLabel(label, uikit::kitFont(Typeface::body, 10.5, FontWeight::medium), ColorRole::inkSoft));
        line->addStretch();
        // The button's accessible name is its current value, set by present. The description adds
        // which setting it belongs to, as the visible label is a separate widget.
        menu->setAccessibleDescription(label);
        line->addWidget(menu);
        settingsColumn->addWidget(widget);
    };
    // The three callbacks get the item's value, not its title. The button's label does not move on
    // a choice: it changes when refresh presents the model's menu again.
    p.modelMenu = new ChoiceMenuButton([this](const std::string& id) { model_->chooseModel(id); });
    p.languageMenu = new ChoiceMenuButton([this](const std::string& code) { model_->chooseLanguage(code); });
    p.cleanupMenu = new ChoiceMenuButton([this](const std::string& raw) { model_->chooseCleanup(raw); });
    settingRow("cpu", "Model", p.modelMenu);
    settingRow("globe", "Language", p.languageMenu);
    settingRow("wand.and.stars", "Cleanup", p.cleanupMenu);
    column->addWidget(settings);

    QHBoxLayout* hint = nullptr;
    column->addWidget(transcribeRow(hint, 7));
    // Starts with an empty combination; refresh fills in the keys and hides the hint if there are
    // none.
    p.hintKeys = new KeyComboBadge(KeyCombo{});
    hint->addWidget(p.hintKeys);
    p.hintText = new TextLabel("", uikit::kitFont(Typeface::body, 9.5), ColorRole::inkMuted);
    hint->addWidget(p.hintText);
    hint->addStretch();
    p.trySample = new LinkButton("Try sample", 10);
    connect(p.trySample, &QAbstractButton::clicked, this, [this] { model_->trySample(); });
    hint->addWidget(p.trySample);
    return card;
}

// Runs the open dialog and hands its result to the model. The importer flag is up for exactly as
// long as the dialog call lasts, unless the page goes away meanwhile.
void TranscribePage::openImporter() {
    model_->setShowImporter(true);
    // The dialog waits in an event loop of its own, where the page can be
    // replaced (a section chosen behind it, a theme change): then it is gone.
    const QPointer<TranscribePage> self(this);
    // A copy on purpose: the member would be destroyed together with the page while the call is
    // still running.
    const auto choose = services_.chooseOpenFiles;
    const std::vector<std::filesystem::path> files = choose(this, pages::audioFileNameFilter(), false);
    // From here on neither a member nor the model may be touched if the page is gone.
    if (!self) return;
    model_->setShowImporter(false);
    // The list is passed on whatever it holds, an empty one included; the model decides what that
    // means.
    model_->handleImportResult(std::nullopt, files);
}

// Brings both banners in line with the model's messages. The same message keeps its banner,
// another text replaces it, and no message takes it away.
void TranscribePage::refreshBanners() {
    // A banner is made anew when its message changes; the old one goes after its own click.
    const auto sync = [this](ErrorBanner*& banner, const std::optional<std::string>& message, int position,
                             std::function<void()> dismiss) {
        if (banner && (!message || banner->message() != transcribeText(*message))) {
            // Dismissing calls the model, whose changed signal can lead back here while the
            // banner's click is still being handled, so it must not be deleted on the spot.
            uikit::retireWidget(banner);
            banner = nullptr;
        }
        if (message && !banner) {
            banner = new ErrorBanner(transcribeText(*message), std::nullopt, std::move(dismiss));
            // Position 0 puts the failure first and -1 appends the import error, so the failure
            // stands above it whichever came first.
            bannerSlot_->insertWidget(position, banner);
        }
    };
    sync(parts_.failureBanner, model_->failureMessage(), 0, [this] { model_->dismissFailure(); });
    sync(parts_.importBanner, model_->importError(), -1, [this] { model_->dismissImportError(); });
}

// Rewrites the whole page from the model on every change, so no handler has to know which widgets
// its action affects. It must only read from the model: a change made here would signal changed
// and run it again.
void TranscribePage::refresh() {
    Parts& p = parts_;
    pages::TranscribeModel& m = *model_;
    const bool installed = m.isModelInstalled();
    const bool live = m.isLiveListening();
    p.modelBadge->setText(installed ? "LOCAL" : "MODEL MISSING");
    p.modelBadge->setTone(installed ? uikit::StatusPill::Tone::success : uikit::StatusPill::Tone::warning);
    p.modelBadge->setIcon(QString(installed ? "lock.fill" : "exclamationmark.triangle"));
    refreshBanners();

    p.liveIndicator->setActive(m.meterActive());
    p.statusWord->setText(transcribeText(m.statusWord()));
    p.livePill->setVisible(live);
    // Beside "Working" or "Recording" a badge of the idle card would contradict the state shown.
    p.cardBadge->setVisible(!live && !m.isRecording() && !m.isBusy() && !m.isStarting());
    // "READY" promises a recording: not while the microphone cannot give one.
    const bool ready = installed && m.microphoneWorks();
    // A missing model is named first: without one it reads SETUP even if the microphone fails too,
    // and NO MIC appears only once a model is installed.
    p.cardBadge->setText(ready ? "READY" : installed ? "NO MIC" : "SETUP");
    p.cardBadge->setRole(ready ? ColorRole::successText : ColorRole::warningText);
    p.recordButton->setState(m.isRecording(), m.isBusy(), m.isStarting());
    // While live listening runs, it is ended with Stop live, not with the record button.
    p.recordButton->setEnabled(!live);
    p.timer->setText(transcribeText(m.timerText()));
    p.levels->setLevels(m.levels());
    p.levels->setColor(m.meterActive() ? Palette::signalText() : Palette::inkMuted());

    // One value decides all five visibilities below, so two rows cannot show together.
    const Actions actions = m.actions();
    p.busyRow->setVisible(actions == Actions::transcribing);
    // A cancel under way is told until its work has stopped; a second click has nothing to do.
    const bool cancelling = m.isCancelling();
    p.busyLabel->setText(cancelling ? "Cancelling…" : "Transcribing on device…");
    p.busyCancel->setEnabled(!cancelling);
    p.recordingRow->setVisible(actions == Actions::recording);
    p.liveRow->setVisible(actions == Actions::live);
    p.readyRow->setVisible(actions == Actions::ready);
    p.installModel->setVisible(actions == Actions::installModel);

    p.modelMenu->present(m.modelMenu());
    p.languageMenu->present(m.languageMenu());
    p.cleanupMenu->present(m.cleanupMenu());
    const std::vector<std::string> hint = m.hintKeys();
    QStringList hintKeys;
    for (const std::string& key : hint) hintKeys << QString::fromStdString(key);
    // The keys are only set when they differ, since refresh runs far more often than they change.
    if (p.hintKeys->keys() != hintKeys) p.hintKeys->setKeys(hint);
    p.hintText->setText(QString::fromStdString(m.hintText()));
    // No key starts dictation on this desktop: the record button is the way.
    p.hintKeys->setVisible(!hint.empty());
    p.hintText->setVisible(!hint.empty());

    p.panel->refresh();
    p.dropHighlight->setVisible(m.isDropTargeted());
    // Raised above its siblings each time, in case one of them was stacked over it since.
    if (m.isDropTargeted()) p.dropHighlight->raise();
}

// Two separate questions: acceptsDrag decides whether the page takes the drag, offersAudio whether
// the highlight lights up. A drag can thus be accepted without a highlight, and its drop still
// reaches the model. Without acceptance here Qt would deliver no drop.
void TranscribePage::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && pages::TranscribeModel::acceptsDrag(event->mimeData()->urls())) {
        event->acceptProposedAction();
        model_->setDropTargeted(pages::TranscribeModel::offersAudio(event->mimeData()->urls()));
    } else {
        event->ignore();
    }
}

// A drag ends in either a leave or a drop, so both handlers have to clear the highlight.
void TranscribePage::dragLeaveEvent(QDragLeaveEvent* event) {
    model_->setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void TranscribePage::dropEvent(QDropEvent* event) {
    model_->setDropTargeted(false);
    // The model's answer settles the event: true accepts the drop, false leaves it ignored.
    if (model_->handleDrop(event->mimeData()->urls())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

// Plain function form of the constructor, which copies the services; the previews pass it on as
// their page factory.
QWidget* makeTranscribePage(const PageServices& services, QWidget* parent) { return new TranscribePage(services, parent); }

}  // namespace talvero::ui

/*
 * Assembles the settings page from the app's services and keeps it in step with its model. A
 * service builder first turns the general page services into the page's own, with callbacks that
 * hold the environment weakly. The page then stacks a header, a section picker and a column of
 * cards; picking a section sets the model's pane, and the model's change signal leads to a rebuild
 * of the cards. A hotkey error appears as a banner that follows the observed value. Cards send
 * their two destructive requests back to the page, which asks for confirmation before the model
 * acts.
 */
#include "talvero/ui/SettingsPage.h"

#include "AppearanceCard.h"
#include "DataCard.h"
#include "DictationCard.h"
#include "GeneralCard.h"
#include "HistoryCard.h"
#include "LiveListeningCard.h"
#include "ModelCard.h"
#include "PermissionsCard.h"
#include "PhoneCard.h"
#include "QuickStartCard.h"
#include "ShortcutsCard.h"
#include "SoundCard.h"
#include "StyleVocabularyCard.h"
#include "VoiceCommandsCard.h"

#include "talvero/AppEnvironment.h"
#include "talvero/HotkeyManager.h"
#include "talvero/LoginItem.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/HomeTexts.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Haptics.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/TextLabel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include <map>

namespace talvero::ui {

// Without an environment the model's services, the hotkeys and the callbacks tied to it keep their
// defaults, so users of the result must cope with empty ones. Only the two dialogs come from the
// copy with defaults filled in.
SettingsPageServices settingsPageServices(const PageServices& services) {
    SettingsPageServices page;
    const auto withDialogs = withDefaultDialogs(services);
    page.confirm = withDialogs.confirm;
    page.alert = withDialogs.alert;
    page.version = QCoreApplication::applicationVersion();
    page.dates = services.dates;
    if (const auto& env = services.env) {
        const auto& core = env->services();
        page.model = {core.settings, services.context, core.modelStore, core.permissions, {}, {}, {}, {}, {}};
        // A stuck sound server holds a worker, never the window.
        page.model.runInBackground = [context = std::weak_ptr<MainContext>(core.context)](std::function<void()> job) {
            if (const auto held = context.lock()) held->runOnWorker(std::move(job));
        };
        page.hotkeys = core.hotkeys;
        if (core.permissions) {
            // A center that has gone counts as trusted; only a living one that reports no access
            // gives false.
            page.accessibilityTrusted = [permissions = std::weak_ptr<PermissionsCenter>(core.permissions)] {
                const auto center = permissions.lock();
                return !center || center->accessibility.get();
            };
        }
        // A plain pointer into the environment. The page's own shared hold on the environment, set
        // below, keeps it valid.
        page.hotkeyError = &env->hotkeyError;
        page.registerHotkeys = [weakEnv = std::weak_ptr<AppEnvironment>(env)] {
            if (const auto strong = weakEnv.lock()) strong->registerHotkeys();
        };
        page.env = env;
        page.clearCompanionExchange = [weakEnv = std::weak_ptr<AppEnvironment>(env)] {
            if (std::shared_ptr<AppEnvironment> locked = weakEnv.lock()) {
                locked->companionLastTranscript.set(std::nullopt);
                locked->companionLastDevice.set(std::nullopt);
            }
        };
    }
    // Has to follow the block above, where the assignment to page.model replaces the whole struct
    // and would wipe this callback.
    page.model.haptic = [] { uikit::Haptics::perform(uikit::HapticPattern::alignment); };
    try {
        page.loginItem = std::make_shared<AutostartEntry>();
    } catch (const LoginItemError&) {
        page.loginItem = nullptr;  // no home folder: the switch reports it
    }
    page.companion = services.companion;
    page.calendar = services.calendar;
    page.requestAccessibility = services.requestAccessibility;
    page.copyToClipboard = services.copyToClipboard;
    page.trayPresent = services.trayPresent;
    return page;
}

// The model is built from the services_ member because the parameter has been moved from by then,
// so services_ must stay declared before model_ in the class.
SettingsPage::SettingsPage(SettingsPageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), model_(std::make_unique<pages::SettingsModel>(services_.model)) {
    build();
    connect(model_.get(), &pages::ViewModel::changed, this, [this] {
        // The model may signal changes that leave the pane alone. Rebuilding on those would delete
        // the cards while they are in use.
        if (model_->pane() != shownPane_) showPane();
    });
    if (services_.hotkeyError) {
        subscriptions_.push_back(
            services_.hotkeyError->observe([this](const std::optional<std::string>&) { refreshBanner(); }));
    }
}

SettingsPage::~SettingsPage() = default;

// The header is added before the picker and the cards, which is what the banner's position relies
// on. The last two calls need the column, the picker and the card column to exist, so they stay at
// the end.
void SettingsPage::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new uikit::FeatureScaffold(940, this);
    outer->addWidget(scaffold);
    column_ = scaffold->column();
    column_->setSpacing(22);

    auto* header = new QWidget(scaffold->columnWidget());
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(new uikit::TextLabel(
        "Settings", uikit::kitFont(uikit::Typeface::display, 30, uikit::FontWeight::semibold, -0.6), uikit::ColorRole::ink,
        header), 0, Qt::AlignBaseline);
    headerRow->addStretch(1);
    // The view passed on points into this string, so it has to live through the call. An empty
    // version is handed over as no value, not as empty text.
    const std::string version = services_.version.toStdString();
    headerRow->addWidget(new uikit::TextLabel(
        QString::fromStdString(std::string(pages::settingsVersionText(
            version.empty() ? std::nullopt : std::optional<std::string_view>(version)))),
        uikit::kitFont(uikit::Typeface::mono, 8.5, uikit::FontWeight::regular, 0.68), uikit::ColorRole::inkMuted,
        header), 0, Qt::AlignBaseline);
    scaffold->addItem(header);

    QStringList labels;
    // The labels keep the order of allSettingsPanes(), so a picker index can be used directly as a
    // position in that list. fromUtf8 gets only a pointer here and reads up to the terminating
    // null.
    for (const auto pane : pages::allSettingsPanes()) labels << QString::fromUtf8(pages::pickerLabel(pane).data());
    picker_ = new uikit::SegmentedControl(labels, 0, scaffold->columnWidget());
    picker_->setSwitchesPages(true);
    picker_->setMaximumWidth(420);
    picker_->setAccessibleName("Settings sections");
    connect(picker_, &uikit::SegmentedControl::currentIndexChanged, this,
            [this](int index) { model_->setPane(pages::allSettingsPanes().at(static_cast<std::size_t>(index))); });
    scaffold->addItem(picker_);

    cards_ = new QWidget(scaffold->columnWidget());
    cardsColumn_ = new QVBoxLayout(cards_);
    cardsColumn_->setContentsMargins(0, 0, 0, 0);
    cardsColumn_->setSpacing(22);
    scaffold->addItem(cards_);
    refreshBanner();
    showPane();
}

// Brings the banner in line with the current error. No error removes it, the same text leaves the
// existing widget in place, and a different text passes through both blocks: the old banner is
// deleted, then a new one is built.
void SettingsPage::refreshBanner() {
    const std::optional<std::string> message =
        services_.hotkeyError ? services_.hotkeyError->get() : std::optional<std::string>();
    if (banner_ && (!message || banner_->message() != QString::fromStdString(*message))) {
        delete banner_;
        banner_ = nullptr;
    }
    if (message && !banner_) {
        // Closing the banner leaves the error, and with it the banner, in place; it
        // ends a failed state only, never a dictation that is running.
        banner_ = new ErrorBanner(QString::fromStdString(*message), std::nullopt,
                                  [env = std::weak_ptr<AppEnvironment>(services_.env)] {
                                      if (const auto strong = env.lock()) pages::dismissFailure(strong->state);
                                  },
                                  this);
        // Index 1 puts the banner below the header and pushes the picker and the cards down.
        column_->insertWidget(1, banner_);
    }
}

void SettingsPage::showPane() {
    // Recorded before the picker moves: if that leads back through setPane to a change signal, the
    // handler finds the pane already shown and starts no second rebuild.
    shownPane_ = model_->pane();
    // Uses the pane's numeric value as the picker index, so the enum values must match the
    // positions in allSettingsPanes().
    picker_->setCurrentIndex(static_cast<int>(model_->pane()));
    // takeAt hands over the layout item but not the widget it points to, so each needs its own
    // delete. It returns null once the column is empty, which ends the loop.
    while (auto* item = cardsColumn_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto title : pages::settingsCardTitles(model_->pane())) cardsColumn_->addWidget(makeCard(title));
}

std::vector<SettingsCard*> SettingsPage::cards() const {
    std::vector<SettingsCard*> shown;
    for (int i = 0; i < cardsColumn_->count(); ++i) {
        if (auto* card = qobject_cast<SettingsCard*>(cardsColumn_->itemAt(i)->widget())) shown.push_back(card);
    }
    return shown;
}

// Makes the card and lets the filler registered under its title add the body. The keys must match
// the titles from settingsCardTitles() to the letter; a title without an entry gives a card with a
// heading and no content.
QWidget* SettingsPage::makeCard(std::string_view title) {
    using Filler = void (*)(SettingsCard*, SettingsCardContext);
    // The pointers from new are dropped, so each body has to attach itself to the card it is
    // given, as the card constructor of SettingsCardBody does.
    static const std::map<std::string_view, Filler> fillers{
        {"Quick start", [](SettingsCard* c, SettingsCardContext x) { new QuickStartCard(c, x); }},
        {"Appearance", [](SettingsCard* c, SettingsCardContext x) { new AppearanceCard(c, x); }},
        {"Shortcuts", [](SettingsCard* c, SettingsCardContext x) { new ShortcutsCard(c, x); }},
        {"Dictation", [](SettingsCard* c, SettingsCardContext x) { new DictationCard(c, x); }},
        {"Live listening", [](SettingsCard* c, SettingsCardContext x) { new LiveListeningCard(c, x); }},
        {"Sound", [](SettingsCard* c, SettingsCardContext x) { new SoundCard(c, x); }},
        {"Vurer commands", [](SettingsCard* c, SettingsCardContext x) { new VoiceCommandsCard(c, x); }},
        {"Model", [](SettingsCard* c, SettingsCardContext x) { new ModelCard(c, x); }},
        {"Style & vocabulary", [](SettingsCard* c, SettingsCardContext x) { new StyleVocabularyCard(c, x); }},
        {"General", [](SettingsCard* c, SettingsCardContext x) { new GeneralCard(c, x); }},
        {"iPhone", [](SettingsCard* c, SettingsCardContext x) { new PhoneCard(c, x); }},
        {"History & privacy", [](SettingsCard* c, SettingsCardContext x) { new HistoryCard(c, x); }},
        {"Permissions", [](SettingsCard* c, SettingsCardContext x) { new PermissionsCard(c, x); }},
        {"Data", [](SettingsCard* c, SettingsCardContext x) { new DataCard(c, x); }},
    };
    auto* card = new SettingsCard(QString::fromUtf8(title.data(), static_cast<int>(title.size())), cards_);
    if (const auto filler = fillers.find(title); filler != fillers.end()) {
        // The context refers to this page's services and model and its callbacks capture the page,
        // so it must not be used after the page is gone.
        filler->second(card, SettingsCardContext{services_, *model_, [this] { confirmDeleteHistory(); },
                                                 [this] { confirmRemoveModels(); }});
    }
    return card;
}

namespace {

QString deletionRefusalText(const StoreError& error) {
    // All or nothing: none went, and the next start tries again, unless not
    // even the ask could be kept for it: then the cause and its way out, in
    // the words every other refusal of the store uses.
    if (error.code() != StoreError::Code::notAsked) {
        return "The transcripts were not deleted (" + QString::fromStdString(error.what()) +
               "). Talvero Vurer deletes them when it starts next.";
    }
    if (error.reason().empty()) {
        return "The transcripts were not deleted: this computer could not write the ask to delete them; choose "
               "Delete everything again once it can.";
    }
    // The reason is set in the middle of a sentence, so it has to read as an instruction: "free
    // some disk space" becomes "The transcripts were not deleted: free some disk space, then
    // choose Delete everything again."
    return "The transcripts were not deleted: " + QString::fromStdString(error.reason()) +
           ", then choose Delete everything again.";
}

}  // namespace

// Deletes nothing unless a confirm callback exists and returns true. Transcripts and kept
// recordings are separate steps, each with its own refusal message, so one can fail while the
// other succeeds.
void SettingsPage::confirmDeleteHistory() {
    if (model_->deletingTranscripts()) return;  // the one running covers it
    if (services_.confirm && services_.confirm(this, "Delete all transcripts?",
                                               "All local transcripts will be removed. This cannot be undone.",
                                               "Delete everything")) {
        // Recordings this computer refuses to remove are said at once, with
        // the way out, in the alert here; a notification only without one.
        const auto answer = services_.alert ? AppEnvironment::DeletionAnswer::inWindow
                                            : AppEnvironment::DeletionAnswer::notification;
        // Used only within this call, so capturing the page directly is enough. No value means
        // that nothing was refused.
        const auto tellRecordings = [this](const std::optional<std::string>& refused) {
            if (refused && services_.alert) {
                services_.alert(this, "Recordings not deleted", QString::fromStdString(*refused));
            }
        };
        // With no main context to run the deletion on, the environment clears the history directly
        // and the model is left out.
        if (!services_.model.context && services_.env) {
            services_.env->clearHistory();
            tellRecordings(services_.env->deleteKeptRecordings(std::nullopt, answer));
            return;
        }
        // Runs away from the event loop; the pages reload when it has ended.
        model_->deleteAllTranscripts([self = QPointer<SettingsPage>(this)](std::optional<StoreError> error) {
            if (error && self && self->services_.alert) {
                self->services_.alert(self, "Transcripts not deleted", deletionRefusalText(*error));
            }
        });
        // After the ask is on disk: a kill between leaves the next start to
        // delete what was kept before it.
        if (services_.env) tellRecordings(services_.env->deleteKeptRecordings(std::nullopt, answer));
    }
}

// As with the transcripts, a missing confirm callback counts as a no.
void SettingsPage::confirmRemoveModels() {
    if (services_.confirm &&
        services_.confirm(this, "Remove all downloaded models?", "You can reinstall them at any time.", "Remove models")) {
        model_->removeAllModels();
    }
}

void SettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Only a show made by the application itself refreshes the model.
    if (!event->spontaneous()) model_->refreshOnAppear();
}

QWidget* makeSettingsPage(const PageServices& services, QWidget* parent) {
    return new SettingsPage(settingsPageServices(services), parent);
}

}  // namespace talvero::ui

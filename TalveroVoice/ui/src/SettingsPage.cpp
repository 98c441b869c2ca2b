#include "talvero/ui/SettingsPage.h"

#include "talvero/AppEnvironment.h"
#include "talvero/AudioDevices.h"
#include "talvero/HotkeyManager.h"
#include "talvero/ModelStore.h"
#include "talvero/PermissionsCenter.h"
#include "talvero/SettingsStore.h"
#include "talvero/pages/ShortcutSettings.h"
#include "talvero/ui/ErrorBanner.h"
#include "talvero/ui/SettingsComponents.h"
#include "talvero/ui/ShortcutRecorderField.h"
#include "talvero/uikit/FeatureScaffold.h"
#include "talvero/uikit/Fonts.h"
#include "talvero/uikit/Hairline.h"
#include "talvero/uikit/KitButton.h"
#include "talvero/uikit/SegmentedControl.h"
#include "talvero/uikit/TextLabel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace talvero::ui {

SettingsPageServices settingsPageServices(const PageServices& services) {
    SettingsPageServices page;
    const auto withDialogs = withDefaultDialogs(services);
    page.confirm = withDialogs.confirm;
    page.version = QCoreApplication::applicationVersion();
    if (const auto& env = services.env) {
        const auto& core = env->services();
        page.model = {core.settings, services.context, core.modelStore, core.permissions, {}};
        page.hotkeys = core.hotkeys;
        if (core.permissions) {
            page.accessibilityTrusted = [permissions = std::weak_ptr<PermissionsCenter>(core.permissions)] {
                const auto center = permissions.lock();
                return !center || center->accessibility.get();
            };
        }
        page.hotkeyError = &env->hotkeyError;
        page.registerHotkeys = [weakEnv = std::weak_ptr<AppEnvironment>(env)] {
            const auto strong = weakEnv.lock();
            if (!strong || !strong->services().hotkeys || !strong->services().settings) return;
            strong->services().hotkeys->registerAll(pages::shortcutCombos(*strong->services().settings));
        };
    }
    return page;
}

SettingsPage::SettingsPage(SettingsPageServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), model_(std::make_unique<pages::SettingsModel>(services_.model)) {
    build();
    connect(model_.get(), &pages::ViewModel::changed, this, [this] {
        if (model_->pane() != shownPane_) showPane();
    });
    if (services_.hotkeyError) {
        subscriptions_.push_back(
            services_.hotkeyError->observe([this](const std::optional<std::string>&) { refreshBanner(); }));
    }
}

SettingsPage::~SettingsPage() = default;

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
    const std::string version = services_.version.toStdString();
    headerRow->addWidget(new uikit::TextLabel(
        QString::fromStdString(std::string(pages::settingsVersionText(
            version.empty() ? std::nullopt : std::optional<std::string_view>(version)))),
        uikit::kitFont(uikit::Typeface::mono, 8.5, uikit::FontWeight::regular, 0.68), uikit::ColorRole::inkMuted,
        header), 0, Qt::AlignBaseline);
    scaffold->addItem(header);

    QStringList labels;
    for (const auto pane : pages::allSettingsPanes()) labels << QString::fromUtf8(pages::pickerLabel(pane).data());
    picker_ = new uikit::SegmentedControl(labels, 0, scaffold->columnWidget());
    picker_->setMaximumWidth(420);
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

void SettingsPage::refreshBanner() {
    const std::optional<std::string> message =
        services_.hotkeyError ? services_.hotkeyError->get() : std::optional<std::string>();
    if (banner_ && (!message || banner_->message() != QString::fromStdString(*message))) {
        delete banner_;
        banner_ = nullptr;
    }
    if (message && !banner_) {
        // Closing the banner leaves the error, and with it the banner, in place.
        banner_ = new ErrorBanner(QString::fromStdString(*message), std::nullopt, [] {}, this);
        column_->insertWidget(1, banner_);
    }
}

void SettingsPage::showPane() {
    shownPane_ = model_->pane();
    picker_->setCurrentIndex(static_cast<int>(model_->pane()));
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

QWidget* SettingsPage::makeCard(std::string_view title) {
    auto* card = new SettingsCard(QString::fromUtf8(title.data(), static_cast<int>(title.size())), cards_);
    if (title == "Shortcuts") fillShortcuts(card);
    if (title == "History & privacy") fillHistory(card);
    if (title == "Data") fillData(card);
    return card;
}

void SettingsPage::fillShortcuts(SettingsCard* card) {
    bool first = true;
    for (const auto action : allShortcutActions()) {
        if (!first) card->content()->addWidget(new uikit::Hairline(card));
        first = false;
        const auto settings = services_.model.settings;
        ShortcutRecorderBinding binding{
            [settings, action] { return pages::storedShortcut(*settings, action); },
            [settings, action](const KeyCombo& combo) { pages::storeShortcut(*settings, action, combo); },
            services_.registerHotkeys};
        auto* field = new ShortcutRecorderField(
            action, std::move(binding), {services_.hotkeys, services_.accessibilityTrusted, services_.scheduler}, card);
        card->content()->addWidget(new SettingRow(QString::fromUtf8(title(action).data()), std::nullopt, field, card));
    }
}

void SettingsPage::fillHistory(SettingsCard* card) {
    auto* remove = uikit::KitButton::quiet("Delete", /*compact=*/true, card);
    connect(remove, &QAbstractButton::clicked, this, &SettingsPage::confirmDeleteHistory);
    card->content()->addWidget(new SettingRow("Delete all transcripts", std::nullopt, remove, card));
}

void SettingsPage::fillData(SettingsCard* card) {
    auto* remove = uikit::KitButton::quiet("Remove", /*compact=*/true, card);
    const auto modelStore = services_.model.modelStore;
    remove->setEnabled(modelStore && !modelStore->installedIDs.get().empty());
    connect(remove, &QAbstractButton::clicked, this, &SettingsPage::confirmRemoveModels);
    card->content()->addWidget(new SettingRow("Model files", std::nullopt, remove, card));
}

void SettingsPage::confirmDeleteHistory() {
    if (services_.confirm && services_.confirm(this, "Delete all transcripts?",
                                               "All local transcripts will be removed. This cannot be undone.",
                                               "Delete everything")) {
        model_->deleteAllTranscripts();
    }
}

void SettingsPage::confirmRemoveModels() {
    if (services_.confirm &&
        services_.confirm(this, "Remove all downloaded models?", "You can reinstall them at any time.", "Remove models")) {
        model_->removeAllModels();
    }
}

void SettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) model_->refreshOnAppear();
}

QWidget* makeSettingsPage(const PageServices& services, QWidget* parent) {
    return new SettingsPage(settingsPageServices(services), parent);
}

}  // namespace talvero::ui

#pragma once
// The home page's widgets, for the page and its tests.

#include "talvero/pages/HomeTexts.h"
#include "talvero/ui/HomePage.h"

#include <optional>

class QVBoxLayout;

namespace talvero::uikit {
class KitButton;
class LiveIndicator;
class StatusPill;
class SymbolView;
class TextLabel;
class WaveformView;
}  // namespace talvero::uikit

namespace talvero::ui {

class ErrorBanner;
class HeroTime;
class HeroWaveform;
class KeyComboBadge;
class RecordButton;
class ShortcutAccessBanner;

struct HomePage::Parts {
    QVBoxLayout* bannerSlot = nullptr;
    ErrorBanner* errorBanner = nullptr;  // null when absent
    std::optional<pages::DictationBanner> shownBanner;  // what errorBanner shows
    ShortcutAccessBanner* accessBanner = nullptr;
    ErrorBanner* deletionBanner = nullptr;  // an interrupted "Delete everything" told; null when absent
    ErrorBanner* storeBanner = nullptr;     // a store that cannot be written told; null when absent
    RecordButton* recordButton = nullptr;
    uikit::LiveIndicator* liveIndicator = nullptr;
    uikit::TextLabel* stateLabel = nullptr;
    uikit::TextLabel* hint = nullptr;
    HeroTime* time = nullptr;
    HeroWaveform* waveform = nullptr;
    KeyComboBadge* keys = nullptr;
    uikit::KitButton* cancel = nullptr;
    uikit::SymbolView* liveIcon = nullptr;
    QWidget* liveDisc = nullptr;
    uikit::StatusPill* livePill = nullptr;
    uikit::TextLabel* liveDescription = nullptr;
    uikit::KitButton* liveStart = nullptr;
    uikit::KitButton* liveStop = nullptr;
    QWidget* liveActivity = nullptr;
    uikit::WaveformView* liveMeter = nullptr;
    uikit::TextLabel* liveStatus = nullptr;
    QWidget* liveLastAction = nullptr;
    uikit::TextLabel* liveLastActionText = nullptr;
    // Why the last start did not happen, with the button to the page that helps.
    QWidget* liveProblem = nullptr;
    uikit::TextLabel* liveProblemText = nullptr;
    uikit::KitButton* liveProblemButton = nullptr;
    AppSection liveProblemDestination = AppSection::models;
    std::vector<uikit::TextLabel*> tileValues;
    uikit::KitButton* historyButton = nullptr;
    QVBoxLayout* recentRows = nullptr;
    QWidget* recentEmpty = nullptr;
    std::vector<QWidget*> recentRowWidgets;
    uikit::TextLabel* phoneStatus = nullptr;
    QWidget* phoneDot = nullptr;
    uikit::KitButton* phoneButton = nullptr;
    uikit::TextLabel* engineName = nullptr;
    uikit::TextLabel* engineStatus = nullptr;  // how the model stands while it is not installed
    QWidget* engineDot = nullptr;
    QWidget* lastCard = nullptr;
    uikit::TextLabel* lastText = nullptr;
    QWidget* lastStoppedNote = nullptr;  // why it was only copied (typing stopped part-way, a key held)
    uikit::TextLabel* lastStoppedText = nullptr;
};

}  // namespace talvero::ui

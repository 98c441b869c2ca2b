#pragma once
// The home page: the error and access banners, the hero card (record button,
// state, hint, meter, clock, key caps or cancel), the live listening card,
// today's numbers, the recent transcripts, the phone and engine cards and the
// last transcript. Follows the application's observable state and the store.
// Main thread only.

#include "platform/observe/Signal.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace talvero::pages {
class HomeMetricsModel;
class PhoneLinkModel;
}  // namespace talvero::pages

namespace talvero::ui {

class HomePage : public QWidget {
    Q_OBJECT
public:
    // services.env is required.
    explicit HomePage(PageServices services, QWidget* parent = nullptr);
    ~HomePage() override;

    // Re-reads everything the page shows (done after each observed change).
    void refresh();
    // The page appeared: today's numbers are recomputed.
    void appeared();

    struct Parts;
    const Parts& parts() const { return *parts_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void scheduleRefresh();
    void refreshRecent();
    void recordButtonPressed();

    PageServices services_;
    std::unique_ptr<pages::HomeMetricsModel> metrics_;
    std::unique_ptr<pages::PhoneLinkModel> phoneLink_;
    std::unique_ptr<Parts> parts_;
    std::vector<platform::Subscription> subscriptions_;
    bool refreshQueued_ = false;
    // Hidden between visits (not with its window): changes wait for the next show.
    bool keptHidden_ = false;
    bool refreshStale_ = false;
    std::optional<std::uint64_t> recentBuiltFrom_;  // the model's read count the recent rows show
};

// The page for the router.
QWidget* makeHomePage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui

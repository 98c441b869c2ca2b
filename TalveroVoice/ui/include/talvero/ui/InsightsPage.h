#pragma once
// The insights page: five summary tiles, the daily words chart, three insight
// cards, top apps, a 28-day heat map and the languages, over a 7, 30 or 90
// day range. Every figure is recomputed from the store after each save and
// on each range change, in one pass that remembers word counts by text.
// Main thread only.

#include "talvero/pages/CalendarHelper.h"
#include "talvero/pages/HomeMetrics.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace talvero::uikit {
class SegmentedControl;
}

namespace talvero::pages {
class InsightsCalculator;
}

namespace talvero::ui {

class InsightsPage : public QWidget {
    Q_OBJECT
public:
    explicit InsightsPage(PageServices services, QWidget* parent = nullptr);
    ~InsightsPage() override;

    int rangeDays() const { return rangeDays_; }
    void setRangeDays(int days);
    // The five tiles' value texts, as shown.
    const std::vector<QString>& tileValues() const { return tileValues_; }
    // The empty page ("No data yet") is shown.
    bool showsEmptyState() const { return showsEmpty_; }

private:
    void reload();
    void rebuild();

    PageServices services_;
    pages::CalendarHelper calendar_;
    pages::RecordList records_;
    std::unique_ptr<pages::InsightsCalculator> calculator_;
    int rangeDays_ = 7;
    QWidget* content_ = nullptr;
    uikit::SegmentedControl* picker_ = nullptr;
    std::vector<QString> tileValues_;
    bool showsEmpty_ = false;
    std::vector<platform::Subscription> subscriptions_;
};

// The page for the router.
QWidget* makeInsightsPage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui

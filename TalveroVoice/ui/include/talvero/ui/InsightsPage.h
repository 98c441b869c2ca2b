#pragma once
// The insights page: five summary tiles, the daily words chart, three insight
// cards, top apps, a 28-day heat map and the languages, over a 7, 30 or 90
// day range. The figures come from per-day tallies kept as records are saved
// and deleted (pages::InsightsDays, shared by every visit), so a range change
// adds up days; while they are still being added up the page says so.
// Main thread only.

#include "talvero/pages/InsightsFigures.h"
#include "talvero/ui/PageServices.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace talvero::uikit {
class SegmentedControl;
}

namespace talvero::pages {
class InsightsDays;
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
    // The figures are still being added up: the tiles read "—".
    bool showsPendingState() const { return showsPending_; }
    // The chart's bars, as shown.
    const std::vector<pages::DayWords>& chartDays() const { return chartDays_; }

private:
    void rebuild();

    PageServices services_;
    std::shared_ptr<pages::InsightsDays> days_;  // shared by every visit (PageServices::indexes)
    int rangeDays_ = 7;
    QWidget* content_ = nullptr;
    uikit::SegmentedControl* picker_ = nullptr;
    std::vector<QString> tileValues_;
    std::vector<pages::DayWords> chartDays_;
    bool showsEmpty_ = false;
    bool showsPending_ = false;
};

// The page for the router.
QWidget* makeInsightsPage(const PageServices& services, QWidget* parent = nullptr);

}  // namespace talvero::ui

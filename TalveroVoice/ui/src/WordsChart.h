#pragma once
// The insights page's daily words chart: one bar per day (the busiest in full
// accent, others at 35 %), x labels (narrow weekday) every `stride` days, y
// marks at 1-2-5 steps with hairline grid lines at 40 %.

#include "talvero/pages/DateFormatter.h"
#include "talvero/pages/InsightsFigures.h"

#include <QWidget>

namespace talvero::ui {

class WordsChart : public QWidget {
    Q_OBJECT
public:
    WordsChart(std::vector<pages::DayWords> buckets, int stride, const pages::DateEnvironment& dates,
               QWidget* parent = nullptr);
    QSize sizeHint() const override { return {400, 235}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<pages::DayWords> buckets_;
    std::vector<QString> labels_;
    std::string locale_;  // for the marks' figures
    int stride_;
};

}  // namespace talvero::ui

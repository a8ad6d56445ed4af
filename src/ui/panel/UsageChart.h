#pragma once
// A small chart of one dimension over the last 30 days: each day's peak as a line, the soft
// and hard limits as level lines. Its accessible name is the chart said in words.

#include "HistoryContent.h"

#include <QWidget>

namespace larchwell {

class UsageChart final : public QWidget {
    Q_OBJECT

  public:
    explicit UsageChart(QWidget* parent = nullptr);

    void setChart(const HistoryChart& chart);
    const HistoryChart& chart() const { return chart_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    HistoryChart chart_;
};

} // namespace larchwell

/*
 * Draws usage over time as a line above a baseline, with a dashed level for each limit that is
 * set. The chart data is stored whole and a repaint requested; scaling is worked out afresh at
 * every paint, so resizing needs no extra step. Time spans the full width, and the vertical scale
 * starts at zero and grows to fit the larger of usage and limits.
 */
#include "UsageChart.h"

#include "PanelAccessibility.h"
#include "PanelColors.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace larchwell {
namespace {

constexpr int chartHeight = 56;
constexpr int chartMinimumWidth = 120;
// Room above the highest line, so a limit drawn at the top stays visible.
constexpr double headroom = 1.08;

} // namespace

UsageChart::UsageChart(QWidget* parent) : QWidget(parent) {
    installPanelAccessibility();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageChart::setChart(const HistoryChart& chart) {
    chart_ = chart;
    setAccessibleName(QString::fromStdString(chart_.accessibleText));
    update();
}

QSize UsageChart::sizeHint() const {
    return {chartMinimumWidth, chartHeight};
}

QSize UsageChart::minimumSizeHint() const {
    return {chartMinimumWidth, chartHeight};
}

void UsageChart::paintEvent(QPaintEvent*) {
    // Besides having nothing to draw, this protects front() below from an empty list and the time
    // scale from dividing by zero.
    if (chart_.points.empty() || chart_.to <= chart_.from)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);

    // From nothing to above the highest figure or limit: the distance to a limit is the point.
    double top = 0;
    for (const auto& point : chart_.points)
        top = std::max(top, point.used);
    // An unset limit counts as 0 and so never raises the scale. With usage up to 50 and a hard
    // limit of 100, top is 108; in a widget 56 high the limit then lies about 5 pixels from the
    // upper edge.
    top = std::max({top, chart_.soft.value_or(0), chart_.hard.value_or(0)}) * headroom;
    // All figures zero and no limit above zero would make the vertical scale divide by zero.
    if (top <= 0)
        return;
    const auto x = [&](std::int64_t takenAt) {
        return area.left() + area.width() * static_cast<double>(takenAt - chart_.from) /
                                 static_cast<double>(chart_.to - chart_.from);
    };
    // Widget coordinates grow downwards, so the height is subtracted from the bottom: zero usage
    // lies on the baseline.
    const auto y = [&](double used) { return area.bottom() - area.height() * used / top; };

    const QPalette& colors = palette();
    painter.setPen(QPen(ringTrackColor(colors), 1));
    painter.drawLine(area.bottomLeft(), area.bottomRight());

    const std::pair<std::optional<double>, Status> limits[] = {{chart_.soft, Status::soft},
                                                               {chart_.hard, Status::hard}};
    for (const auto& [limit, status] : limits) {
        if (!limit)
            continue;
        // On a pixel's middle, so the thin line stays crisp.
        const double level = std::floor(y(*limit)) + 0.5;
        painter.setPen(QPen(toQColor(PanelColor::of(status), colors), 1, Qt::DashLine));
        painter.drawLine(QPointF(area.left(), level), QPointF(area.right(), level));
    }

    QPainterPath line;
    line.moveTo(x(chart_.points.front().takenAt), y(chart_.points.front().used));
    for (const auto& point : chart_.points)
        line.lineTo(x(point.takenAt), y(point.used));
    // Drawn last, so usage stays on top where it crosses a limit. No brush is set, so the path is
    // stroked and not filled.
    painter.setPen(QPen(textColor(PanelColor::semantic(PanelColor::Kind::label), colors), 1.5));
    painter.drawPath(line);
}

} // namespace larchwell

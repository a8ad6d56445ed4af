/*
 * Draws a sample month of disk usage without showing a window and checks the result by colour and
 * position. One helper builds the sample content, another counts the pixels of an image close to a
 * given colour. The first tests feed the chart alone, then look at its drawing and at what a
 * screen reader gets from it. The panel tests pass the same content through the whole panel and
 * check that forecast line and chart appear, take up room, and go away again.
 */
#include "UsageChart.h"

#include "HistoryContent.h"
#include "PanelColors.h"
#include "PanelView.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

namespace larchwell {
namespace {

constexpr double GiB = 1024.0 * 1024 * 1024;
// A fixed instant, so the chart's range does not depend on the clock of the machine.
constexpr std::int64_t now = 1'750'000'000;

// Thirty days from 12 GiB to 42 GiB, soft limit 60, hard 80.
HistoryContent growingHistory() {
    HistoryChart chart;
    chart.dimension = HistoryDimension::space;
    chart.from = now - 30 * secondsPerDay;
    chart.to = now;
    // Both ends are included, giving 31 points: day 0 is 12 GiB at `from`, day 30 is 42 GiB
    // exactly at `to`.
    for (int day = 0; day <= 30; ++day)
        chart.points.push_back({chart.from + day * secondsPerDay, (12 + day) * GiB});
    chart.soft = 60 * GiB;
    chart.hard = 80 * GiB;
    chart.accessibleText = "Space, last 30 days: 12 GiB to 42 GiB";
    // The forecast and its sentence are fixed sample values, not worked out from the points above.
    return {Forecast{HistoryDimension::space, ForecastLimit::soft, 12},
            "At this rate, the soft limit is reached in about 12 days", chart};
}

// How many pixels of the image are close to `color`.
int pixelsNear(const QImage& image, const QColor& color) {
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The tolerance lets slightly blended pixels count. The alpha test matters for dark
            // colours: an untouched transparent pixel reads as black with alpha 0 and would
            // otherwise match a black line.
            if (std::abs(pixel.red() - color.red()) < 40 &&
                std::abs(pixel.green() - color.green()) < 40 &&
                std::abs(pixel.blue() - color.blue()) < 40 && pixel.alpha() > 128)
                ++found;
        }
    return found;
}

TEST(UsageChart, DrawsTheUsageAndBothLimits) {
    UsageChart chart;
    chart.resize(300, chart.sizeHint().height());
    chart.setChart(*growingHistory().chart);
    QImage image(chart.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, which could match a colour by chance.
    image.fill(Qt::transparent);
    chart.render(&image);

    const QPalette& colors = chart.palette();
    EXPECT_GT(pixelsNear(image, toQColor(PanelColor::of(Status::soft), colors)), 40);
    EXPECT_GT(pixelsNear(image, toQColor(PanelColor::of(Status::hard), colors)), 40);
    // The usage line rises: the left end is drawn lower than the right end.
    const QColor line = textColor(PanelColor::semantic(PanelColor::Kind::label), colors);
    // Scans one column from the bottom up, a single pixel at a time, and gives the first row
    // holding the line's colour, or -1 if the column has none.
    const auto lowestRow = [&](int x) {
        for (int y = image.height() - 1; y >= 0; --y)
            if (pixelsNear(image.copy(x, y, 1, 1), line) > 0)
                return y;
        return -1;
    };
    // Four pixels in from either edge: columns 4 and 296 of the 300.
    const int left = lowestRow(4), right = lowestRow(image.width() - 4);
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    // Rows count downwards, so the larger row is the lower point, the smaller usage.
    EXPECT_GT(left, right);
}

TEST(UsageChart, IsReadAsAChartNamedByItsText) {
    UsageChart chart;
    chart.setChart(*growingHistory().chart);
    // Qt keeps ownership of the interface, so it is not deleted here.
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->role(), QAccessible::Chart);
    EXPECT_EQ(reading->text(QAccessible::Name).toStdString(),
              "Space, last 30 days: 12 GiB to 42 GiB");
    EXPECT_EQ(reading->childCount(), 0);
}

TEST(PanelHistory, ShowsTheLineAndChartUnderTheGaugesAndHidesThemWithoutAForecast) {
    PanelView panel;
    auto* line = panel.findChild<QLabel*>(QStringLiteral("forecastLabel"));
    auto* chart = panel.findChild<UsageChart*>(QStringLiteral("usageChart"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(line->isVisibleTo(&panel));
    EXPECT_FALSE(chart->isVisibleTo(&panel));
    // Taken while line and chart are both hidden; the end of the test compares with it to show
    // that clearing the history gives all the room back.
    const QSize before = panel.fittingSize();

    panel.setHistory(growingHistory());
    EXPECT_TRUE(line->isVisibleTo(&panel));
    EXPECT_TRUE(chart->isVisibleTo(&panel));
    EXPECT_EQ(line->text().toStdString(), growingHistory().forecastLine);
    EXPECT_EQ(chart->chart(), *growingHistory().chart);
    const QSize with = panel.fittingSize();
    EXPECT_GT(with.height(), before.height());
    EXPECT_EQ(with.width(), before.width());

    // Drawn offscreen, the line sits below the gauges and above the table.
    panel.resize(with);
    QImage image(with, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The panel is never shown; rendering lays out a hidden widget first, so the positions below
    // are read after it.
    panel.render(&image);
    auto* spaceGauge = panel.findChild<QWidget*>(QStringLiteral("spaceGauge"));
    auto* grid = panel.findChild<QWidget*>(QStringLiteral("grid"));
    // Maps to the panel's coordinates, so widgets under different parents can be compared.
    const auto top = [&](QWidget* widget) { return widget->mapTo(&panel, QPoint(0, 0)).y(); };
    // Touching is allowed, overlapping is not: a gauge at 10 with height 20 ends at row 29, so a
    // line starting at 30 passes.
    EXPECT_GT(top(line), top(spaceGauge) + spaceGauge->height() - 1);
    EXPECT_GT(top(chart), top(line));
    EXPECT_LT(top(chart) + chart->height(), top(grid) + 1);
    EXPECT_GT(pixelsNear(image.copy(chart->geometry()),
                         toQColor(PanelColor::of(Status::soft), panel.palette())),
              20);

    panel.setHistory({});
    EXPECT_FALSE(line->isVisibleTo(&panel));
    EXPECT_FALSE(chart->isVisibleTo(&panel));
    EXPECT_EQ(panel.fittingSize(), before);
}

// The popover keeps its size rules: where the screen's free area cannot hold the panel with
// its chart, the chart goes first, and comes back where there is room.
TEST(PanelHistory, TheChartGivesWayOnAScreenTooSmallForThePanel) {
    PanelView panel;
    auto* line = panel.findChild<QLabel*>(QStringLiteral("forecastLabel"));
    auto* chart = panel.findChild<UsageChart*>(QStringLiteral("usageChart"));
    panel.setHistory(growingHistory());
    const QSize with = panel.fittingSize();

    EXPECT_EQ(panel.fitWithin(with), with);
    EXPECT_TRUE(chart->isVisibleTo(&panel));
    // One pixel too low, then one too narrow: either shortage alone drops the chart, while the
    // forecast line stays.
    for (const QSize room : {with - QSize(0, 1), with - QSize(1, 0)}) {
        const QSize without = panel.fitWithin(room);
        EXPECT_FALSE(chart->isVisibleTo(&panel)) << room.width() << "x" << room.height();
        EXPECT_TRUE(line->isVisibleTo(&panel));
        EXPECT_LT(without.height(), with.height());
        // Also puts the chart back, so the next round starts from the full panel.
        EXPECT_EQ(panel.fitWithin(with), with) << "room again";
        EXPECT_TRUE(chart->isVisibleTo(&panel));
    }

    panel.setHistory({});
    // Ample room must not bring back a chart that has no content.
    panel.fitWithin(with);
    EXPECT_FALSE(chart->isVisibleTo(&panel)) << "no chart, none shown";
}

} // namespace
} // namespace larchwell

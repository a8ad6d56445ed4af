/*
 * Checks the gauge by its pixels and its labels. The fixture fixes the locale, renders the widget
 * to an image and probes the middle of the ring at eight clock angles, so a test can state an arc
 * as the list of angles it covers. Tests call update first and then read the arc and the two
 * texts, which are found by object name.
 */
#include "GaugeView.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace larchwell {
namespace {

constexpr int side = 116;
const QColor ring(0, 0, 255);

// Percent texts follow the environment's locale; these tests read them in American English.
class GaugeViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The text is copied because setenv may invalidate the pointer. An unset variable leaves
        // saved empty, and TearDown then unsets it again.
        if (const char* value = std::getenv("LC_ALL"))
            saved = value;
        setenv("LC_ALL", "en_US.UTF-8", 1);
    }
    void TearDown() override {
        if (saved)
            setenv("LC_ALL", saved->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

    std::string text(const char* name) const {
        return gauge.findChild<QLabel*>(QString::fromLatin1(name))->text().toStdString();
    }

    // Whether the arc covers the ring's middle line at a clock angle (degrees clockwise from
    // twelve o'clock, on screen).
    bool filledAt(const QImage& image, double degrees) const {
        // These figures repeat the gauge's geometry and must change with it. For side 116 the line
        // is 12.76 wide and the radius 50.62, so 20 degrees probes pixel (75, 10).
        const double lw = side * 0.11;
        const double r = side / 2.0 - lw / 2 - 1;
        const double a = degrees * M_PI / 180;
        const int x = static_cast<int>(std::lround(side / 2.0 + r * std::sin(a)));
        const int y = static_cast<int>(std::lround(side / 2.0 - r * std::cos(a)));
        const QColor pixel = image.pixelColor(x, y);
        return pixel.blue() > 200 && pixel.red() < 60 && pixel.green() < 60;
    }

    std::vector<double> filledAngles() {
        // grab renders the widget without showing it. The probe uses widget coordinates as pixel
        // positions, which presumes a device pixel ratio of 1.
        const QImage image = gauge.grab().toImage();
        std::vector<double> filled;
        // The angles keep clear of 0, 90, 180 and 270, where the tested arcs begin or end: 25%
        // stops at 90 degrees, between the probes at 70 and 110.
        for (double degrees : {20.0, 70.0, 110.0, 160.0, 200.0, 250.0, 290.0, 340.0})
            if (filledAt(image, degrees))
                filled.push_back(degrees);
        return filled;
    }

    std::optional<std::string> saved;
    GaugeView gauge{side};
};

TEST_F(GaugeViewTest, IsASquareOfTheGivenSideAndStartsEmpty) {
    EXPECT_EQ(gauge.size(), QSize(side, side));
    EXPECT_EQ(gauge.minimumSize(), gauge.maximumSize());
    EXPECT_EQ(text("pctLabel"), "\u2013");
    EXPECT_EQ(text("capLabel"), "");
    EXPECT_TRUE(filledAngles().empty());
}

TEST_F(GaugeViewTest, ArcGrowsClockwiseFromTheTopAndTheTextIsNotClamped) {
    struct Case {
        double percent;
        std::string label;
        std::vector<double> filled;
    };
    const std::vector<Case> cases = {
        {0, "0%", {}},
        {-5, "-5%", {}},
        {25, "25%", {20, 70}},
        {50, "50%", {20, 70, 110, 160}},
        {100, "100%", {20, 70, 110, 160, 200, 250, 290, 340}},
        {150, "150%", {20, 70, 110, 160, 200, 250, 290, 340}},
    };
    for (const Case& c : cases) {
        gauge.update(c.percent, "of soft limit", ring);
        EXPECT_EQ(filledAngles(), c.filled) << c.percent;
        EXPECT_EQ(text("pctLabel"), c.label);
        EXPECT_EQ(text("capLabel"), "of soft limit");
    }
}

TEST_F(GaugeViewTest, WithoutAPercentageShowsADashAndDropsTheCaption) {
    // Gives the gauge an arc and a caption first, so that the next update has something to clear.
    gauge.update(80, "of hard limit", ring);
    gauge.update(std::nullopt, "of hard limit", ring);
    EXPECT_EQ(text("pctLabel"), "\u2013");
    EXPECT_EQ(text("capLabel"), "");
    EXPECT_TRUE(filledAngles().empty());
}

TEST_F(GaugeViewTest, TextsSitCentredInsideTheRing) {
    gauge.update(42, "of soft limit", ring);
    // The gauge is never shown, so the layout must be run by hand before the labels' geometry can
    // be read.
    gauge.layout()->activate();
    const auto* pct = gauge.findChild<QLabel*>(QStringLiteral("pctLabel"));
    const auto* cap = gauge.findChild<QLabel*>(QStringLiteral("capLabel"));
    EXPECT_EQ(pct->font().pixelSize(), 20); // 116 × 0.17
    EXPECT_TRUE(pct->font().bold());
    EXPECT_EQ(cap->font().pixelSize(), 10); // 116 × 0.085
    const QRect both = pct->geometry().united(cap->geometry());
    EXPECT_LE(std::abs(both.center().y() - side / 2), 1);
    // QRect's bottom is top + height - 1, hence the extra 1: the labels are one pixel apart.
    EXPECT_EQ(cap->geometry().top() - pct->geometry().bottom() - 1, 1);

    // A small gauge keeps its caption readable.
    const GaugeView small(60);
    // 60 × 0.085 is about 5, so the 9 comes from a lower bound.
    EXPECT_EQ(small.findChild<QLabel*>(QStringLiteral("capLabel"))->font().pixelSize(), 9);
}

} // namespace
} // namespace larchwell

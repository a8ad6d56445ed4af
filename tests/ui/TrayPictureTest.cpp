// The tray icon read from a title and drawn: glyph, digits in any locale, status colours.

#include "TrayPicture.h"

#include "StatusTitle.h"

#include <QApplication>
#include <QColor>
#include <gtest/gtest.h>

namespace larchwell {
namespace {

using Mark = TrayPicture::Mark;

// Two views cannot be added together, so each is copied into a string first.
std::string with(std::string_view glyphText, std::string_view rest) {
    return std::string(glyphText) + std::string(rest);
}

TEST(TrayPicture, ReadsTheGlyphAndTheDigitsOfAnyLocale) {
    struct Case {
        std::string title;
        TrayPicture expected;
    };
    const Case cases[] = {
        {with(glyph(Status::ok), " 42%"), {Mark::status, Status::ok, "42"}},
        {with(glyph(Status::approachSoft), " 92%"), {Mark::status, Status::approachSoft, "92"}},
        {with(glyph(Status::soft), " 100%"), {Mark::status, Status::soft, "100"}},
        {with(glyph(Status::approachHard), " 97%"), {Mark::status, Status::approachHard, "97"}},
        {with(glyph(Status::hard), " 103%"), {Mark::status, Status::hard, "103"}},
        {with(glyph(Status::ok), ""), {Mark::status, Status::ok, ""}},
        // German and French put a no-break space before the sign, Turkish the sign first,
        // and grouping separators appear past 999.
        {with(glyph(Status::ok), " 42\u00A0%"), {Mark::status, Status::ok, "42"}},
        {with(glyph(Status::soft), " %97"), {Mark::status, Status::soft, "97"}},
        {with(glyph(Status::hard), " 1,250%"), {Mark::status, Status::hard, "1250"}},
        // Arabic-Indic digits, as ICU writes them for Arabic.
        {with(glyph(Status::ok), " \u0664\u0662\u066A"), {Mark::status, Status::ok, "42"}},
        // ICU's Arabic percent with its letter mark, and the Maghreb's with left-to-right marks.
        {with(glyph(Status::ok), " \u0664\u0662\u066A\u061C"), {Mark::status, Status::ok, "42"}},
        {with(glyph(Status::soft), " 97\u200E%\u200E"), {Mark::status, Status::soft, "97"}},
        // An emoji presentation selector after the glyph belongs to it.
        {with(glyph(Status::ok), "\uFE0F 5%"), {Mark::status, Status::ok, "5"}},
        {std::string(errorGlyph), {Mark::error, Status::ok, ""}},
        {std::string(startGlyph), {Mark::start, Status::ok, ""}},
        {markFetching(with(glyph(Status::soft), " 97%")), {Mark::fetching, Status::ok, "97"}},
        {markFetching(""), {Mark::fetching, Status::ok, ""}},
        {"", {Mark::none, Status::ok, ""}},
        {"42%", {Mark::none, Status::ok, ""}},
    };
    for (const Case& c : cases) {
        const TrayPicture picture = trayPicture(c.title);
        EXPECT_EQ(picture.mark, c.expected.mark) << c.title;
        EXPECT_EQ(picture.status, c.expected.status) << c.title;
        EXPECT_EQ(picture.digits, c.expected.digits) << c.title;
    }
}

// Above the number, below the rim: the disc's fill.
QColor fillOf(const TrayPicture& picture, int pixels) {
    // The point scales with the icon through integer division: (11, 3) at 22 pixels and (22, 6) at
    // 44. A change to the size of the digits or the rim can move either of them under this point.
    return paintTrayIcon(picture, pixels).pixelColor(pixels / 2, pixels / 7);
}

TEST(TrayPicture, DiscsTakeTheirStatusColourAtEverySize) {
    // Status::hard is not sampled here; the next test only requires its icon to differ from the
    // others.
    for (const Status status :
         {Status::ok, Status::approachSoft, Status::soft, Status::approachHard}) {
        const SRGBColor expected = color(status);
        for (const int pixels : {22, 44}) {
            const QColor fill = fillOf({Mark::status, status, "42"}, pixels);
            // Channels run from 0 to 1, so 0.02 allows about five steps of 255 for rounding to
            // whole colour values.
            EXPECT_NEAR(fill.redF(), expected.red, 0.02) << int(status) << " at " << pixels;
            EXPECT_NEAR(fill.greenF(), expected.green, 0.02) << int(status) << " at " << pixels;
            EXPECT_NEAR(fill.blueF(), expected.blue, 0.02) << int(status) << " at " << pixels;
        }
    }
}

TEST(TrayPicture, DifferentTitlesLookDifferentAndTheCornersStayClear) {
    const TrayPicture pictures[] = {
        {Mark::status, Status::ok, "42"},    {Mark::status, Status::ok, "43"},
        {Mark::status, Status::soft, "42"},  {Mark::status, Status::hard, "42"},
        {Mark::status, Status::hard, "103"}, {Mark::error, Status::ok, ""},
        {Mark::start, Status::ok, ""},       {Mark::fetching, Status::ok, "42"},
        {Mark::fetching, Status::ok, ""},
    };
    // With j below i each pair is compared once, 36 pairs for the nine pictures. All are painted
    // at 22 pixels, so a difference has to come from the drawing and not from the size.
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        const QImage image = paintTrayIcon(pictures[i], 22);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << i; // a round icon on any panel
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(image, paintTrayIcon(pictures[j], 22)) << i << " and " << j;
    }
}

TEST(TrayPicture, TheIconOffersPixelRatiosOneTwoAndTheScreens) {
    // The sizes below are 16, 22 and 24 at ratio 1, then their multiples: 22 gives 33 at 1.5 and
    // 44 at 2, 24 gives 36 and 48. The check is for presence only, so further sizes do no harm.
    const QIcon icon = trayIcon(trayImages({Mark::status, Status::ok, "42"}, 1.5));
    const QList<QSize> sizes = icon.availableSizes();
    for (const int pixels : {16, 22, 24, 33, 36, 44, 48})
        EXPECT_TRUE(sizes.contains(QSize(pixels, pixels))) << pixels;
}

// The tray shows the same picture whichever way the windows run.
TEST(TrayPicture, IsTheSameUnderARightToLeftLayout) {
    const TrayPicture picture = trayPicture(with(glyph(Status::approachSoft), " 92%"));
    const QImage leftToRight = paintTrayIcon(picture, 22);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const QImage rightToLeft = paintTrayIcon(picture, 22);
    QApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(rightToLeft, leftToRight);
}

} // namespace
} // namespace larchwell

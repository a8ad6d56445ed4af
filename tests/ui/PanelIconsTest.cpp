/*
 * Checks the panel's icons by their pixels: each test asks panelIcon for an icon, renders it at 26
 * by 26 and looks at alpha and colour. The first two feed coverage(), which counts painted pixels
 * and tells a drawn pictogram from a theme's picture; the theme has to be set before the icon is
 * asked for. The last compares opacity between two modes.
 */
#include "PanelIcons.h"

#include "IconTheme.h"
#include "TemporaryDirectory.h"

#include <QIcon>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>

namespace larchwell {
namespace {

using testing::IconTheme;

// Three different channel values, so neither a grey nor a picture with swapped channels passes for
// the tint.
const QColor tint(0x80, 0x40, 0x20);

struct Coverage {
    int opaque = 0;
    int total = 0;
    bool onlyTint = true; // of the solid pixels
};

Coverage coverage(const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
    const QImage image = icon.pixmap(QSize(26, 26), mode).toImage();
    Coverage seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            ++seen.total;
            if (pixel.alpha() == 0)
                continue;
            // Any alpha above zero counts, so blended edges are part of the painted area though
            // their colour is not judged.
            ++seen.opaque;
            // Edges are blended; the solid parts tell the colour.
            const bool solid = pixel.alpha() == 255;
            if (solid && pixel.rgb() != tint.rgb())
                seen.onlyTint = false;
        }
    return seen;
}

TEST(PanelIcons, WithoutAThemeIconDrawsItsOwnPictogramsInTheTint) {
    const IconTheme none({}, QStringLiteral("none"));
    for (PanelIcon which : {PanelIcon::refresh, PanelIcon::preferences, PanelIcon::quit}) {
        const Coverage seen = coverage(panelIcon(which, tint));
        // Neither blank nor a filled block: of 26 by 26, 676 pixels, 68 to 506 may be painted.
        EXPECT_GT(seen.opaque, seen.total / 10);
        EXPECT_LT(seen.opaque, seen.total * 3 / 4);
        EXPECT_TRUE(seen.onlyTint);
    }
}

TEST(PanelIcons, TakesTheThemesPictureAndTintsIt) {
    testing::TemporaryDirectory themes;
    themes.write("flat/index.theme", "[Icon Theme]\nName=flat\nDirectories=16x16/actions\n\n"
                                     "[16x16/actions]\nSize=16\nType=Fixed\n");
    std::filesystem::create_directories(themes.path() / "flat/16x16/actions");
    QImage square(16, 16, QImage::Format_ARGB32);
    // Green differs from the tint, so an untinted picture fails onlyTint.
    square.fill(QColor(0, 200, 0));
    ASSERT_TRUE(square.save(
        QString::fromStdString((themes.path() / "flat/16x16/actions/view-refresh.png").string())));
    const IconTheme flat({QString::fromStdString(themes.path().string())}, QStringLiteral("flat"));

    const Coverage seen = coverage(panelIcon(PanelIcon::refresh, tint));
    EXPECT_EQ(seen.opaque, seen.total) << "the theme's full square, not the drawn arrow";
    EXPECT_TRUE(seen.onlyTint);
}

TEST(PanelIcons, DisabledIsFainter) {
    const QIcon icon = panelIcon(PanelIcon::quit, tint);
    const QImage normal = icon.pixmap(QSize(26, 26)).toImage();
    const QImage disabled = icon.pixmap(QSize(26, 26), QIcon::Disabled).toImage();
    int strongest = 0;
    int strongestDisabled = 0;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x) {
            // The maximum is compared because blended edges are faint in either mode; only the
            // solid parts show the mode's own opacity.
            strongest = std::max(strongest, normal.pixelColor(x, y).alpha());
            strongestDisabled = std::max(strongestDisabled, disabled.pixelColor(x, y).alpha());
        }
    EXPECT_EQ(strongest, 255);
    EXPECT_LT(strongestDisabled, 128);
}

} // namespace
} // namespace larchwell

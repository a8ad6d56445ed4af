/*
 * Compares the application icon, pixel by pixel, with the program's SVG drawn afresh at the same
 * size, and accepts no difference at all. Both tests first swap in an icon theme without search
 * paths, so that the desktop's own theme cannot supply the icon.
 */
#include "ApplicationIcon.h"

#include "IconTheme.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace larchwell {
namespace {

using testing::IconTheme;

// The picture as the SVG library draws it straight onto a square.
QImage rendered(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(QStringLiteral(LARCHWELL_SOURCE_DIR "/data/icon.svg")).render(&painter);
    return image;
}

// The largest difference of one colour channel or alpha over the two images.
int difference(const QImage& a, const QImage& b) {
    // One format for both, so that the way a picture is stored does not count. The loops follow
    // the left image's size, so the right one must be at least as large.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb l = left.pixel(x, y);
            const QRgb r = right.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(l) - qRed(r)), std::abs(qGreen(l) - qGreen(r)),
                          std::abs(qBlue(l) - qBlue(r)), std::abs(qAlpha(l) - qAlpha(r))});
        }
    return largest;
}

TEST(ApplicationIcon, WithoutAThemeIconItIsTheProgramsPictureAtEverySizeOffered) {
    const IconTheme none({}, QStringLiteral("none"));
    const QIcon icon = applicationIcon();
    const QList<QSize> sizes = icon.availableSizes();
    ASSERT_FALSE(sizes.isEmpty());
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        const QImage image = icon.pixmap(size, qreal(1)).toImage();
        // Ends the test on a wrong size, because the comparison needs equal ones.
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(difference(image, rendered(size.width())), 0);
    }
}

TEST(ApplicationIcon, PaintedAtTheDevicesPixelRatio) {
    const IconTheme none({}, QStringLiteral("none"));
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // At ratio 2 these 32 logical units cover all 64 device pixels, so a 32-pixel picture scaled
    // up would show as a difference.
    applicationIcon().paint(&painter, QRect(0, 0, 32, 32));
    painter.end();
    image.setDevicePixelRatio(1);
    EXPECT_EQ(difference(image, rendered(64)), 0);
}

} // namespace
} // namespace larchwell

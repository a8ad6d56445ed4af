#include "TrayPicture.h"

#include "PanelColors.h"
#include "StatusTitle.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

namespace larchwell {

namespace {

constexpr std::string_view variationSelector16 = "\uFE0F";

bool takePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    if (text.starts_with(variationSelector16))
        text.remove_prefix(variationSelector16.size());
    return true;
}

TrayPicture::Mark readMark(std::string_view& text, Status& status) {
    for (Status s :
         {Status::ok, Status::approachSoft, Status::soft, Status::approachHard, Status::hard}) {
        if (takePrefix(text, glyph(s))) {
            status = s;
            return TrayPicture::Mark::status;
        }
    }
    if (takePrefix(text, errorGlyph))
        return TrayPicture::Mark::error;
    if (takePrefix(text, startGlyph))
        return TrayPicture::Mark::start;
    if (takePrefix(text, fetchingGlyph))
        return TrayPicture::Mark::fetching;
    return TrayPicture::Mark::none;
}

// Near-black or white, whichever stands out more against the fill.
QColor textColorOn(const QColor& fill) {
    const QColor nearBlack(0x14, 0x14, 0x14);
    const QColor white(Qt::white);
    return contrastRatio(nearBlack, fill) >= contrastRatio(white, fill) ? nearBlack : white;
}

// Three digits at most fit legibly on a tray icon; the tooltip keeps the exact figure.
QString shownNumber(const std::string& digits) {
    return digits.size() > 3 ? QStringLiteral("1k+") : QString::fromStdString(digits);
}

// The text's outline at 100 pixels: turning glyphs into paths runs the font's hinting
// interpreter, and the few texts of a tray icon (digits, "1k+", "?") are drawn at every size
// and again at every poll.
const QPainterPath& textPath(const QString& text) {
    static std::map<QString, QPainterPath> paths;
    if (const auto known = paths.find(text); known != paths.end())
        return known->second;
    // At most "0" to "100", "1k+" and "?"; a bound all the same.
    if (paths.size() >= 256)
        paths.clear();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    font.setStretch(QFont::Condensed);
    QPainterPath path;
    path.addText(0, 0, font, text);
    return paths.emplace(text, std::move(path)).first->second;
}

// Text as a shape scaled to fill a box around the centre, so it is the same at every size.
void drawCentredText(QPainter& painter, const QString& text, double size, double boxWidth,
                     double boxHeight, const QColor& color) {
    const QPainterPath& path = textPath(text);
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return;
    const double scale =
        std::min(boxWidth * size / bounds.width(), boxHeight * size / bounds.height());
    QTransform place;
    place.translate(size / 2, size / 2);
    place.scale(scale, scale);
    place.translate(-bounds.center().x(), -bounds.center().y());
    painter.fillPath(place.map(path), color);
}

void drawDisc(QPainter& painter, double size, const QColor& fill, const QColor& rim,
              double rimWidth) {
    const double radius = size / 2 - rimWidth / 2 - 0.25;
    painter.setPen(QPen(rim, rimWidth));
    painter.setBrush(fill);
    painter.drawEllipse(QPointF(size / 2, size / 2), radius, radius);
}

// A twelve-pointed burst for the hard limit.
void drawBurst(QPainter& painter, double size, const QColor& fill, const QColor& rim,
               double rimWidth) {
    constexpr int points = 12;
    const double outer = size / 2 - rimWidth / 2 - 0.25;
    const double inner = outer * 0.84;
    QPainterPath burst;
    for (int i = 0; i < 2 * points; ++i) {
        const double angle = std::numbers::pi * i / points - std::numbers::pi / 2;
        const double radius = i % 2 == 0 ? outer : inner;
        const QPointF point(size / 2 + radius * std::cos(angle),
                            size / 2 + radius * std::sin(angle));
        if (i == 0)
            burst.moveTo(point);
        else
            burst.lineTo(point);
    }
    burst.closeSubpath();
    painter.setPen(QPen(rim, rimWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawPath(burst);
}

void drawHourglass(QPainter& painter, double size) {
    const auto at = [size](double x, double y) { return QPointF(x * size, y * size); };
    const double stroke = std::max(1.0, size / 16);
    QPainterPath sand;
    sand.moveTo(at(0.5, 0.52));
    sand.lineTo(at(0.63, 0.70));
    sand.lineTo(at(0.37, 0.70));
    sand.closeSubpath();
    sand.moveTo(at(0.41, 0.37));
    sand.lineTo(at(0.59, 0.37));
    sand.lineTo(at(0.5, 0.48));
    sand.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE0, 0x9A, 0x1E));
    painter.drawPath(sand);

    QPainterPath glass;
    glass.moveTo(at(0.34, 0.28));
    glass.lineTo(at(0.66, 0.28));
    glass.lineTo(at(0.52, 0.5));
    glass.lineTo(at(0.66, 0.72));
    glass.lineTo(at(0.34, 0.72));
    glass.lineTo(at(0.48, 0.5));
    glass.closeSubpath();
    const QColor dark(0x4A, 0x4A, 0x4A);
    painter.setPen(QPen(dark, stroke * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glass);
    painter.setPen(QPen(dark, stroke * 1.3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(at(0.29, 0.26), at(0.71, 0.26));
    painter.drawLine(at(0.29, 0.74), at(0.71, 0.74));
}

} // namespace

TrayPicture trayPicture(std::string_view title) {
    TrayPicture picture;
    picture.mark = readMark(title, picture.status);
    if (picture.mark == TrayPicture::Mark::none)
        return picture;
    // Digits in any script (ICU may format with native digits), grouping dropped.
    for (const QChar c : QString::fromUtf8(title.data(), qsizetype(title.size()))) {
        if (c.isDigit())
            picture.digits.push_back(char('0' + c.digitValue()));
    }
    return picture;
}

QImage paintTrayIcon(const TrayPicture& picture, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double size = pixels;
    const double rim = std::max(1.0, size / 22);
    const QString number = shownNumber(picture.digits);
    // Share of the icon the number may take: one or two digits by height, three by width.
    const double numberWidth = number.size() >= 3 ? 0.86 : 0.74;
    const double numberHeight = number.size() >= 3 ? 0.40 : 0.50;

    switch (picture.mark) {
    case TrayPicture::Mark::status: {
        const QColor fill = toQColor(color(picture.status));
        if (picture.status == Status::hard) {
            drawBurst(painter, size, fill, fill.darker(150), rim);
            // The spikes take the rim's room: the number keeps within the inner circle.
            drawCentredText(painter, number, size, numberWidth * 0.92, numberHeight * 0.92,
                            textColorOn(fill));
        } else {
            drawDisc(painter, size, fill, fill.darker(130), rim);
            drawCentredText(painter, number, size, numberWidth, numberHeight, textColorOn(fill));
        }
        break;
    }
    case TrayPicture::Mark::error: {
        const QColor grey(0x8E, 0x8E, 0x93);
        drawDisc(painter, size, grey, grey.darker(130), rim);
        drawCentredText(painter, QStringLiteral("?"), size, 0.6, 0.58, Qt::white);
        break;
    }
    case TrayPicture::Mark::start:
        drawDisc(painter, size, QColor(0xEC, 0xEC, 0xEC), QColor(0x8C, 0x8C, 0x8C), rim);
        drawHourglass(painter, size);
        break;
    case TrayPicture::Mark::fetching:
    case TrayPicture::Mark::none:
        // Hollow: no status is known while a fetch runs.
        drawDisc(painter, size, QColor(0xF7, 0xF7, 0xF7), QColor(0x9A, 0x9A, 0x9A),
                 std::max(1.5, size / 11));
        drawCentredText(painter, number, size, numberWidth * 0.95, numberHeight * 0.95,
                        QColor(0x3A, 0x3A, 0x3A));
        break;
    }
    return image;
}

QList<QImage> trayImages(const TrayPicture& picture, qreal screenRatio) {
    // Trays ask for 16 to 32 logical pixels; an SNI host picks from what the item offers, an
    // XEmbed tray paints into its square. Few sizes, since every one goes to the host.
    std::set<int> sizes = {16, 22, 24, 32};
    for (const qreal ratio : {qreal(2), screenRatio}) {
        for (const int logical : {22, 24})
            sizes.insert(int(std::lround(logical * ratio)));
    }
    QList<QImage> images;
    for (const int pixels : sizes)
        images.push_back(paintTrayIcon(picture, pixels));
    return images;
}

QIcon trayIcon(const QList<QImage>& images) {
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

} // namespace larchwell

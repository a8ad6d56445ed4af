/*
 * Turns a pictogram kind and a colour into an icon that is painted on demand. panelIcon looks for
 * a usable theme icon and hands the result, null or not, to an icon engine together with the kind
 * and the tint. When painted, the engine fits a square box into the given rectangle, then either
 * draws its own vector shape there or uses the theme's picture as a stencil for the tint. Pixmap
 * requests run through the same painting path, so both ways of asking look alike.
 */
#include "PanelIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <array>

namespace larchwell {

namespace {

// The themes' names, the symbolic (monochrome) variants first: they are drawn to be tinted.
std::array<const char*, 2> themeNames(PanelIcon which) {
    switch (which) {
    case PanelIcon::refresh:
        return {"view-refresh-symbolic", "view-refresh"};
    case PanelIcon::preferences:
        return {"preferences-system-symbolic", "preferences-system"};
    case PanelIcon::quit:
        return {"application-exit-symbolic", "application-exit"};
    }
    return {"", ""};
}

QIcon themeIcon(PanelIcon which) {
    // The first name that gives a real picture wins, so the order of themeNames is the order of
    // preference.
    for (const char* name : themeNames(which)) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        // A theme may list a name whose files Qt cannot read (SVG without the plugin).
        if (!icon.isNull() && !icon.pixmap(QSize(16, 16)).isNull())
            return icon;
    }
    // A null icon is the engine's signal to draw the pictogram itself.
    return {};
}

// A clockwise arrow: a ring open at the upper right, its head at twelve o'clock.
void drawRefresh(QPainter& painter, const QRectF& box, const QColor& color) {
    const qreal s = box.width();
    const QPointF c = box.center();
    const qreal r = s * 0.34;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPainterPath ring;
    // Qt counts arc angles counter-clockwise from three o'clock: from 90 the sweep of 290 ends at
    // 380, that is 20, leaving the gap between 20 and 90 degrees.
    ring.arcMoveTo(circle, 90);
    ring.arcTo(circle, 90, 290);
    painter.setPen(QPen(color, s * 0.12, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);

    const QPointF top(c.x(), c.y() - r);
    QPainterPath head;
    // The tip points right, the clockwise direction at the top; the base lies slightly left of the
    // arc's start, so head and ring overlap without a seam.
    head.moveTo(top + QPointF(s * 0.27, 0));
    head.lineTo(top + QPointF(-s * 0.03, -s * 0.21));
    head.lineTo(top + QPointF(-s * 0.03, s * 0.21));
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(head);
}

// A gear of eight teeth with a hole.
void drawGear(QPainter& painter, const QRectF& box, const QColor& color) {
    const qreal s = box.width();
    const QPointF c = box.center();
    const qreal outer = s * 0.49;
    const qreal inner = s * 0.36;
    // Polar to painter coordinates: y is negated because it grows downwards on the painter.
    const auto at = [&](qreal degrees, qreal radius) {
        const qreal a = qDegreesToRadians(degrees);
        return c + QPointF(radius * qCos(a), -radius * qSin(a));
    };
    QPainterPath gear;
    constexpr int teeth = 8;
    for (int i = 0; i < teeth; ++i) {
        // Teeth are 45 degrees apart. For i = 1 the corners are at 31, 37, 53 and 59 degrees; the
        // next tooth starts at 76, and the line from 59 to 76 forms the root between them.
        const qreal mid = i * 360.0 / teeth;
        const QPointF points[] = {at(mid - 14, inner), at(mid - 8, outer), at(mid + 8, outer),
                                  at(mid + 14, inner)};
        // The very first corner must open the path, as a lineTo on an empty path would start from
        // the origin.
        for (const QPointF& p : points) {
            if (gear.elementCount() == 0)
                gear.moveTo(p);
            else
                gear.lineTo(p);
        }
    }
    gear.closeSubpath();
    const qreal hole = s * 0.16;
    gear.addEllipse(c, hole, hole);
    // Inside the circle a point is enclosed twice, which odd-even filling leaves unpainted: the
    // background shows through the hole.
    gear.setFillRule(Qt::OddEvenFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(gear);
}

// The power symbol: a ring open at the top with a bar through the gap.
void drawPower(QPainter& painter, const QRectF& box, const QColor& color) {
    const qreal s = box.width();
    const QPointF c = box.center();
    const qreal r = s * 0.36;
    const QRectF circle(c.x() - r, c.y() - r + s * 0.04, 2 * r, 2 * r);
    QPainterPath ring;
    // From 125 the sweep of 290 ends at 415, that is 55, so the gap of 70 degrees is centred on
    // twelve o'clock.
    ring.arcMoveTo(circle, 125);
    ring.arcTo(circle, 125, 290);
    // The bar starts 0.06 of the side below the top because its round cap, half of the 0.12
    // stroke, reaches up by just that much.
    ring.moveTo(c.x(), box.top() + s * 0.06);
    ring.lineTo(c.x(), c.y() - s * 0.02);
    painter.setPen(QPen(color, s * 0.12, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
}

class TintedIconEngine final : public QIconEngine {
  public:
    TintedIconEngine(PanelIcon which, QIcon source, QColor tint)
        : which(which), source(std::move(source)), tint(std::move(tint)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = tint;
        // Scales the tint's own alpha, so a tint at 0.5 becomes 0.2 when disabled.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        // In a 24 by 16 rectangle the box is 16 wide and starts 4 from the left.
        const qreal side = std::min(rect.width(), rect.height());
        QRectF box(0, 0, side, side);
        box.moveCenter(QRectF(rect).center());
        // The caller's painter gets its pen, brush and hints back after the drawing.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (source.isNull())
            drawPictogram(*painter, box, color);
        else
            drawTinted(*painter, box, color);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, and painting covers only part of it.
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is moved away.
            QPainter painter(&image);
            paint(&painter, QRect(QPoint(), size), mode, state);
        }
        return QPixmap::fromImage(std::move(image));
    }

    QIconEngine* clone() const override { return new TintedIconEngine(which, source, tint); }

  private:
    void drawPictogram(QPainter& painter, const QRectF& box, const QColor& color) const {
        switch (which) {
        case PanelIcon::refresh:
            drawRefresh(painter, box, color);
            break;
        case PanelIcon::preferences:
            drawGear(painter, box, color);
            break;
        case PanelIcon::quit:
            drawPower(painter, box, color);
            break;
        }
    }

    // The theme's picture as a mask, filled with the tint, at the painter's pixel density.
    void drawTinted(QPainter& painter, const QRectF& box, const QColor& color) const {
        // A 16-unit box at ratio 2 makes a 32-pixel request, so the picture is not enlarged from a
        // coarse one.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize pixels = (box.size() * ratio).toSize();
        QImage mask =
            source.pixmap(pixels).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter tinting(&mask);
            // SourceIn keeps only the mask's alpha: the fill's colour replaces the picture's
            // colours, and its alpha is multiplied by the mask's.
            tinting.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tinting.fillRect(mask.rect(), color);
        }
        // A theme may have no picture as large as asked: stretch what it gave to the box.
        QRectF target(QPointF(), QSizeF(mask.size()).scaled(box.size(), Qt::KeepAspectRatio));
        // Proportions are kept, so a 32 by 16 picture in a 16-unit box becomes 16 by 8, centred.
        target.moveCenter(box.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, mask);
    }

    PanelIcon which;
    QIcon source;
    QColor tint;
};

} // namespace

QIcon panelIcon(PanelIcon which, const QColor& tint) {
    // QIcon takes ownership of the engine. The tint is fixed in it, so a new colour needs a new
    // icon.
    return QIcon(new TintedIconEngine(which, themeIcon(which), tint));
}

} // namespace larchwell
